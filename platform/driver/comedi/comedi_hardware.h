// What is particular to boards behind comedi: device files, what a board must have, the match of
// the nine range codes to a board's own ranges by their volt limits, the instruction list of one
// scan, and the statuses made from the library's error numbers.
#pragma once

#include <comedilib.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/driver/input_ranges.h"

// /dev/comedi0 to /dev/comedi15; the device number is the N of the file name.
constexpr int COMEDI_DEVICE_COUNT = 16;
constexpr int COMEDI_CHANNEL_COUNT = 32;
constexpr lsampl_t COMEDI_MAXDATA_12_BIT = 4095;

// Statuses of the comedi board besides the library's error numbers.
constexpr int32_t COMEDI_NO_ANALOG_INPUT = 5101;
constexpr int32_t COMEDI_TOO_FEW_CHANNELS = 5102;
constexpr int32_t COMEDI_NOT_12_BIT = 5103;
constexpr int32_t COMEDI_NOT_CONFIGURED = 5104;

std::string ComediDevicePath(int number);
// "<board name> (/dev/comediN)", the board name cut so the whole fits a list record (49 bytes).
std::string ComediDeviceName(const char* board_name, int number);

// The status of a failed call from the error number taken right after it: "no such device" and
// "no such file" become the status of a board missing from its slot; a failure without a number
// is an I/O error.
int32_t ComediStatusOfError(int error_number);
// An error number whose text describes a status made by ComediStatusOfError.
int ComediErrorOfStatus(int32_t status);

// The board's range whose limits are those of the range code, by volts; -1 when it has none.
int FindComediRange(const DriverInputRange& wanted, const std::vector<comedi_range>& ranges);
// The text of a range code the board lacks, e.g. "Board has no 0 to 1.25 V input range (code 19)".
std::string ComediRangeMissingText(uint16_t code);

// The instruction list of a scan: one read of one sample per channel, single-ended against
// ground, built once per configuration and handed to the library as it stands at every scan.
class ComediScanList {
 public:
  ComediScanList();
  ComediScanList(const ComediScanList&) = delete;
  ComediScanList& operator=(const ComediScanList&) = delete;

  void SetChannel(int channel, unsigned subdevice, unsigned range_index);
  bool IsSet(int channel) const { return set_[channel]; }
  // The list of channels start .. start + count - 1; their samples land in Sample(channel).
  comedi_insnlist* List(int start, int count);
  lsampl_t Sample(int channel) const { return samples_[channel]; }

 private:
  std::array<comedi_insn, COMEDI_CHANNEL_COUNT> insns_{};
  std::array<lsampl_t, COMEDI_CHANNEL_COUNT> samples_{};
  std::array<bool, COMEDI_CHANNEL_COUNT> set_{};
  comedi_insnlist list_{};
};
