#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <random>

#include "platform/archive/archive.h"

std::string NewArchiveUid() {
  uint8_t bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      // No kernel randomness (a very old kernel or a seccomp filter): the library's device.
      std::random_device device;
      for (; got < sizeof bytes; ++got) bytes[got] = static_cast<uint8_t>(device());
    }
  }
  static const char kHex[] = "0123456789abcdef";
  std::string uid;
  for (uint8_t b : bytes) {
    uid += kHex[b >> 4];
    uid += kHex[b & 15];
  }
  return uid;
}
