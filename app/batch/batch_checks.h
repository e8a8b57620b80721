// What a batch run and the journal make sure of before they begin, so that a test is never run
// for outputs it could not keep: the settings file reads, the folder of the outputs takes files,
// and the station's archive is one that can be named and opened (or spooled to).
#pragma once

#include <ostream>
#include <string>

#include "app/command_line.h"

// The settings file named on the command line reads as the window would read it; anything else
// (missing, a folder, a pipe, over the size limit, unreadable) is refused with its reason on err,
// never a run on the defaults without a word.
bool bSettings_Checked(const std::string& path, std::ostream& err);

// Whether the station's archive (the --archive option, KIVMAR_ARCHIVE, the station's
// configuration file or the default) names one at all: a path or URL that never can (a folder, a
// device, a pipe, ":memory:", a server URL without a host or a database, or with a password) is
// refused with its reason on err, the password never shown.
bool bArchive_Url_Checked(std::ostream& err);

// The batch run's checks before the board is opened, each with its reason on err: the settings
// file is a file that reads (else BATCH_USAGE; the file is then the one the run uses), the
// folder of the outputs is there or made, and takes files (else BATCH_OUTPUT), the archive's URL
// is accepted (else BATCH_USAGE) and the archive opens, or spools for a server that is away (else
// BATCH_OUTPUT). Returns EXIT_GO_ON to go on, with folder the absolute folder of the outputs.
int iBatch_Checks(const CommandLine& line, std::string& folder, std::ostream& err);
