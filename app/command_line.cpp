/*
 * Turns the program's arguments into a CommandLine, checks that the options fit together, and does
 * what comes before any mode starts: printing the help or the version, or choosing the device
 * library. Parsing has two stages, first each argument by itself and then the combinations, and
 * both report through the one Error text, where the first problem found ends the work. The parsed
 * line then goes to iCommand_Line_Apply, which turns an Error into a usage status. An empty string
 * stands for an option not given, which holds because an empty value is refused.
 */
#include "app/command_line.h"

#include <chrono>
#include <cstdio>

#include "app/environment_guards.h"
#include "app/exit_status.h"
#include "platform/driver/driver_choice.h"
#include "records/run_result.h"

namespace {

// An option with its value either after "=" or as the next argument. Given twice, it is refused:
// which of the two was meant is not for the program to guess.
bool bOption_Value(const std::vector<std::string>& args, size_t& i, const std::string& name,
                   std::string& value, bool& given, std::string& error) {
  const std::string& arg = args[i];
  // Comparing with the "=" attached keeps a longer word from passing for an option it begins with:
  // "--simulationX" is not "--simulation". False leaves the argument to the other options; true
  // means it is dealt with, even when `error` was set.
  if (arg != name && !arg.starts_with(name + "=")) return false;
  if (given) {
    error = name + " given more than once";
    return true;
  }
  given = true;
  if (arg == name) {
    // The next argument is taken as the value whatever it looks like, so only the end of the list
    // or an empty string counts as a missing value.
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      error = name + " needs a value";
      return true;
    }
    // Moving the caller's index makes its loop pass over the value: in "--serial 42" i now stands
    // on "42", and the loop's own ++i goes beyond it.
    value = args[++i];
    return true;
  }
  // Only the "=" right after the name is cut off, so "--out=a=b" gives "a=b".
  value = arg.substr(name.size() + 1);
  if (value.empty()) error = name + " needs a value";
  return true;
}

// An option without a value (with a second spelling, or none). Given twice, it is refused as an
// option with a value is: a doubled word in a script is a mistake the script should hear of.
bool bOption_Flag(const std::string& arg, const std::string& name, const std::string& other, bool& value,
                  std::string& error) {
  // Without the test for an empty `other`, an empty argument would match every option that has no
  // second spelling.
  if (arg != name && (other.empty() || arg != other)) return false;
  // `value` doubles as the record that the flag was given, so it must come in false. "-h" after
  // "--help" counts as the second time, and the message names the long spelling.
  if (value) error = name + " given more than once";
  value = true;
  return true;
}

// A real day of the calendar, as YYYY-MM-DD; a month or a day of one digit is taken as the same
// with a leading zero, and the text is given back in the full form the archive compares.
bool bDate_Taken(std::string& text) {
  unsigned year = 0, month = 0, day = 0;
  size_t digits[3] = {0, 0, 0};
  int part = 0;
  for (char c : text) {
    // A third dash falls through to the refusal, and so does a fifth digit in one field, which
    // also keeps the numbers far from overflowing.
    if (c == '-' && part < 2) {
      ++part;
    } else if (c >= '0' && c <= '9' && digits[part] < 4) {
      unsigned& field = part == 0 ? year : part == 1 ? month : day;
      field = field * 10 + static_cast<unsigned>(c - '0');
      ++digits[part];
    } else {
      return false;
    }
  }
  // The year needs all its four digits, so "26-3-2" is refused and not read as the year 26.
  if (part != 2 || digits[0] != 4 || digits[1] < 1 || digits[1] > 2 || digits[2] < 1 || digits[2] > 2)
    return false;
  const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(year)}, std::chrono::month{month},
                                         std::chrono::day{day}};
  // ok() knows the lengths of the months and the leap years: 2024-2-29 passes, while 2026-2-29 and
  // a month or day of 0 do not.
  if (!date.ok()) return false;
  char full[32];
  // With the zeros in place the order of the texts is the order of the days; without them
  // "2026-10-1" would sort before "2026-3-2". `text` changes only after all the checks, so a
  // refused date is quoted as it was typed.
  std::snprintf(full, sizeof full, "%04u-%02u-%02u", year, month, day);
  text = full;
  return true;
}

