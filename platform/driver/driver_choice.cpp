/*
 * Turns a driver name into an installed backend. The name is settled first and SetDriverBackend is
 * called only on the accepting paths, so a refusal leaves the current backend in place.
 */
#include "platform/driver/driver_choice.h"

#include "platform/driver/comedi/comedi_board.h"
#include "platform/driver/simulated/simulated_board.h"

namespace {

// A scenario that fails to load still yields a backend, built from the error text, so
// ChooseDriverBackend returns true and its own error stays untouched.
std::unique_ptr<DriverBackend> SimulatedBoardFromFile(const std::string& path) {
  SimScenario scenario;
  std::string error;
  if (!LoadSimScenarioFile(path, scenario, error)) return SimulatedBoard::FromFileError(error);
  return std::make_unique<SimulatedBoard>(std::move(scenario));
}

}  // namespace

std::string DriverBackendNames() {
  return std::string(SimulatedBoard::LIBRARY_NAME) + ", " + ComediBoard::LIBRARY_NAME;
}

bool ChooseDriverBackend(const std::string& name, const std::string& simulation_file, std::string& error) {
  if (name.empty() || name == SimulatedBoard::LIBRARY_NAME) {
    SetDriverBackend(simulation_file.empty() ? SimulatedBoardFromEnvironment()
                                             : SimulatedBoardFromFile(simulation_file));
    return true;
  }
  if (name == ComediBoard::LIBRARY_NAME) {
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
