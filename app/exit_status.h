// Every exit status of the program, one name each, and the table that --help's status lines and
// the manual page's EXIT STATUS are made from or checked against. A script branches on these.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

#include "records/verdict.h"

// Every mode.
constexpr int EXIT_OK = 0;  // --help, --version, the window closed by its operator
// The window: no display to show it on.
constexpr int EXIT_NO_DISPLAY = 1;
// The window's same 1, which the manual page tells with it: an end asked from outside could not
// save Settings.ini. The program hands it to the toolkit (TApplication::SetEndRefusedExitCode).
constexpr int EXIT_END_UNSAVED = EXIT_NO_DISPLAY;
constexpr int EXIT_USAGE = 2;     // options that cannot be read, as command-line tools have it
constexpr int EXIT_NO_BOARD = 3;  // no good board found (told apart from a close and a refused option)
constexpr int EXIT_OUTPUT = 4;    // an output could not be written

// --batch.
constexpr int BATCH_PASSED = EXIT_OK;
constexpr int BATCH_FAILED = 1;  // НЕ ГОДЕН, or the run was interrupted
constexpr int BATCH_USAGE = EXIT_USAGE;
constexpr int BATCH_NO_BOARD = EXIT_NO_BOARD;  // no board, or a driver failure before the run
constexpr int BATCH_OUTPUT = EXIT_OUTPUT;      // an output could not be written

// --journal, its own beside them: a script tells an archive that cannot be read from an entry
// that is not there, and neither from a refused option.
constexpr int JOURNAL_PRINTED = EXIT_OK;     // printed, also when no entry matches
constexpr int JOURNAL_USAGE = EXIT_USAGE;    // as every refused option: an archive URL that names none
constexpr int JOURNAL_OUTPUT = EXIT_OUTPUT;  // standard output took not all of it (closed, a full disk)
constexpr int JOURNAL_ARCHIVE = 5;   // the archive could not be opened (a file not there included) or read
constexpr int JOURNAL_NO_ENTRY = 6;  // --entry: the archive holds no entry of that number

// Not a status: a check that found nothing to end the program for, so the mode goes on.
constexpr int EXIT_GO_ON = -1;

// The statuses a mode's script is told of in --help, in the order told. Help holds the help's
// words after the number; a '\n' in it is where the help's line breaks.
struct ExitStatusLine {
  const char* Mode;  // "Batch", "Journal" (the help's lines), "Window" (the manual page only)
  int Value;
  const char* Help;  // null: not in --help
};

// A verdict's text and the help's words after it, joined when the program is built.
template <const char* const& kVerdict, const char* const& kWords>
inline constexpr auto kVerdictHelp = [] {
  constexpr std::string_view verdict = kVerdict, words = kWords;
  std::array<char, verdict.size() + words.size() + 1> text{};
  std::copy(words.begin(), words.end(), std::copy(verdict.begin(), verdict.end(), text.begin()));
  return text;
}();
inline constexpr const char* kOrInterrupted = " or interrupted";

inline constexpr ExitStatusLine kExitStatuses[] = {
    {"Batch", BATCH_PASSED, VERDICT_PASSED},
    {"Batch", BATCH_FAILED, kVerdictHelp<VERDICT_FAILED, kOrInterrupted>.data()},
    {"Batch", BATCH_USAGE,
     "bad usage (an option given twice,\na settings file that does not read, an archive URL refused)"},
    {"Batch", BATCH_NO_BOARD, "no board or a driver failure\nbefore the run"},
    {"Batch", BATCH_OUTPUT,
     "an output could not be written (the folder or the archive, checked\nbefore the board is opened)"},
    {"Journal", JOURNAL_PRINTED, "printed (no entry matching is no error)"},
    {"Journal", JOURNAL_USAGE, "bad usage"},
    {"Journal", JOURNAL_OUTPUT, "standard\noutput could not be written"},
    {"Journal", JOURNAL_ARCHIVE,
     "the archive could not be opened or read (a file that is not\nthere included)"},
    {"Journal", JOURNAL_NO_ENTRY, "no entry ID in the archive (--entry)"},
    {"Window", EXIT_OK, nullptr},
    {"Window", EXIT_NO_DISPLAY, nullptr},
    {"Window", EXIT_USAGE, nullptr},
    {"Window", EXIT_NO_BOARD, nullptr},
};
