#include "platform/driver/comedi/comedi_hardware.h"

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "platform/driver/adsapi.h"

namespace {
// Comedi keeps range limits in microvolts, so limits that agree agree far closer than this.
constexpr double LIMIT_TOLERANCE_VOLTS = 1e-4;
constexpr size_t NAME_MAX_BYTES = 49;
}  // namespace

std::string ComediDevicePath(int number) {
  return "/dev/comedi" + std::to_string(number);
}

std::string ComediDeviceName(const char* board_name, int number) {
  const std::string suffix = " (" + ComediDevicePath(number) + ")";
  std::string board = board_name != nullptr && *board_name != '\0' ? board_name : "comedi";
  if (board.size() + suffix.size() > NAME_MAX_BYTES) board.resize(NAME_MAX_BYTES - suffix.size());
  return board + suffix;
}

int32_t ComediStatusOfError(int error_number) {
  // A board removed while the program runs: its open file answers ENODEV, and its device file
  // is gone, so opening it again gives ENOENT. Both are a board missing from its slot.
  if (error_number == ENODEV || error_number == ENOENT) return DRIVER_BOARD_NOT_PRESENT;
  // A failure must never read as success.
  if (error_number == 0) return EIO;
  return error_number;
}

int ComediErrorOfStatus(int32_t status) {
  return status == DRIVER_BOARD_NOT_PRESENT ? ENODEV : status;
}

int FindComediRange(const DriverInputRange& wanted, const std::vector<comedi_range>& ranges) {
  for (size_t i = 0; i < ranges.size(); ++i) {
    const comedi_range& r = ranges[i];
    if (r.unit != UNIT_volt) continue;
    if (std::fabs(r.min - wanted.Low) <= LIMIT_TOLERANCE_VOLTS &&
        std::fabs(r.max - wanted.High) <= LIMIT_TOLERANCE_VOLTS) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::string ComediRangeMissingText(uint16_t code) {
  const DriverInputRange* range = FindDriverInputRange(code);
  char text[80];
  if (range == nullptr) {
    std::snprintf(text, sizeof text, "Unknown input range code %u", static_cast<unsigned>(code));
  } else {
    std::snprintf(text, sizeof text, "Board has no %g to %g V input range (code %u)", range->Low, range->High,
                  static_cast<unsigned>(code));
  }
  return text;
}

ComediScanList::ComediScanList() {
  for (int ch = 0; ch < COMEDI_CHANNEL_COUNT; ++ch) {
    insns_[ch].insn = INSN_READ;
    insns_[ch].n = 1;
    insns_[ch].data = &samples_[ch];
  }
}

void ComediScanList::SetChannel(int channel, unsigned subdevice, unsigned range_index) {
  insns_[channel].subdev = subdevice;
  insns_[channel].chanspec = CR_PACK(channel, range_index, AREF_GROUND);
  set_[channel] = true;
}

comedi_insnlist* ComediScanList::List(int start, int count) {
  list_.n_insns = static_cast<unsigned>(count);
  list_.insns = &insns_[start];
  return &list_;
}
