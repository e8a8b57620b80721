#include "platform/driver/driver_choice.h"

#include "platform/driver/comedi_board.h"
#include "platform/driver/simulated_board.h"

namespace {
const char* const SIMULATED = "simulated";
const char* const COMEDI = "comedi";

std::unique_ptr<DriverBackend> SimulatedBoardFromFile(const std::string& path) {
  SimScenario scenario;
  std::string error;
  if (!LoadSimScenarioFile(path, scenario, error)) return SimulatedBoard::FromFileError(error);
  return std::make_unique<SimulatedBoard>(std::move(scenario));
}
}  // namespace

std::string DriverBackendNames() {
  return std::string(SIMULATED) + ", " + COMEDI;
}

bool ChooseDriverBackend(const std::string& name, const std::string& simulation_file, std::string& error) {
  if (name.empty() || name == SIMULATED) {
    SetDriverBackend(simulation_file.empty() ? DefaultDriverBackend()
                                             : SimulatedBoardFromFile(simulation_file));
    return true;
  }
  if (name == COMEDI) {
    if (!simulation_file.empty()) {
      error = "a simulation file goes with the simulated driver, not with comedi";
      return false;
    }
    SetDriverBackend(std::make_unique<ComediBoard>());
    return true;
  }
  error = "unknown driver \"" + name + "\" (known: " + DriverBackendNames() + ")";
  return false;
}

std::unique_ptr<DriverBackend> DefaultDriverBackend() {
  return SimulatedBoardFromEnvironment();
}
