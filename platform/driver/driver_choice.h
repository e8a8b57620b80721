// The one place that chooses what stands behind the device library: the simulated board by
// default, real boards through comedi on request. The program entry always chooses; nothing
// else installs a backend for the program.
#pragma once

#include <string>

#include "platform/driver/backend.h"

// The names ChooseDriverBackend accepts, for a help text: "simulated, comedi".
std::string DriverBackendNames();

// Installs the backend of this name (empty: the default, the simulated board). The simulated
// board reads its scenario from simulation_file, or from KIVMAR_SIMULATION when that is empty;
// comedi takes no file.
// False, with error naming the fault, for an unknown name or a file given to comedi; the
// backend in use then stays as it was.
bool ChooseDriverBackend(const std::string& name, const std::string& simulation_file, std::string& error);
