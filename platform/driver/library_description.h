// Which device library serves the program, in words for the operator.
#pragma once

#include <string>

// For the program's information box and test reports: a simulated board never passes for a
// real one.
std::string DriverLibraryDescription();
