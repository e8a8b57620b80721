// The program's command line: the device library to run on, and the options that only print.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct CommandLine {
  bool Help = false;
  bool Version = false;
  std::string Driver;          // empty: the default device library
  std::string SimulationFile;  // empty: KIVMAR_SIMULATION, as without options

  // --batch: a run with no display, for a test executive.
  bool Batch = false;
  std::string Board;         // --board N: the device number to test; empty: the first found
  std::string SettingsFile;  // --settings FILE: instead of Settings.ini, never written (also the window's)
  std::string Serial;        // --serial S
  std::string Operator;      // --operator O; with --journal, only this operator's entries
  std::string OutFolder;     // --out DIR; empty: the records folder
  bool SelfTest = false;     // --self-test
  bool Json = false;         // --json: the result on standard output
  // --journal: the archive's entries on standard output.
  bool Journal = false;
  std::string ArchiveUrl;  // --archive URL
  std::string Since;       // --since YYYY-MM-DD
  std::string Until;       // --until YYYY-MM-DD
  std::string Limit;       // --limit N: at most the N newest entries; empty: every one
  std::string Station;     // --station NAME: only this station's entries
  std::string Verdict;     // --verdict V: only entries of this verdict
  bool Simulated = false;  // --simulated: only simulated runs, with what their figures judged
  std::string Entry;       // --entry ID: one entry's whole archived result instead of the list
  std::string Error;       // not empty: the options could not be read
};

// Reads the options (the program name left out).
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text of --help.
std::string sCommand_Line_Help();

// Acts on the options before any window exists: prints the help or the version, or installs
// the chosen device library (the simulated board when none is named). Returns the program's
// exit status when it is to end now, or EXIT_GO_ON to go on to the window.
int iCommand_Line_Apply(const CommandLine& line, std::ostream& out, std::ostream& err);
