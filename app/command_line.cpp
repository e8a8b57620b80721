#include "app/command_line.h"

#include "app/environment_guards.h"
#include "platform/driver/driver_choice.h"

namespace {

// Exit status of options that cannot be read, as command-line tools have it.
constexpr int EXIT_USAGE = 2;

// An option with its value either after "=" or as the next argument. Given twice, it is refused:
// which of the two was meant is not for the program to guess.
bool bOption_Value(const std::vector<std::string>& args, size_t& i, const std::string& name,
                   std::string& value, bool& given, std::string& error) {
  const std::string& arg = args[i];
  if (arg != name && !arg.starts_with(name + "=")) return false;
  if (given) {
    error = name + " given more than once";
    return true;
  }
  given = true;
  if (arg == name) {
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      error = name + " needs a value";
      return true;
    }
    value = args[++i];
    return true;
  }
  value = arg.substr(name.size() + 1);
  if (value.empty()) error = name + " needs a value";
  return true;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  bool driver_given = false;
  bool simulation_given = false;
  for (size_t i = 0; i < args.size() && line.Error.empty(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      line.Help = true;
    } else if (arg == "--version") {
      line.Version = true;
    } else if (bOption_Value(args, i, "--driver", line.Driver, driver_given, line.Error) ||
               bOption_Value(args, i, "--simulation", line.SimulationFile, simulation_given, line.Error)) {
      // taken
    } else {
      line.Error = "unknown option " + arg;
    }
  }
  return line;
}

std::string sCommand_Line_Help() {
  return "Usage: Kivmar_ADC [--driver NAME] [--simulation FILE]\n"
         "Tester of PCI-1713x analog-input boards and their divider fixture.\n"
         "\n"
         "  --driver NAME      device library: " +
         DriverBackendNames() +
         " (default: simulated; comedi drives real boards)\n"
         "  --simulation FILE  scenario file of the simulated board, as KIVMAR_SIMULATION names it\n"
         "  --help             print this help and exit\n"
         "  --version          print the version and exit\n";
}

int iCommand_Line_Apply(const CommandLine& line, std::ostream& out, std::ostream& err) {
  if (!line.Error.empty()) {
    err << "Kivmar_ADC: " << line.Error << "\n" << sCommand_Line_Help();
    return EXIT_USAGE;
  }
  if (line.Help) {
    out << sCommand_Line_Help();
    return 0;
  }
  if (line.Version) {
    out << "Кивмар PCI-1713x v." << sFile_Version() << "\n";
    return 0;
  }
  if (line.Driver.empty() && line.SimulationFile.empty()) return -1;
  std::string error;
  if (!ChooseDriverBackend(line.Driver, line.SimulationFile, error)) {
    err << "Kivmar_ADC: " << error << "\n";
    return EXIT_USAGE;
  }
  return -1;
}