// The first option given that only the journal takes, or empty.
std::string sJournal_Only_Option(const CommandLine& line) {
  // When several of them were given, this order decides which one the message names.
  if (!line.Since.empty()) return "--since";
  if (!line.Until.empty()) return "--until";
  if (!line.Limit.empty()) return "--limit";
  if (!line.Station.empty()) return "--station";
  if (!line.Verdict.empty()) return "--verdict";
  if (line.Simulated) return "--simulated";
  if (!line.Entry.empty()) return "--entry";
  return "";
}

// A number from 1 within 64 bits, digits only: an entry's number as the archive gives it, and
// how many entries --limit lets through.
bool bPositive_Number_Taken(const std::string& text) {
  // Eighteen digits fit a signed 64-bit integer, whose largest value has nineteen. Leading zeros
  // are taken ("007"), but the last test refuses a zero of any length, such as "000".
  return !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos &&
         text.find_first_not_of('0') != std::string::npos;
}

// A mode's exit statuses as --help tells them, one sentence made from the table.
std::string sExit_Status_Help(const std::string& mode) {
  std::string text = mode + " exit status: ";
  bool first = true;
  for (const ExitStatusLine& status : kExitStatuses) {
    // A row with a null Help is left out and takes no comma with it. For "Journal" the sentence
    // starts "Journal exit status: 0 printed (no entry matching is no error), 2 bad usage".
    if (status.Mode != mode || status.Help == nullptr) continue;
    text += (first ? "" : ", ") + std::to_string(status.Value) + " " + status.Help;
    first = false;
  }
  return text + ".\n";
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  // A new option with a value needs an index of its own here and the array's size raised to cover
  // it; sharing an index would make two different options count as one given twice.
  bool given[14] = {};  // each option with a value, in the order tested below
  for (size_t i = 0; i < args.size() && line.Error.empty(); ++i) {
    const std::string& arg = args[i];
    // The chain stops at the first call that claims the argument. Flags match as whole words, so
    // "--json=1" is claimed by none and ends as an unknown option.
    if (bOption_Flag(arg, "--help", "-h", line.Help, line.Error) ||
        bOption_Flag(arg, "--version", "", line.Version, line.Error) ||
        bOption_Flag(arg, "--batch", "", line.Batch, line.Error) ||
        bOption_Flag(arg, "--journal", "", line.Journal, line.Error) ||
        bOption_Flag(arg, "--self-test", "", line.SelfTest, line.Error) ||
        bOption_Flag(arg, "--json", "", line.Json, line.Error) ||
        bOption_Flag(arg, "--simulated", "", line.Simulated, line.Error)) {
      // taken
    } else if (bOption_Value(args, i, "--driver", line.Driver, given[0], line.Error) ||
               bOption_Value(args, i, "--simulation", line.SimulationFile, given[1], line.Error) ||
               bOption_Value(args, i, "--board", line.Board, given[2], line.Error) ||
               bOption_Value(args, i, "--settings", line.SettingsFile, given[3], line.Error) ||
               bOption_Value(args, i, "--serial", line.Serial, given[4], line.Error) ||
               bOption_Value(args, i, "--operator", line.Operator, given[5], line.Error) ||
               bOption_Value(args, i, "--out", line.OutFolder, given[6], line.Error) ||
               bOption_Value(args, i, "--archive", line.ArchiveUrl, given[7], line.Error) ||
               bOption_Value(args, i, "--since", line.Since, given[8], line.Error) ||
               bOption_Value(args, i, "--until", line.Until, given[9], line.Error) ||
               bOption_Value(args, i, "--station", line.Station, given[10], line.Error) ||
               bOption_Value(args, i, "--verdict", line.Verdict, given[11], line.Error) ||
               bOption_Value(args, i, "--entry", line.Entry, given[12], line.Error) ||
               bOption_Value(args, i, "--limit", line.Limit, given[13], line.Error)) {
      // taken
    } else {
      line.Error = "unknown option " + arg;
    }
  }
  // The combinations are judged only on a line read to its end. The chain below reports the first
  // rule broken, so a later test may rely on the earlier ones having passed.
  if (!line.Error.empty()) return line;
  // Options that belong to one mode are refused elsewhere, so a typo never goes unnoticed.
  const bool batch_only = !line.Board.empty() || !line.OutFolder.empty() || line.SelfTest;
  // These serve both modes without a window and are refused only when neither was asked for.
  // --driver, --simulation and --archive have no such rule and go with any mode.
  const bool script_only = !line.Serial.empty() || !line.Operator.empty() || line.Json;
  if (line.Batch && line.Journal) {
    line.Error = "--batch and --journal cannot be used together";
  } else if (batch_only && !line.Batch) {
    line.Error = "--board, --out and --self-test need --batch";
  } else if (!line.SettingsFile.empty() && line.Journal) {
    line.Error = "--settings cannot be used with --journal";
  } else if (script_only && !line.Batch && !line.Journal) {
    line.Error = "--serial, --operator and --json need --batch or --journal";
  } else if (std::string journal_only = sJournal_Only_Option(line); !journal_only.empty() && !line.Journal) {
    line.Error = journal_only + " needs --journal";
  } else if (!line.Since.empty() && !bDate_Taken(line.Since)) {
    // The test above has a side effect: a good date is rewritten in line.Since, so "2026-3-2" goes
    // on as "2026-03-02". A bad one is left alone.
    line.Error = "--since needs a date YYYY-MM-DD, not " + line.Since;
  } else if (!line.Until.empty() && !bDate_Taken(line.Until)) {
    line.Error = "--until needs a date YYYY-MM-DD, not " + line.Until;
  } else if (!line.Verdict.empty() && !bVerdict_Text(line.Verdict)) {
    line.Error = std::string("--verdict needs ") + VERDICT_PASSED + ", " + VERDICT_FAILED + " or " +
                 VERDICT_SIMULATED + ", not " + line.Verdict;
  } else if (!line.Verdict.empty() && line.Simulated) {
    line.Error = "--verdict and --simulated cannot be used together";
  } else if (!line.Entry.empty() && !bPositive_Number_Taken(line.Entry)) {
    line.Error = "--entry needs an entry number, not " + line.Entry;
  } else if (!line.Limit.empty() && !bPositive_Number_Taken(line.Limit)) {
    line.Error = "--limit needs a number of entries from 1, not " + line.Limit;
  } else if (!line.Entry.empty() && (!line.Serial.empty() || !line.Operator.empty() ||
                                     !line.Station.empty() || !line.Verdict.empty() || !line.Since.empty() ||
                                     !line.Until.empty() || !line.Limit.empty() || line.Simulated)) {
    // --json is not in the list, so it passes beside --entry. That --journal is present was
    // settled above, where --entry counts among the journal's own options.
    line.Error =
        "--entry prints one entry: it takes no --serial, --operator, --station, --verdict, --since, "
        "--until, --limit or --simulated";
  } else if (!line.Board.empty() &&
             (line.Board.size() > 4 || line.Board.find_first_not_of("0123456789") != std::string::npos)) {
    // At most four digits, so 0 to 9999: unlike an entry number, a device number may be 0.
    line.Error = "--board needs a device number, not " + line.Board;
  }
  return line;
}

