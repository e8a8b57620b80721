// The program's options: what is read, what is printed, which device library is installed.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/driver/backend.h"

namespace {

// One row of the parsing table: the arguments as typed, then the five values that ParseCommandLine
// must leave in its result. An empty string means the option was not given or, for error, that
// nothing was refused.
struct ParseCase {
  std::vector<std::string> args;
  bool help;
  bool version;
  std::string driver;
  std::string file;
  std::string error;
};

TEST(CommandLineTest, ReadsEachOptionAndRefusesWhatItDoesNotKnow) {
  // A refused row still keeps what was read before the refusal: with --driver simulated --driver
  // comedi, Driver stays "simulated" and only Error tells that the line is not usable.
  const ParseCase cases[] = {
      {{}, false, false, "", "", ""},
      {{"--help"}, true, false, "", "", ""},
      {{"-h"}, true, false, "", "", ""},
      {{"--version"}, false, true, "", "", ""},
      {{"--driver", "comedi"}, false, false, "comedi", "", ""},
      {{"--driver=comedi"}, false, false, "comedi", "", ""},
      {{"--simulation", "/tmp/s.ini"}, false, false, "", "/tmp/s.ini", ""},
      {{"--simulation=/tmp/s.ini", "--driver", "simulated"}, false, false, "simulated", "/tmp/s.ini", ""},
      {{"--driver"}, false, false, "", "", "--driver needs a value"},
      {{"--driver="}, false, false, "", "", "--driver needs a value"},
      {{"--simulation"}, false, false, "", "", "--simulation needs a value"},
      {{"--drivers", "comedi"}, false, false, "", "", "unknown option --drivers"},
      {{"comedi"}, false, false, "", "", "unknown option comedi"},
      // Given twice, in either form: refused, never the last one winning.
      {{"--driver", "simulated", "--driver", "comedi"}, false, false, "simulated", "", "--driver given more than once"},
      {{"--driver=comedi", "--driver", "comedi"}, false, false, "comedi", "", "--driver given more than once"},
      {{"--simulation=/a.ini", "--driver", "simulated", "--simulation=/b.ini"},
       false, false, "simulated", "/a.ini", "--simulation given more than once"},
  };
  for (const ParseCase& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    std::string shown;
    // The joined arguments label each failure, since the rows have no names of their own.
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(line.Help, c.help) << shown;
    EXPECT_EQ(line.Version, c.version) << shown;
    EXPECT_EQ(line.Driver, c.driver) << shown;
    EXPECT_EQ(line.SimulationFile, c.file) << shown;
    EXPECT_EQ(line.Error, c.error) << shown;
  }
}

// The installed device library is global state, so it is cleared both before and after each test;
// otherwise one test's choice would be seen by the next.
class CommandLineApplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A value set in the shell that runs the tests must not reach the code under test.
    unsetenv("KIVMAR_SIMULATION");
    SetDriverBackend(nullptr);
  }
  void TearDown() override { SetDriverBackend(nullptr); }
  // Parses and applies in one step. Both streams are emptied first, so the checks after a call see
  // that call's output alone. The result is 0 when the program has printed and ends, 2 when it
  // refuses, and -1 when start-up goes on.
  int Apply(const std::vector<std::string>& args) {
    out.str("");
    err.str("");
    return iCommand_Line_Apply(ParseCommandLine(args), out, err);
  }
  std::ostringstream out, err;
};

TEST_F(CommandLineApplyTest, HelpAndVersionPrintAndEnd) {
  EXPECT_EQ(Apply({"--help"}), 0);
  EXPECT_NE(out.str().find("--driver NAME"), std::string::npos);
  EXPECT_NE(out.str().find("simulated, comedi"), std::string::npos);
  EXPECT_NE(out.str().find("--simulation FILE"), std::string::npos);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(Apply({"--version"}), 0);
  EXPECT_EQ(out.str(), "Кивмар PCI-1713x v.1.3.0.0\n");
}

TEST_F(CommandLineApplyTest, RefusedOptionsEndWithStatusTwoAndTheReason) {
  EXPECT_EQ(Apply({"--bogus"}), 2);
  // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
  // wording of the usage text free.
  EXPECT_EQ(err.str().rfind("Kivmar_ADC: unknown option --bogus\nUsage:", 0), 0u) << err.str();
  EXPECT_EQ(Apply({"--driver", "advantech"}), 2);
  EXPECT_EQ(err.str(), "Kivmar_ADC: unknown driver \"advantech\" (known: simulated, comedi)\n");
  EXPECT_EQ(Apply({"--driver", "comedi", "--driver", "simulated"}), 2);
  EXPECT_EQ(err.str().rfind("Kivmar_ADC: --driver given more than once\n", 0), 0u) << err.str();
  // Each option is accepted by the parser; it is the pair that is refused, when the options are
  // applied.
  EXPECT_EQ(Apply({"--driver", "comedi", "--simulation", "/tmp/s.ini"}), 2);
  EXPECT_EQ(out.str(), "");
}

TEST_F(CommandLineApplyTest, DriverOptionsInstallTheirLibraryAndGoOn) {
  EXPECT_EQ(Apply({"--driver", "comedi"}), -1);
  EXPECT_EQ(DriverCaptionNote(), "");
  // A scenario file that does not exist is no reason to refuse the options: the simulated library
  // is installed all the same.
  EXPECT_EQ(Apply({"--simulation", "/nonexistent/s.ini"}), -1);
  EXPECT_EQ(DriverCaptionNote(), " [симуляция]");
  EXPECT_EQ(Apply({}), -1);
  EXPECT_EQ(out.str() + err.str(), "");
}

TEST_F(CommandLineApplyTest, NoOptionsStillChooseTheSimulatedLibrary) {
  ASSERT_EQ(CurrentDriverIdentity(0).Library, "") << "nothing chosen before the options are applied";
  EXPECT_EQ(Apply({}), -1);
  EXPECT_EQ(CurrentDriverIdentity(0).Library, "simulated");
  // Starting from -1 shows that the 1 expected below was written by the driver call.
  int16_t count = -1;
  EXPECT_EQ(DriverProc<FnDeviceGetNumOfList>(ORDINAL_DEVICE_GET_NUM_OF_LIST)(&count), 0);
  EXPECT_EQ(count, 1) << "the default scenario's one board";
}

}  // namespace
