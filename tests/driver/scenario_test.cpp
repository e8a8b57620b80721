// Scenario text and files: every key, defaults, and files that fail with their line named.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/driver/driver_choice.h"
#include "platform/driver/driver_status.h"
#include "sim_fixture.h"

namespace {

// Covers the simulation scenario from its text to its effect on driver calls. The first tests hand
// text straight to ParseSimScenario and compare the filled structure, or the complete error text,
// with what is expected. The later ones write real files, name them in KIVMAR_SIMULATION, choose
// the backend as the program does and look at the result through the list, count and open calls.
// The rule running through both halves is that a faulty scenario is refused as a whole with its
// place named, and no default quietly stands in for it.
TEST(SimScenarioParse, ReadsEveryKeyWithAnyCaseAndComments) {
  std::string volts;
  // Channel ch gets ch * 0.25 - 1.0, so channel 0 is -1.0 and channel 31 is 6.75. Quarter steps
  // survive the six decimals of to_string exactly.
  for (int ch = 0; ch < 32; ++ch) volts += (ch ? ", " : "") + std::to_string(ch * 0.25 - 1.0);
  const std::string text =
      "; a full scenario\r\n"
      "[DRIVER]\r\n"
      "liststatus=3 ; list fails\r\n"
      "CountStatus = -4\r\n"
      "Count=7\r\n"
      "\r\n"
      "[device0]\r\n"
      "NUMBER=12\r\n"
      "Name=PCI-1713U BoardID=12 I/O=0xd000H\r\n"
      "OpenStatus=4122\r\n"
      "FeaturesStatus=5\r\n"
      "ConfigStatus=6\r\n"
      "VoltageStatus=7\r\n"
      "BinaryStatus=8\r\n"
      "CloseStatus=9\r\n"
      "openFailsFromCall=2\r\n"
      "FeaturesFailsFromCall=3\r\n"
      "ConfigFailsFromCall=4\r\n"
      "VoltageFailsFromCall=101\r\n"
      "BinaryFailsFromCall=6\r\n"
      "CLOSEFAILSFROMCALL=7\r\n"
      "Volts=" +
      volts +
      "\r\n"
      "Noise=1e-3\r\n"
      "Seed=18446744073709551615\r\n"
      "ScanMicroseconds=250\r\n"
      "[Device1]\r\n";
  SimScenario s;
  std::string error;
  ASSERT_TRUE(ParseSimScenario(text, "full.ini", s, error)) << error;
  // The key was written in lower case and followed by a comment on the same line; neither may
  // affect the value 3.
  EXPECT_EQ(s.ListStatus, 3);
  EXPECT_EQ(s.CountStatus, -4);
  EXPECT_EQ(s.Count, 7);
  ASSERT_EQ(s.Devices.size(), 2u);
  const SimDevice& d = s.Devices[0];
  EXPECT_EQ(d.Number, 12u);
  // The value itself contains an equals sign, so the line has to be split at the first one and the
  // rest kept, spaces included.
  EXPECT_EQ(d.Name, "PCI-1713U BoardID=12 I/O=0xd000H");
  EXPECT_EQ(d.OpenStatus, 4122);
  EXPECT_EQ(d.FeaturesStatus, 5);
  EXPECT_EQ(d.ConfigStatus, 6);
  EXPECT_EQ(d.VoltageStatus, 7);
  EXPECT_EQ(d.BinaryStatus, 8);
  EXPECT_EQ(d.CloseStatus, 9);
  EXPECT_EQ(d.OpenFailsFromCall, 2);
  EXPECT_EQ(d.FeaturesFailsFromCall, 3);
  EXPECT_EQ(d.ConfigFailsFromCall, 4);
  EXPECT_EQ(d.VoltageFailsFromCall, 101);
  EXPECT_EQ(d.BinaryFailsFromCall, 6);
  EXPECT_EQ(d.CloseFailsFromCall, 7);
  EXPECT_DOUBLE_EQ(d.Volts[0], -1.0);
  EXPECT_DOUBLE_EQ(d.Volts[31], 6.75);
  EXPECT_DOUBLE_EQ(d.Noise, 0.001);
  // The largest 64-bit value, which a parser going through a signed type or a double would not
  // bring back intact.
  EXPECT_EQ(d.Seed, UINT64_MAX);
  EXPECT_EQ(d.ScanMicroseconds, 250);
  // Device1 has every default.
  const SimDevice& e = s.Devices[1];
  EXPECT_EQ(e.Number, 1u);
  EXPECT_EQ(e.Name, "PCI-1713 BoardID=1");
  // The default voltages are not the same on all channels: 0.75 here on channel 4, and 4.8 on
  // channel 31 in the next test.
  EXPECT_DOUBLE_EQ(e.Volts[4], 0.75);
  EXPECT_DOUBLE_EQ(e.Noise, 0.0005);
  EXPECT_EQ(e.Seed, 1u);
  EXPECT_EQ(e.ScanMicroseconds, 0);
  EXPECT_EQ(e.OpenFailsFromCall, 1) << "a status alone fails every call";
  EXPECT_EQ(e.CloseFailsFromCall, 1);
}

TEST(SimScenarioParse, EmptyValuesKeepTheDefaultsAndTheNameFollowsTheNumber) {
  SimScenario s;
  std::string error;
  ASSERT_TRUE(
      ParseSimScenario("[Driver]\nCount=\n[Device0]\nNumber=5\nVolts=\nName=\nNoise=\n", "x", s, error))
      << error;
  // Count stays without a value, which is different from zero: the driver then reports the number
  // of devices.
  EXPECT_FALSE(s.Count.has_value());
  ASSERT_EQ(s.Devices.size(), 1u);
  EXPECT_EQ(s.Devices[0].Number, 5u);
  // The empty Name= line does not blank the name. The default is built from the final number, 5,
  // and not from the section's index, 0.
  EXPECT_EQ(s.Devices[0].Name, "PCI-1713 BoardID=5");
  EXPECT_DOUBLE_EQ(s.Devices[0].Volts[31], 4.8);
}

TEST(SimScenarioParse, NoDeviceSectionMeansNoDevicesAndSectionsMayComeInAnyOrder) {
  SimScenario s;
  std::string error;
  ASSERT_TRUE(ParseSimScenario("[Driver]\nListStatus=0\n", "x", s, error)) << error;
  EXPECT_TRUE(s.Devices.empty());
  // The same structure is parsed into again and again, so a successful parse has to replace the
  // old contents, not add to them.
  ASSERT_TRUE(ParseSimScenario("", "x", s, error)) << error;
  EXPECT_TRUE(s.Devices.empty());
  ASSERT_TRUE(ParseSimScenario("[Device1]\nName=B\n[Device0]\nName=A\n", "x", s, error)) << error;
  ASSERT_EQ(s.Devices.size(), 2u);
  // The number in the section name decides the position, so Device0 comes first although it stands
  // second in the text.
  EXPECT_EQ(s.Devices[0].Name, "A");
  EXPECT_EQ(s.Devices[1].Name, "B");
}

// One refused text. Name becomes part of the test name and so must be unique and made of letters
// and digits.
struct BadCase {
  const char* Name;
  const char* Text;
  const char* Expected;  // the whole error text
};

// Line numbers count from 1 and include blank lines. Known keys are reported in their standard
// spelling, unknown ones in lower case. A start call without its status can be judged only when
// the section is complete, so that error names the section's own line, 3, not the key's line, 4.
// Several rows sit just past a limit: 60000001 microseconds against 60000000, and a name of 50
// bytes against 49. Count=40000 would fit 32 bits but not a signed 16-bit count, which ends at
// 32767.
const BadCase kBad[] = {
    {"NotANumber", "[Device0]\nNoise=0.0005\nSeed=abc\n",
     "Simulation file bad.ini, line 3: Seed: not a valid number"},
    {"TrailingJunk", "[Driver]\nListStatus=12x\n",
     "Simulation file bad.ini, line 2: ListStatus: not a valid number"},
    {"StatusTooBig", "[Device0]\nOpenStatus=4294967296\n",
     "Simulation file bad.ini, line 2: OpenStatus: not a valid number"},
    {"CountBeyond16Bits", "[Driver]\nCount=40000\n",
     "Simulation file bad.ini, line 2: Count: not a valid number"},
    {"NegativeNoise", "[Device0]\nNoise=-0.1\n",
     "Simulation file bad.ini, line 2: Noise: not a valid number"},
    {"NegativeNumber", "[Device0]\nNumber=-1\n",
     "Simulation file bad.ini, line 2: Number: not a valid number"},
    {"NegativeTime", "[Device0]\nScanMicroseconds=-5\n",
     "Simulation file bad.ini, line 2: ScanMicroseconds: not a valid number"},
    {"TimeOverAMinute", "[Device0]\nSeed=3\n\nScanMicroseconds=60000001\n",
     "Simulation file bad.ini, line 4: ScanMicroseconds above 60000000"},
    {"TimeHuge", "[Device0]\nScanMicroseconds=9223372036854775807\n",
     "Simulation file bad.ini, line 2: ScanMicroseconds above 60000000"},
    {"VoltsTooFew", "[Device0]\n\nVolts=1,2,3\n", "Simulation file bad.ini, line 3: Volts needs 32 values"},
    {"VoltsTooMany", "[Device0]\nVolts=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n",
     "Simulation file bad.ini, line 2: Volts needs 32 values"},
    {"VoltsEmptyItem", "[Device0]\nVolts=0,0,,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n",
     "Simulation file bad.ini, line 2: Volts: not a number"},
    {"VoltsNotFinite", "[Device0]\nVolts=inf,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n",
     "Simulation file bad.ini, line 2: Volts: not a number"},
    {"UnknownKey", "[Device0]\nVolt=1\n", "Simulation file bad.ini, line 2: unknown key volt"},
    {"UnknownKeyEmpty", "[Driver]\nCounts=\n", "Simulation file bad.ini, line 2: unknown key counts"},
    {"DriverKeyInDevice", "[Device0]\nCount=1\n", "Simulation file bad.ini, line 2: unknown key count"},
    {"UnknownSection", "[Device0]\n[Board1]\n", "Simulation file bad.ini, line 2: unknown section"},
    {"LeadingZeroSection", "[Device01]\n", "Simulation file bad.ini, line 1: unknown section"},
    {"KeyOutsideSections", "Count=1\n", "Simulation file bad.ini, line 1: key outside any section"},
    {"NoEquals", "[Driver]\nListStatus\n", "Simulation file bad.ini, line 2: line without '='"},
    {"OpenBracket", "[Driver\n", "Simulation file bad.ini, line 1: section name without ']'"},
    {"KeyTwice", "[Device0]\nSeed=1\nseed=2\n", "Simulation file bad.ini, line 3: key given twice: seed"},
    {"SectionTwice", "[Device0]\n[DEVICE0]\n",
     "Simulation file bad.ini, line 2: second section of this device"},
    {"GapInDevices", "[Device0]\n[Device2]\n",
     "Simulation file bad.ini, line 2: Device sections not numbered 0, 1, 2..."},
    {"FromCallZero", "[Device0]\nVoltageStatus=5\nVoltageFailsFromCall=0\n",
     "Simulation file bad.ini, line 3: VoltageFailsFromCall: not a valid number"},
    {"FromCallWithoutStatus", "[Device0]\nSeed=2\n[Device1]\nOpenFailsFromCall=2\n",
     "Simulation file bad.ini, line 3: OpenFailsFromCall needs OpenStatus"},
    {"NameTooLong", "[Device0]\nName=PCI-1713 01234567890123456789012345678901234567890\n",
     "Simulation file bad.ini, line 2: Name longer than 49 bytes"},
};

// Empty because the parser needs no board; the class just carries the table row to the test.
class BadScenarioTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadScenarioTest, IsRefusedWithTheFileAndLineNamed) {
  SimScenario s = DefaultSimScenario();
  // Marks the structure with a value that none of the bad texts sets, so a partly applied or reset
  // scenario would be noticed.
  s.ListStatus = 42;
  std::string error;
  EXPECT_FALSE(ParseSimScenario(GetParam().Text, "bad.ini", s, error));
  // Compares the complete text, because it is shown to the user and has to lead to the right line.
  EXPECT_EQ(error, GetParam().Expected);
  EXPECT_EQ(s.ListStatus, 42) << "a refused text leaves the scenario as it was";
}

