// A fake of the comedilib calls the comedi board makes: up to 16 devices described in code,
// calls counted, any call made to fail with an error number. One fake is active at a time.
#pragma once

#include <comedilib.h>

#include <array>
#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/driver/comedi/comedi_calls.h"

// The pci1713's analog-input ranges in the order its comedi driver lists them.
std::vector<comedi_range> Pci1713ComediRanges();

struct FakeComediDevice {
  std::string BoardName = "pci1713";
  bool HasAnalogInput = true;
  unsigned AnalogInputSubdevice = 0;
  int Channels = 32;
  lsampl_t Maxdata = 4095;
  std::vector<comedi_range> Ranges = Pci1713ComediRanges();
  // What a read of each channel gives.
  std::array<lsampl_t, 64> Samples{};
  // Not 0: opening the device file fails with this error number.
  int OpenError = 0;
};

struct FakeComedi {
  // Device N is /dev/comediN; an empty place has no device file (ENOENT).
  std::array<std::optional<FakeComediDevice>, 16> Devices;
  // A call of this name (e.g. "comedi_do_insnlist") fails with FailError.
  std::string FailingCall;
  int FailError = EIO;
  // The instruction at this place in a list fails with FailError; the list call then fails
  // as a whole, as the kernel's does, though the reads before it have written their samples.
  std::optional<int> FailingInsn;
  // Every call sets the library's error number to this first (when not 0), so an error number
  // read after any further call is the wrong one.
  int ErrnoAfterAnyCall = 0;

  // What the board did.
  std::map<std::string, int> Calls;
  int OpenDevices = 0;
  int BadCloses = 0;  // close of a device that was not open
  comedi_oor_behavior Oor = COMEDI_OOR_NAN;
  std::vector<comedi_insn> LastList;  // the instructions of the latest list call
  int Errno = 0;

  int TotalCalls() const;
};

// Makes the fake the active one and returns the table of calls that reach it.
const ComediCalls& FakeComediCalls(FakeComedi& fake);
