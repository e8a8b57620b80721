#include "platform/driver/library_description.h"

// Only the simulated board exists so far.
std::string DriverLibraryDescription() { return "симулятор платы"; }
