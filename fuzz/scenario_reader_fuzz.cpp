// The scenario reader on arbitrary text: it never fails without an error text of at most 79
// bytes naming the file and a line, and what it accepts is a scenario the board can use.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/driver/simulated/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SimScenario scenario;
  std::string error;
  if (!ParseSimScenario(text, "fuzz.ini", scenario, error)) {
    if (error.empty() || error.size() > 79 || error.find("fuzz.ini") == std::string::npos) std::abort();
    return 0;
  }
  if (!error.empty()) std::abort();
  for (const SimDevice& device : scenario.Devices) {
    if (device.Name.size() > SIM_NAME_MAX || device.ScanMicroseconds < 0 || !(device.Noise >= 0))
      std::abort();
  }
  return 0;
}
