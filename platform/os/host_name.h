// The station's name on the network, as the records name it.
#pragma once

#include <string>

// The host name; "localhost" when the system gives none.
std::string sHost_Name();
