// The program's options: what is read, what is printed, which device library is installed.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/driver/backend.h"

namespace {

// One row of the table: the arguments and the value expected in each of five result fields. A
// refused row also states what was read before the refusal, because parsing keeps the values it
// already has.
struct ParseCase {
  std::vector<std::string> args;
  bool help;
  bool version;
  std::string driver;
  std::string file;
  std::string error;
};

TEST(CommandLineTest, ReadsEachOptionAndRefusesWhatItDoesNotKnow) {
  // Both spellings of a value are covered, "--name value" and "--name=value". An option with
  // nothing after it and one with an empty text after the equals sign get the same message. A
  // longer word such as --drivers is not taken as --driver.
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
      {{"--driver", "simulated", "--driver", "comedi"},
       false,
       false,
       "simulated",
       "",
       "--driver given more than once"},
      {{"--driver=comedi", "--driver", "comedi"},
       false,
       false,
       "comedi",
       "",
       "--driver given more than once"},
      {{"--simulation=/a.ini", "--driver", "simulated", "--simulation=/b.ini"},
       false,
       false,
       "simulated",
       "/a.ini",
       "--simulation given more than once"},
  };
  for (const ParseCase& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    // The arguments are joined into one text for the failure message, since all rows share the
    // same expectations and a failure would not otherwise tell its row.
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(line.Help, c.help) << shown;
    EXPECT_EQ(line.Version, c.version) << shown;
    // Compared for refused rows too: "--driver simulated --driver comedi" must leave "simulated"
    // here, so the second value may not be stored before the repeat is noticed.
    EXPECT_EQ(line.Driver, c.driver) << shown;
    EXPECT_EQ(line.SimulationFile, c.file) << shown;
    EXPECT_EQ(line.Error, c.error) << shown;
  }
}

// Every option, with a value or without, whatever its spelling: the second time is refused.
TEST(CommandLineTest, AnOptionGivenTwiceIsRefusedWithOrWithoutAValue) {
  // Only the error text is compared here. Options that belong to a mode are given with that mode,
  // because --out without --batch, for one, is refused for a different reason.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // The short and long help spellings count as one option, and the message names the long one in
  // either order. Repeats need not stand side by side: --json is caught with --serial S between
  // its two uses. Repeating the same value is refused as well, as the two equal --archive paths
  // show.
  const Case cases[] = {
      {{"--batch", "--json", "--json"}, "--json given more than once"},
      {{"--journal", "--json", "--serial", "S", "--json"}, "--json given more than once"},
      {{"--batch", "--batch"}, "--batch given more than once"},
      {{"--journal", "--journal"}, "--journal given more than once"},
      {{"--batch", "--self-test", "--self-test"}, "--self-test given more than once"},
      {{"--help", "--help"}, "--help given more than once"},
      {{"-h", "--help"}, "--help given more than once"},
      {{"--help", "-h"}, "--help given more than once"},
      {{"--version", "--version"}, "--version given more than once"},
      {{"--batch", "--out", "/a", "--out=/b"}, "--out given more than once"},
      {{"--journal", "--archive", "/a.sqlite3", "--archive", "/a.sqlite3"}, "--archive given more than once"},
      {{"--journal", "--since", "2026-01-01", "--since=2026-01-01"}, "--since given more than once"},
      // Each once is no repeat.
      {{"--batch", "--json", "--self-test", "--out", "/a", "--archive", "/a.sqlite3"}, ""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(ParseCommandLine(c.args).Error, c.error) << shown;
  }
}

// --since is a day of the calendar; a month or day of one digit means the same with a zero.
TEST(CommandLineTest, SinceTakesOnlyARealDay) {
  // The expected day is compared only for accepted rows; a refused row is judged by its message
  // alone.
  struct Case {
    std::string value;
    std::string since;
    bool refused;
  };
  // Both the shape and the calendar matter. 2028 is a leap year, so its 29 February passes, while
  // the same day in 2026 is refused. "2026-3-2" is padded to "2026-03-02", but "2026-003-02" is
  // refused although its month also reads as 3. Text before or after the date is not skipped, not
  // even one space.
  const Case cases[] = {
      {"2026-03-02", "2026-03-02", false},
      {"2026-3-2", "2026-03-02", false},
      {"2026-12-31", "2026-12-31", false},
      {"2028-02-29", "2028-02-29", false},
      {"2026-13-45", "", true},
      {"2026-12-32", "", true},
      {"2026-02-29", "", true},
      {"2026-04-31", "", true},
      {"2026-00-10", "", true},
      {"2026-01-00", "", true},
      {"yesterday", "", true},
      {"26-03-02", "", true},
      {"2026-003-02", "", true},
      {"2026-03-02T00:00", "", true},
      {"2026/03/02", "", true},
      {"2026-03", "", true},
      {"2026-03-02-", "", true},
      {"-2026-03-02", "", true},
      {" 2026-03-02", "", true},
  };
  for (const Case& c : cases) {
    // The value is its own argument, so "-2026-03-02" has to be taken as the value of --since in
    // spite of its leading dash, and then be refused as a date.
    const CommandLine line = ParseCommandLine({"--journal", "--since", c.value});
    if (c.refused) {
      // The message repeats the value exactly as it was typed, which for one row includes the
      // leading space.
      EXPECT_EQ(line.Error, "--since needs a date YYYY-MM-DD, not " + c.value) << c.value;
    } else {
      EXPECT_EQ(line.Error, "") << c.value;
      EXPECT_EQ(line.Since, c.since) << c.value;
    }
  }
}

// Runs parsed options through iCommand_Line_Apply and looks at its status, its two output streams
// and the driver library it leaves installed. That library is shared by the whole process, so it
// is cleared before and after each test; otherwise one test's choice would show in the next.
class CommandLineApplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A value inherited from the shell that runs the tests must not take part in them.
    unsetenv("KIVMAR_SIMULATION");
    SetDriverBackend(nullptr);
  }
  void TearDown() override { SetDriverBackend(nullptr); }
  // Both streams are emptied first, so an expectation sees the text of the latest call only. The
  // result is an exit status when the program should end, or -1 when start-up should go on.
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
  // Has to be checked before the next Apply, which empties the stream.
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(Apply({"--version"}), 0);
  EXPECT_EQ(out.str(), "Кивмар PCI-1713x v.1.3.0.0\n");
}