INSTANTIATE_TEST_SUITE_P(Table, BadScenarioTest, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SimScenarioParse, ErrorTextShortensALongFileNameToFitTheDriverBuffer) {
  SimScenario s;
  std::string error;
  // A name of 104 characters is already longer than the 79 bytes the driver's text buffer can
  // carry besides its terminator.
  std::string name = std::string(100, 'n') + ".ini";
  ASSERT_FALSE(ParseSimScenario("[Device0]\n\n\n\nSeed=x\n", name, s, error));
  EXPECT_LE(error.size(), 79u);
  EXPECT_EQ(error.rfind("Simulation file nnn", 0), 0u) << error;
  // The name gives way and the end of the text survives, because the line and the reason are what
  // the reader needs to mend the file.
  EXPECT_NE(error.find("..., line 5: Seed: not a valid number"), std::string::npos) << error;
}

// A scenario file in a folder of its own, named for the program through KIVMAR_SIMULATION.
class ScenarioFileTest : public SimBoardTest {
 public:
  // Takes the place of the SimBoardTest version without calling it, so the tests here start with
  // no backend and must call Choose before they use the driver.
  void SetUp() override {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The hash of the test name and a random number keep tests that run at the same time, or in
    // several processes, out of each other's folders.
    dir = std::filesystem::temp_directory_path() /
          ("kivmar_sim_" + std::to_string(std::hash<std::string>()(test) % 1000000) + "_" +
           std::to_string(std::random_device()() % 1000000));
    std::filesystem::create_directories(dir);
    SetDriverBackend(nullptr);
  }
  void TearDown() override {
    unsetenv("KIVMAR_SIMULATION");
    SetDriverBackend(nullptr);
    std::filesystem::remove_all(dir);
  }
  std::string Write(const std::string& name, const std::string& text) {
    // Binary mode writes line ends exactly as the test gives them. The temporary stream is closed
    // at the end of the statement, so the file is complete before its path is returned.
    std::filesystem::path p = dir / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  // As the program entry chooses without options: the simulated board of KIVMAR_SIMULATION.
  void Choose() {
    std::string error;
    // Succeeds even when the named file is bad or missing; that error comes from the driver calls.
    // A failed ASSERT in a helper leaves just the helper, not the test that called it.
    ASSERT_TRUE(ChooseDriverBackend("", "", error)) << error;
  }
  int32_t List(DEVLIST* list, int16_t* returned) {
    // Passes room for 255 records, so the array handed in must have at least that many.
    return DriverProc<FnDeviceGetList>(ORDINAL_DEVICE_GET_LIST)(list, 255, returned);
  }
  std::filesystem::path dir;
};

TEST_F(ScenarioFileTest, WithoutTheVariableOneDefaultBoardIsSimulated) {
  // SetUp of this fixture does not clear the variable, so one inherited from the shell has to be
  // removed here.
  unsetenv("KIVMAR_SIMULATION");
  Choose();
  DEVLIST list[255]{};
  int16_t returned = 0, count = 0;
  ASSERT_EQ(List(list, &returned), 0);
  ASSERT_EQ(DriverProc<FnDeviceGetNumOfList>(ORDINAL_DEVICE_GET_NUM_OF_LIST)(&count), 0);
  EXPECT_EQ(returned, 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(list[0].dwDeviceNum, 0u);
  EXPECT_STREQ(list[0].szDeviceName, "PCI-1713 BoardID=0");
}

TEST_F(ScenarioFileTest, TheNamedFileIsTheScenario) {
  // The path returned by Write is a temporary that lives until the end of this statement; setenv
  // makes its own copy.
  setenv("KIVMAR_SIMULATION", Write("two.ini", "[Device0]\nNumber=3\n[Device1]\nName=PCI-1711\n").c_str(), 1);
  Choose();
  DEVLIST list[255]{};
  int16_t returned = 0;
  ASSERT_EQ(List(list, &returned), 0);
  ASSERT_EQ(returned, 2);
  EXPECT_EQ(list[0].dwDeviceNum, 3u);
  EXPECT_STREQ(list[0].szDeviceName, "PCI-1713 BoardID=3");
  // The second section gives no Number and takes it from its section, 1, while the first overrides
  // its 0 with 3.
  EXPECT_EQ(list[1].dwDeviceNum, 1u);
  EXPECT_STREQ(list[1].szDeviceName, "PCI-1711");
}

TEST_F(ScenarioFileTest, BadValueFailsTheListWithFileAndLineInsteadOfTheDefault) {
  // A decimal comma is the mistake tested: reading up to the comma would give 0 and silently
  // switch the noise off.
  setenv("KIVMAR_SIMULATION", Write("broken.ini", "[Driver]\n[Device0]\nNoise=0,5\n").c_str(), 1);
  Choose();
  DEVLIST list[255]{};
  int16_t returned = -1, count = -1;
  EXPECT_EQ(List(list, &returned), DRIVER_SIMULATION_FILE_ERROR);
  EXPECT_EQ(returned, -1);
  EXPECT_EQ(DriverProc<FnDeviceGetNumOfList>(ORDINAL_DEVICE_GET_NUM_OF_LIST)(&count),
            DRIVER_SIMULATION_FILE_ERROR);
  // A refused scenario leaves the board without devices, so number 0, which the default would
  // have, cannot be opened.
  EXPECT_EQ(DriverProc<FnDeviceOpen>(ORDINAL_DEVICE_OPEN)(0, &handle), DRIVER_NO_SUCH_DEVICE);
  EXPECT_EQ(ErrorText(DRIVER_SIMULATION_FILE_ERROR),
            "Simulation file broken.ini, line 3: Noise: not a valid number");
}

TEST_F(ScenarioFileTest, MissingOrUnreadableFileFailsTheListAndIsNamed) {
  // The second path is the folder itself, which exists but cannot be read as a file, so checking
  // for existence would not be enough.
  for (std::string path : {(dir / "absent.ini").string(), dir.string()}) {
    // Drops the backend of the previous pass, so the text checked below cannot be a leftover from
    // the other path.
    SetDriverBackend(nullptr);
    setenv("KIVMAR_SIMULATION", path.c_str(), 1);
    Choose();
    DEVLIST list[255]{};
    int16_t returned = -1;
    EXPECT_EQ(List(list, &returned), DRIVER_SIMULATION_FILE_ERROR) << path;
    // The text carries the last part of the path, not the full path, which might not fit the
    // driver's buffer.
    std::string base = std::filesystem::path(path).filename().string();
    EXPECT_EQ(ErrorText(DRIVER_SIMULATION_FILE_ERROR), "Simulation file " + base + ": cannot be read");
  }
}

TEST_F(ScenarioFileTest, EmptyFileHoldsNoDevices) {
  // An empty file can be read and is a valid scenario, so the calls succeed with zero devices. It
  // is neither an error nor a reason to fall back to the default board.
  setenv("KIVMAR_SIMULATION", Write("empty.ini", "").c_str(), 1);
  Choose();
  DEVLIST list[255]{};
  int16_t returned = -1, count = -1;
  ASSERT_EQ(List(list, &returned), 0);
  ASSERT_EQ(DriverProc<FnDeviceGetNumOfList>(ORDINAL_DEVICE_GET_NUM_OF_LIST)(&count), 0);
  EXPECT_EQ(returned, 0);
  EXPECT_EQ(count, 0);
}

}  // namespace
