// The one place that chooses what stands behind the device library: the simulated board by
// default, real boards through comedi on request.
#pragma once

#include <memory>
#include <string>

#include "platform/driver/backend.h"

// The names ChooseDriverBackend accepts, for a help text: "simulated, comedi".
std::string DriverBackendNames();

// Installs the backend of this name (empty: the default, the simulated board). The simulated
// board reads its scenario from simulation_file, or from KIVMAR_SIMULATION when that is empty;
// comedi takes no file.
// False, with error naming the fault, for an unknown name or a file given to comedi.
bool ChooseDriverBackend(const std::string& name, const std::string& simulation_file, std::string& error);

// The backend when none was chosen: the simulated board of KIVMAR_SIMULATION.
std::unique_ptr<DriverBackend> DefaultDriverBackend();
