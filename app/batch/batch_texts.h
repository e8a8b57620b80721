// The texts a batch run is given for its records (serial, operator), checked before the run:
// the records keep them exactly as typed, which a text that is not UTF-8 cannot be.
#pragma once

#include <ostream>

#include "app/command_line.h"

// False, with the reason on `err`, when --serial or --operator is not UTF-8.
bool bBatch_Texts_Valid(const CommandLine& line, std::ostream& err);
