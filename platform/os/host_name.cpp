/*
 * Asks gethostname for at most 255 bytes of a zeroed 256-byte buffer, so the name always ends in a
 * NUL.
 */
#include "platform/os/host_name.h"

#include <unistd.h>

std::string sHost_Name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}
