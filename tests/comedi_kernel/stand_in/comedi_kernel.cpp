// A stand-in of the kernel's comedi device files at the system-call level, preloaded into a test
// program (LD_PRELOAD) so that the real comedilib runs against it: open, close and ioctl of
// /dev/comediN reach the comedi core modelled here, with a PCI-1713 on the adv_pci1710 driver
// behind each present device file; every other file goes to the C library untouched.
//
// The test describes the rig in the environment variable COMEDI_KERNEL, read afresh whenever it
// changes (a changed text is a new rig: removed boards are back, counts start again):
//   boards=0,2          device files with a PCI-1713 behind them
//   refused=1           device files that exist but refuse the caller (EACCES)
//   volts0=0.1,-2,...   the input voltages of the device's channels 0, 1, ... (others 0 V)
//   remove0=5           the board goes after 5 scans: the next and every later ioctl on an open
//                       file of it fails with ENODEV, and its device file is gone (ENOENT)
//   run=<anything>      a tag that makes the text of each test its own
// Keys are separated by ';'.
#include <sys/ioctl.h>
// After sys/ioctl.h, which gives the request macros its requests are made of.
#include <comedi.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pci1713_driver.h"

namespace {

constexpr unsigned MAX_MINORS = 16;
// The core's bound on the samples of one instruction.
constexpr unsigned MAX_SAMPLES = 65536;

struct Board {
  std::vector<double> Volts = std::vector<double>(PCI1713_CHANNELS, 0.0);
  long RemoveAfterScans = -1;  // -1: stays
  long Scans = 0;
  bool Removed = false;
};

struct Rig {
  std::string Text;
  std::map<unsigned, Board> Boards;
  std::set<unsigned> Refused;
  std::map<int, unsigned> Files;  // open file -> minor
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

template <class Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char*, int, ...);
using CloseFn = int (*)(int);
using IoctlFn = int (*)(int, unsigned long, ...);

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

// Takes the rig's description when it has changed since the last call.
Rig& CurrentRig() {
  Rig& rig = TheRig();
  const char* env = std::getenv("COMEDI_KERNEL");
  const std::string text = env != nullptr ? env : "";
  if (text == rig.Text) return rig;
  rig.Text = text;
  rig.Boards.clear();
  rig.Refused.clear();
  for (const std::string& item : Split(text, ';')) {
    const size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = item.substr(0, eq);
    const std::string value = item.substr(eq + 1);
    if (key == "boards") {
      for (const std::string& n : Split(value, ',')) rig.Boards[std::stoul(n)];
    } else if (key == "refused") {
      for (const std::string& n : Split(value, ',')) rig.Refused.insert(std::stoul(n));
    } else if (key.rfind("volts", 0) == 0) {
      Board& board = rig.Boards[std::stoul(key.substr(5))];
      const std::vector<std::string> volts = Split(value, ',');
      for (size_t ch = 0; ch < volts.size() && ch < PCI1713_CHANNELS; ++ch)
        board.Volts[ch] = std::stod(volts[ch]);
    } else if (key.rfind("remove", 0) == 0) {
      rig.Boards[std::stoul(key.substr(6))].RemoveAfterScans = std::stol(value);
    }
  }
  return rig;
}

// The minor number of a comedi device file's path, or -1 for any other path.
int MinorOf(const char* path) {
  static const char PREFIX[] = "/dev/comedi";
  if (path == nullptr || std::strncmp(path, PREFIX, sizeof PREFIX - 1) != 0) return -1;
  const char* digits = path + sizeof PREFIX - 1;
  if (*digits == '\0') return -1;
  int minor = 0;
  for (const char* p = digits; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9' || minor > 1000) return -1;
    minor = minor * 10 + (*p - '0');
  }
  return minor;
}

int Fail(int error) {
  errno = error;
  return -1;
}

// One instruction, as the core's parse_insn runs it on the PCI-1713: the number of samples, or
// -errno.
int RunInsn(Board& board, comedi_insn& insn) {
  if (insn.n > MAX_SAMPLES) return -EINVAL;
  if (insn.insn == INSN_GTOD) {
    if (insn.n != 2) return -EINVAL;
    timeval now{};
    gettimeofday(&now, nullptr);
    insn.data[0] = static_cast<lsampl_t>(now.tv_sec);
    insn.data[1] = static_cast<lsampl_t>(now.tv_usec);
    return 2;
  }
  if (insn.insn & INSN_MASK_SPECIAL) return -EINVAL;
  if (insn.subdev != 0) return -EINVAL;  // the PCI-1713 has its analog input alone
  if (CR_CHAN(insn.chanspec) >= PCI1713_CHANNELS || CR_RANGE(insn.chanspec) >= PCI1713_RANGE_COUNT)
    return -EINVAL;
  if (insn.insn != INSN_READ) return -EINVAL;  // the driver reads, nothing more
  const lsampl_t code =
      Pci1713Convert(board.Volts[CR_CHAN(insn.chanspec)], PCI1713_RANGES[CR_RANGE(insn.chanspec)]);
  for (unsigned i = 0; i < insn.n; ++i) insn.data[i] = code;
  return static_cast<int>(insn.n);
}

bool Reads(const comedi_insn* insns, unsigned n) {
  for (unsigned i = 0; i < n; ++i) {
    if (insns[i].insn == INSN_READ) return true;
  }
  return false;
}

// A scan of a board that is to go makes it go instead.
bool Gone(Board& board, const comedi_insn* insns, unsigned n) {
  if (board.Removed) return true;
  if (!Reads(insns, n)) return false;
  if (board.RemoveAfterScans >= 0 && board.Scans >= board.RemoveAfterScans) {
    board.Removed = true;
    return true;
  }
  ++board.Scans;
  return false;
}

int Ioctl(unsigned minor, unsigned long request, void* arg) {
  Board& board = CurrentRig().Boards[minor];
  if (board.Removed) return Fail(ENODEV);
  // The kernel takes the request as 32 bits; the library passes it as an int, sign-extended.
  switch (static_cast<unsigned int>(request)) {
    case COMEDI_DEVINFO: {
      comedi_devinfo info{};
      info.version_code = (0 << 16) | (7 << 8) | 76;
      info.n_subdevs = 1;
      std::strncpy(info.driver_name, "adv_pci1710", sizeof info.driver_name - 1);
      std::strncpy(info.board_name, "pci1713", sizeof info.board_name - 1);
      info.read_subdevice = -1;
      info.write_subdevice = -1;
      std::memcpy(arg, &info, sizeof info);
      return 0;
    }
    case COMEDI_SUBDINFO: {
      const comedi_subdinfo info = Pci1713AnalogInput(minor);
      std::memcpy(arg, &info, sizeof info);
      return 0;
    }
    case COMEDI_CHANINFO: {
      auto* info = static_cast<comedi_chaninfo*>(arg);
      if (info->subdev != 0) return Fail(EINVAL);
      // One maxdata, one range table and no flags for all channels: no list may be asked for.
      if (info->maxdata_list != nullptr || info->rangelist != nullptr) return Fail(EINVAL);
      return 0;
    }
    case COMEDI_RANGEINFO: {
      auto* info = static_cast<comedi_rangeinfo*>(arg);
      if ((info->range_type >> 28) != minor || ((info->range_type >> 24) & 0xf) != 0 ||
          RANGE_LENGTH(info->range_type) != PCI1713_RANGE_COUNT) {
        return Fail(EINVAL);
      }
      std::memcpy(info->range_ptr, PCI1713_RANGES, sizeof PCI1713_RANGES);
      return 0;
    }
    case COMEDI_INSNLIST: {
      // Carried out in order; the first instruction that fails fails the whole call, the reads
      // before it having written their samples. Never a short count.
      auto* list = static_cast<comedi_insnlist*>(arg);
      if (Gone(board, list->insns, list->n_insns)) return Fail(ENODEV);
      for (unsigned i = 0; i < list->n_insns; ++i) {
        const int done = RunInsn(board, list->insns[i]);
        if (done < 0) return Fail(-done);
      }
      return static_cast<int>(list->n_insns);
    }
    case COMEDI_INSN: {
      auto* insn = static_cast<comedi_insn*>(arg);
      if (Gone(board, insn, 1)) return Fail(ENODEV);
      const int done = RunInsn(board, *insn);
      return done < 0 ? Fail(-done) : done;
    }
    default:
      return Fail(ENOTTY);
  }
}

}  // namespace