// The backend names, the verdicts and the exit statuses come from the code that defines them. The
// rest is fixed text, to be kept in step with ParseCommandLine by hand.
std::string sCommand_Line_Help() {
  return "Usage: Kivmar_ADC [--driver NAME] [--simulation FILE] [--archive URL] [--settings FILE]\n"
         "       Kivmar_ADC --batch [--board N] [--settings FILE] [--serial S] [--operator O] [--out DIR]\n"
         "                  [--self-test] [--json] [--driver NAME] [--simulation FILE] [--archive URL]\n"
         "       Kivmar_ADC --journal [--archive URL] [--serial S] [--operator O] [--station NAME]\n"
         "                  [--verdict V | --simulated] [--since YYYY-MM-DD] [--until YYYY-MM-DD]\n"
         "                  [--limit N] [--json]\n"
         "       Kivmar_ADC --journal --entry ID [--archive URL]\n"
         "Tester of PCI-1713x analog-input boards and their divider fixture.\n"
         "\n"
         "  --driver NAME      device library: " +
         DriverBackendNames() +
         " (default: simulated; comedi drives real boards)\n"
         "  --simulation FILE  scenario file of the simulated board, as KIVMAR_SIMULATION names it\n"
         "  --archive URL      results archive: postgresql://user@host/db (a host and a database,\n"
         "                     no password) or an SQLite file (a regular file or a new one)\n"
         "                     (default: KIVMAR_ARCHIVE, /etc/kivmar/archive.conf, archive.sqlite3\n"
         "                     in the records folder)\n"
         "  --batch            test one board without a window: press ПУСК, wait, write the records\n"
         "  --board N          the device number to test (default: the first board found)\n"
         "  --settings FILE    settings file instead of Settings.ini, only read: the window's changes\n"
         "                     are not kept (the records and the archive stay the station's)\n"
         "  --serial S         the board's serial, for the report, the file names and the archive\n"
         "  --operator O       who tests, for the report and the archive; with --journal,\n"
         "                     only this operator's entries\n"
         "  --out DIR          folder of the records (default: the records folder)\n"
         "  --self-test        run the fixture self-test after a complete run\n"
         "  --json             print the result (batch) or the entries (journal) as JSON\n"
         "  --journal          print the archive's entries, newest first, each as soon as it is read\n"
         "                     (an archive that is not there is an error, never made); a listing cut\n"
         "                     short by the archive or by standard output stops after a whole entry,\n"
         "                     a JSON array left unclosed, and ends with its status below\n"
         "  --since DATE       journal entries from this day on (YYYY-MM-DD; 2026-3-2 is 2026-03-02)\n"
         "  --until DATE       journal entries up to this day\n"
         "  --limit N          at most the N newest journal entries (N a whole number from 1)\n"
         "  --station NAME     journal entries of this station only (its host name, whole)\n"
         "  --verdict V        journal entries of this verdict only: " +
         std::string(VERDICT_PASSED) + ", " + VERDICT_FAILED + " or " + VERDICT_SIMULATED +
         "\n"
         "  --simulated        journal entries of simulated runs only, with their figures' judgement\n"
         "                     and failing channels and tolerances\n"
         "  --entry ID         print entry ID's whole archived result (kivmar-run/1 JSON)\n" +
         sExit_Status_Help("Batch") + sExit_Status_Help("Journal") +
         "  --help             print this help and exit\n"
         "  --version          print the version and exit\n";
}

// The order settles what wins: an error comes before the help, so "--help --typo" is a usage
// error, and the help comes before the version. The mode flags are not looked at, so EXIT_GO_ON is
// also the answer for --batch and --journal.
int iCommand_Line_Apply(const CommandLine& line, std::ostream& out, std::ostream& err) {
  if (!line.Error.empty()) {
    err << "Kivmar_ADC: " << line.Error << "\n" << sCommand_Line_Help();
    return EXIT_USAGE;
  }
  if (line.Help) {
    out << sCommand_Line_Help();
    return EXIT_OK;
  }
  if (line.Version) {
    // sFile_Version is empty when the executable's version cannot be read; the line then ends at
    // "v." and the status is still EXIT_OK.
    out << "Кивмар PCI-1713x v." << sFile_Version() << "\n";
    return EXIT_OK;
  }
  // Always a choice, the default one too: the device library never picks a backend by itself.
  std::string error;
  if (!ChooseDriverBackend(line.Driver, line.SimulationFile, error)) {
    // A refused backend shares the usage status, but only its reason is printed, without the help.
    err << "Kivmar_ADC: " << error << "\n";
    return EXIT_USAGE;
  }
  return EXIT_GO_ON;
}