TEST_F(CommandLineApplyTest, RefusedOptionsEndWithStatusTwoAndTheReason) {
  EXPECT_EQ(Apply({"--bogus"}), 2);
  // Finding the text at position 0 is a "starts with" test: the reason must come first and the
  // usage after it, while the rest of the usage may change freely.
  EXPECT_EQ(err.str().rfind("Kivmar_ADC: unknown option --bogus\nUsage:", 0), 0u) << err.str();
  EXPECT_EQ(Apply({"--driver", "advantech"}), 2);
  // The whole text is compared this time, so no usage follows an unknown driver name.
  EXPECT_EQ(err.str(), "Kivmar_ADC: unknown driver \"advantech\" (known: simulated, comedi)\n");
  EXPECT_EQ(Apply({"--driver", "comedi", "--driver", "simulated"}), 2);
  EXPECT_EQ(err.str().rfind("Kivmar_ADC: --driver given more than once\n", 0), 0u) << err.str();
  // Each option is valid alone; it is the comedi library together with a simulation file that is
  // refused.
  EXPECT_EQ(Apply({"--driver", "comedi", "--simulation", "/tmp/s.ini"}), 2);
  EXPECT_EQ(out.str(), "");
}

TEST_F(CommandLineApplyTest, DriverOptionsInstallTheirLibraryAndGoOn) {
  EXPECT_EQ(Apply({"--driver", "comedi"}), -1);
  EXPECT_EQ(DriverCaptionNote(), "");
  // The file does not exist, yet the result is still -1: a bad path does not end the program at
  // this step.
  EXPECT_EQ(Apply({"--simulation", "/nonexistent/s.ini"}), -1);
  EXPECT_EQ(DriverCaptionNote(), " [симуляция]");
  EXPECT_EQ(Apply({}), -1);
  EXPECT_EQ(out.str() + err.str(), "");
}

TEST_F(CommandLineApplyTest, NoOptionsStillChooseTheSimulatedLibrary) {
  // Shows that SetUp left no library installed, so the name found after Apply can only come from
  // that call.
  ASSERT_EQ(CurrentDriverIdentity(0).Library, "") << "nothing chosen before the options are applied";
  EXPECT_EQ(Apply({}), -1);
  EXPECT_EQ(CurrentDriverIdentity(0).Library, "simulated");
  // Starts at a value that is no count, so a driver call that leaves it untouched fails the test.
  int16_t count = -1;
  EXPECT_EQ(DriverProc<FnDeviceGetNumOfList>(ORDINAL_DEVICE_GET_NUM_OF_LIST)(&count), 0);
  EXPECT_EQ(count, 1) << "the default scenario's one board";
}

// The window takes a settings file of its own (the simulated fixture's example); the journal,
// which reads no settings, refuses one, and the batch-only options stay the batch's.
TEST(CommandLineTest, TheWindowTakesASettingsFileTheJournalDoesNot) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
    std::string error;
  };
  // The file name is expected even where the combination is refused, so the conflict between
  // options does not wipe what was read. In the last row --settings itself is accepted, and it is
  // --out without --batch that causes the refusal.
  const Case cases[] = {
      {{"--driver", "simulated", "--settings", "/usr/share/kivmar/x.ini"}, "/usr/share/kivmar/x.ini", ""},
      {{"--settings=x.ini"}, "x.ini", ""},
      {{"--batch", "--settings", "x.ini"}, "x.ini", ""},
      {{"--journal", "--settings", "x.ini"}, "x.ini", "--settings cannot be used with --journal"},
      {{"--settings", "x.ini", "--out", "/tmp"}, "x.ini", "--board, --out and --self-test need --batch"},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.SettingsFile, c.file) << c.args[0];
    EXPECT_EQ(line.Error, c.error) << c.args[0];
  }
}

}  // namespace