extern "C" {

// Lets a test see that the stand-in is in place.
int comedi_kernel_stand_in() {
  return 1;
}

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  static const OpenFn next = Next<OpenFn>("open");
  const int minor = MinorOf(path);
  if (minor < 0) return next(path, flags, mode);
  Rig& rig = CurrentRig();
  if (rig.Refused.count(static_cast<unsigned>(minor)) != 0) return Fail(EACCES);
  auto board = rig.Boards.find(static_cast<unsigned>(minor));
  if (static_cast<unsigned>(minor) >= MAX_MINORS || board == rig.Boards.end() || board->second.Removed) {
    return Fail(ENOENT);
  }
  // A real descriptor, so its number is never another file's.
  const int fd = next("/dev/null", O_RDWR | (flags & O_CLOEXEC));
  if (fd >= 0) rig.Files[fd] = static_cast<unsigned>(minor);
  return fd;
}

int close(int fd) {
  static const CloseFn next = Next<CloseFn>("close");
  TheRig().Files.erase(fd);
  return next(fd);
}

int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  Rig& rig = TheRig();
  auto file = rig.Files.find(fd);
  if (file == rig.Files.end()) {
    static const IoctlFn next = Next<IoctlFn>("ioctl");
    return next(fd, request, arg);
  }
  return Ioctl(file->second, request, arg);
}

}  // extern "C"
