// The comedi board's logic against the fake comedilib: device list, handles, what a board must
// have, range matching by volts, the scan's instruction list, saturation, failures of each call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include "comedi_fixture.h"
#include "platform/driver/adsapi.h"
#include "platform/driver/driver_status.h"

namespace {

// Takes the list and then the count from one board, for tests that expect both calls to succeed.
// The list is trimmed to the number the board returned. That number starts at -1, so a call that
// left it unwritten would make resize throw instead of passing for an empty list.
std::vector<DEVLIST> List(ComediBoard& board, int16_t* count) {
  std::vector<DEVLIST> list(255);
  int16_t returned = -1;
  EXPECT_EQ(board.DeviceGetList(list.data(), 255, &returned), 0);
  EXPECT_EQ(board.DeviceGetNumOfList(count), 0);
  list.resize(static_cast<size_t>(returned));
  return list;
}

// Devices 0 and 3 exist here and the numbers between them do not, so an entry's place in the list
// differs from its device number: entry 1 is device 3.
TEST_F(ComediBoardTest, ListsTheDeviceFilesThatOpenByTheirNumberAndBoardName) {
  fake.Devices[3] = FakeComediDevice{};
  fake.Devices[3]->BoardName = "pci1711";
  Make();
  int16_t count = -1;
  std::vector<DEVLIST> list = List(*board, &count);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(list[0].dwDeviceNum, 0u);
  EXPECT_STREQ(list[0].szDeviceName, "pci1713 (/dev/comedi0)");
  EXPECT_EQ(list[1].dwDeviceNum, 3u);
  EXPECT_STREQ(list[1].szDeviceName, "pci1711 (/dev/comedi3)");
  // List makes two requests, yet the opens add up to 16 and not 32: one pass over the device files
  // serves both the list and the count.
  EXPECT_EQ(fake.Calls["comedi_open"], 16) << "every device file from 0 to 15 is tried";
}

// The first request fixes what the board reports. Device 5 appears after it and stays out of both
// answers, so a caller that asks for the list and the count at different times gets matching
// numbers.
TEST_F(ComediBoardTest, ListAndCountStayTheSameWhenADeviceAppearsLater) {
  Make();
  int16_t count = -1;
  ASSERT_EQ(List(*board, &count).size(), 1u);
  fake.Devices[5] = FakeComediDevice{};
  EXPECT_EQ(List(*board, &count).size(), 1u);
  EXPECT_EQ(count, 1);
}

// The same agreement in the other order of calls: the count has to run the discovery itself,
// finding devices 0 and 7, and the list then repeats that result.
TEST_F(ComediBoardTest, CountAskedFirstAgreesWithTheListAfterIt) {
  fake.Devices[7] = FakeComediDevice{};
  Make();
  int16_t count = -1;
  ASSERT_EQ(board->DeviceGetNumOfList(&count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(List(*board, &count).size(), 2u);
}

TEST_F(ComediBoardTest, LongBoardNameIsCutSoTheDeviceFileStaysInTheName) {
  fake.Devices[0]->BoardName = std::string(60, 'x');
  Make();
  int16_t count = 0;
  std::vector<DEVLIST> list = List(*board, &count);
  ASSERT_EQ(list.size(), 1u);
  // The cut falls on the board name alone: 34 characters of it plus the 15 of " (/dev/comedi0)"
  // make 49, or 50 bytes with the terminator.
  EXPECT_EQ(std::string(list[0].szDeviceName), std::string(34, 'x') + " (/dev/comedi0)");
}

// When a refusal is all that discovery met, the list call fails with the error number itself
// (EACCES is 13 on Linux) and not with an empty list. The count gives the same status.
TEST_F(ComediBoardTest, RefusedDeviceWithNothingElseFailsTheListWithTheReason) {
  fake.Devices[0]->OpenError = EACCES;
  Make();
  std::vector<DEVLIST> list(255);
  int16_t returned = 0;
  const int32_t status = board->DeviceGetList(list.data(), 255, &returned);
  EXPECT_EQ(status, 13);
  EXPECT_EQ(Text(status), "Нет доступа к /dev/comedi0 (EACCES): нужна группа iocard");
  int16_t count = 0;
  EXPECT_EQ(board->DeviceGetNumOfList(&count), 13);
}

// A refusal fails the list only when no device opened. Here device 1 did, so both calls return 0
// and device 0 is simply left out.
TEST_F(ComediBoardTest, RefusedDeviceBesideAGoodOneLeavesTheGoodOneListed) {
  fake.Devices[0]->OpenError = EACCES;
  fake.Devices[1] = FakeComediDevice{};
  Make();
  int16_t count = 0;
  std::vector<DEVLIST> list = List(*board, &count);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].dwDeviceNum, 1u);
}

// A device node with no device behind it (a driver loaded for a board that is not there, or a
// node left by a board taken out) opens with ENXIO: that is no board, never a refusal.
TEST_F(ComediBoardTest, DeviceFileWithNoDeviceBehindItReadsAsNoBoard) {
  struct Case {
    const char* Name;
    bool GoodBeside;
  };
  for (const Case& c : {Case{"alone", false}, Case{"beside a good board", true}}) {
    // Each pass starts from an empty set of devices and makes the board again, because a board
    // keeps the result of its first discovery.
    fake.Devices = {};
    fake.Devices[0] = FakeComediDevice{};
    fake.Devices[0]->OpenError = ENXIO;
    if (c.GoodBeside) fake.Devices[2] = FakeComediDevice{};
    Make();
    int16_t count = -1;
    const std::vector<DEVLIST> list = List(*board, &count);
    // Alone, the dead node gives a successful list of no entries, where EACCES in the same place
    // makes the list call fail with 13.
    ASSERT_EQ(list.size(), c.GoodBeside ? 1u : 0u) << c.Name;
    EXPECT_EQ(count, c.GoodBeside ? 1 : 0) << c.Name;
    if (c.GoodBeside) {
      EXPECT_EQ(list[0].dwDeviceNum, 2u) << c.Name;
    }
    EXPECT_TRUE(board->Identity(0).DeviceName.empty()) << c.Name;
  }
}

// The fixture's Open leaves its result in the shared member handle, and Close and Features act on
// that member. The test therefore saves both values and puts back the one it means to use before
// each call.
TEST_F(ComediBoardTest, HandleOfAClosedDeviceNeverReachesAnother) {
  fake.Devices[3] = FakeComediDevice{};
  Make();
  ASSERT_EQ(Open(0), 0);
  const int32_t first = handle;
  ASSERT_EQ(Open(3), 0);
  const int32_t second = handle;
  EXPECT_NE(first, second);
  handle = first;
  ASSERT_EQ(Close(), 0);
  EXPECT_EQ(Features(), DRIVER_INVALID_HANDLE) << "a closed device's handle names nothing";
  EXPECT_EQ(Close(), DRIVER_INVALID_HANDLE);
  handle = second;
  EXPECT_EQ(Features(), 0);
  // The second device is still open during these calls, so a lookup that fell back to some open
  // device would return 0 here.
  for (int32_t stray : {-1, 0, 0x1FF, 0x210, 5001}) {
    handle = stray;
    EXPECT_EQ(Features(), DRIVER_INVALID_HANDLE) << stray;
  }
  handle = second;
  EXPECT_EQ(Close(), 0);
}

// A second open of the same number succeeds without holding the device twice: the fake counts one
// open device, and a single close afterwards returns 0.
TEST_F(ComediBoardTest, OpeningAnOpenDeviceGivesItsHandleAgain) {
  Make();
  ASSERT_EQ(Open(0), 0);
  const int32_t first = handle;
  ASSERT_EQ(Open(0), 0);
  EXPECT_EQ(handle, first);
  EXPECT_EQ(fake.OpenDevices, 1);
  EXPECT_EQ(Close(), 0);
}

TEST_F(ComediBoardTest, OpenFailuresCarryTheErrorNumber) {
  // Device 1 is left out of the fake and so fails with ENOENT, while device 2 exists but answers
  // ENODEV. Both become status 4122, so the text has to come from the latest failure and not from
  // the status alone.
  fake.Devices[2] = FakeComediDevice{};
  fake.Devices[2]->OpenError = ENODEV;
  Make();
  EXPECT_EQ(Open(1), 4122) << "no device file (ENOENT): a board missing from its slot";
  EXPECT_EQ(Text(4122), "Нет файла /dev/comedi1 (ENOENT): плата извлечена?");
  EXPECT_EQ(Open(2), 4122) << "no such device (ENODEV): a board missing from its slot too";
  EXPECT_EQ(Text(4122), "Плата /dev/comedi2 не отвечает (ENODEV): извлечена?") << "the latest cause";
  // 16 is the first number past /dev/comedi15. It gets a status of its own, not the 4122 of a
  // board missing from its slot.
  EXPECT_EQ(Open(16), DRIVER_NO_SUCH_DEVICE);
  EXPECT_EQ(board->DeviceOpen(0, nullptr), DRIVER_INVALID_ARGUMENT);
}

// One device and the status its check must give. Status 0 means the device has all that is needed,
// and then the text is not compared. The name becomes part of the test's name, so it holds only
// letters, digits and underscores.
struct LackCase {
  const char* name;
  bool has_analog_input;
  int channels;
  lsampl_t maxdata;
  int32_t status;
  const char* text;
};

class ComediFeaturesTest : public ComediBoardTest, public ::testing::WithParamInterface<LackCase> {};

// Opening succeeds even for a device that cannot serve; the lack comes out at the features call
// and again at configuration. With 16 channels, for example, Open gives 0 and then Features and
// Config(0) both give 5102.
TEST_P(ComediFeaturesTest, FeaturesSayWhatTheDeviceLacks) {
  const LackCase& c = GetParam();
  fake.Devices[0]->HasAnalogInput = c.has_analog_input;
  fake.Devices[0]->Channels = c.channels;
  fake.Devices[0]->Maxdata = c.maxdata;
  Make();
  ASSERT_EQ(Open(0), 0);
  const int32_t status = Features();
  EXPECT_EQ(status, c.status);
  if (c.status != 0) {
    EXPECT_EQ(Text(status), c.text);
    EXPECT_EQ(Config(0), c.status) << "a configuration checks the same";
  }
  EXPECT_EQ(Close(), 0);
}

// The channel count is a minimum, so 64 channels pass as well as 32. Finer codes do not pass: a
// maxdata of 65535 is refused with 5103.
INSTANTIATE_TEST_SUITE_P(Boards, ComediFeaturesTest,
                         ::testing::Values(LackCase{"pci1713", true, 32, 4095, 0, ""},
                                           LackCase{"more_channels", true, 64, 4095, 0, ""},
                                           LackCase{"no_analog_input", false, 32, 4095, 5101,
                                                    "Device has no analog-input subdevice"},
                                           LackCase{"sixteen_channels", true, 16, 4095, 5102,
                                                    "Analog input has 16 channels, 32 needed"},
                                           LackCase{"sixteen_bit", true, 32, 65535, 5103,
                                                    "Analog input codes reach 65535, 12-bit (4095) needed"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each range code and the comedi range index it must select: on the pci1713, whose driver lists
// ±5, ±2.5, ±1.25, ±0.625, ±10, 0-10, 0-5, 0-2.5, 0-1.25; and on a board listing them backwards.
struct RangeCase {
  uint16_t code;
  unsigned pci1713_index;
  unsigned reversed_index;
};
// The reversed index is 8 minus the driver's index. Code 16 (0-10 V) is entry 5 in the driver's
// order and entry 3 in the reversed one; code 4 (±10 V) sits in the middle and is 4 in both.
const RangeCase RANGE_CASES[] = {{16, 5, 3}, {17, 6, 2}, {18, 7, 1}, {19, 8, 0}, {4, 4, 4},
                                 {0, 0, 8},  {1, 1, 7},  {2, 2, 6},  {3, 3, 5}};

// The range index is looked at after a read, since it is the scan that carries the configured
// range to the device. One Config call with only a code must reach all 32 channels.
TEST_F(ComediBoardTest, EveryRangeCodeSelectsTheBoardsRangeOfItsVolts) {
  Make();
  ASSERT_EQ(Open(0), 0);
  for (const RangeCase& c : RANGE_CASES) {
    ASSERT_EQ(Config(c.code), 0) << c.code;
    ASSERT_EQ(ReadVolts(), 0);
    for (int ch = 0; ch < 32; ++ch) EXPECT_EQ(RangeIndexRead(ch), c.pci1713_index) << "code " << c.code;
  }
  EXPECT_EQ(Close(), 0);
}

// An index fixed per code would pass the test before this one and fail here: code 16 would still
// pick entry 5, which in the reversed list is ±0.625 V.
TEST_F(ComediBoardTest, RangesInAnotherOrderAreMatchedByVoltsNotByPlace) {
  std::vector<comedi_range> reversed = Pci1713ComediRanges();
  std::reverse(reversed.begin(), reversed.end());
  fake.Devices[0]->Ranges = reversed;
  Make();
  ASSERT_EQ(Open(0), 0);
  for (const RangeCase& c : RANGE_CASES) {
    ASSERT_EQ(Config(c.code), 0) << c.code;
    ASSERT_EQ(ReadVolts(), 0);
    for (int ch = 0; ch < 32; ++ch) EXPECT_EQ(RangeIndexRead(ch), c.reversed_index) << "code " << c.code;
  }
  EXPECT_EQ(Close(), 0);
}

TEST_F(ComediBoardTest, EachChannelTakesItsOwnRange) {
  Make();
  ASSERT_EQ(Open(0), 0);
  // The nine codes repeat along the 32 channels, so neighbours differ and a range put on the wrong
  // channel shows. Channel 31 gets entry 31 % 9 = 4, which is code 4.
  for (int ch = 0; ch < 32; ++ch) gains[ch] = RANGE_CASES[ch % 9].code;
  ASSERT_EQ(ConfigGains(), 0);
  ASSERT_EQ(ReadVolts(), 0);
  for (int ch = 0; ch < 32; ++ch) EXPECT_EQ(RangeIndexRead(ch), RANGE_CASES[ch % 9].pci1713_index) << ch;
  EXPECT_EQ(Close(), 0);
}

TEST_F(ComediBoardTest, ACodeTheBoardLacksFailsWithItsTextAndChangesNoChannel) {
  std::vector<comedi_range> ranges = Pci1713ComediRanges();
  ranges.pop_back();  // no 0-1.25 V
  fake.Devices[0]->Ranges = ranges;
  Make();
  ASSERT_EQ(Open(0), 0);
  ASSERT_EQ(Config(4), 0);
  // Channels 0 to 6 ask for a range the board has, and channel 7 for the one removed. Finding them
  // all still at ±10 V below proves that every code is matched before any channel is changed.
  gains.fill(16);
  gains[7] = 19;
  const int32_t status = ConfigGains();
  EXPECT_EQ(status, DRIVER_INVALID_RANGE);
  EXPECT_EQ(Text(status), "Board has no 0 to 1.25 V input range (code 19)");
  ASSERT_EQ(ReadVolts(), 0);
  for (int ch = 0; ch < 32; ++ch) EXPECT_EQ(RangeIndexRead(ch), 4u) << "still ±10 V on channel " << ch;
  // Code 7 stands for no range at all, while 19 is a known range this board lacks. The status is
  // the same, so only the text tells the two apart.
  EXPECT_EQ(Config(7), DRIVER_INVALID_RANGE);
  EXPECT_EQ(Text(DRIVER_INVALID_RANGE), "Unknown input range code 7");
  EXPECT_EQ(Close(), 0);
}

TEST_F(ComediBoardTest, OneScanIsOneInstructionListOfGroundReferencedReads) {
  // A subdevice other than 0 shows that the number found on the device is what goes into each
  // instruction.
  fake.Devices[0]->AnalogInputSubdevice = 2;
  Make();
  ASSERT_EQ(Open(0), 0);
  ASSERT_EQ(Features(), 0);
  ASSERT_EQ(Config(0), 0);
  // Open, Features and Config make library calls of their own. Clearing the counts here leaves
  // only those of the scan: one list and 32 conversions to volts, 33 in all.
  fake.Calls.clear();
  ASSERT_EQ(ReadVolts(), 0);
  EXPECT_EQ(fake.Calls["comedi_do_insnlist"], 1);
  EXPECT_EQ(fake.Calls["comedi_to_phys"], 32);
  EXPECT_EQ(fake.TotalCalls(), 33) << "nothing else is asked during a scan";
  ASSERT_EQ(fake.LastList.size(), 32u);
  for (int ch = 0; ch < 32; ++ch) {
    const comedi_insn& insn = fake.LastList[static_cast<size_t>(ch)];
    EXPECT_EQ(insn.insn, static_cast<unsigned>(INSN_READ));
    EXPECT_EQ(insn.n, 1u);
    EXPECT_EQ(insn.subdev, 2u);
    EXPECT_EQ(CR_CHAN(insn.chanspec), static_cast<unsigned>(ch));
    EXPECT_EQ(CR_AREF(insn.chanspec), static_cast<unsigned>(AREF_GROUND));
  }
  fake.Calls.clear();
  ASSERT_EQ(ReadCodes(), 0);
  EXPECT_EQ(fake.TotalCalls(), 1) << "a code read is the list alone";
  EXPECT_EQ(Close(), 0);
}

// The library can be set to turn codes 0 and maxdata into NaN. Here they must read as the ends of
// the range, so a saturated input still gives a usable number.
TEST_F(ComediBoardTest, SaturatedCodesReadAsTheRangesEndsNeverNaN) {
  fake.Devices[0]->Samples[0] = 0;
  fake.Devices[0]->Samples[1] = 4095;
  fake.Devices[0]->Samples[2] = 2048;
  Make();
  ASSERT_EQ(Open(0), 0);
  struct {
    uint16_t code;
    float low, high;
  } cases[] = {{0, -5.0f, 5.0f}, {16, 0.0f, 10.0f}, {3, -0.625f, 0.625f}};
  for (const auto& c : cases) {
    ASSERT_EQ(Config(c.code), 0);
    ASSERT_EQ(ReadVolts(), 0);
    EXPECT_FALSE(std::isnan(volts[0]));
    EXPECT_FLOAT_EQ(volts[0], c.low) << c.code;
    EXPECT_FLOAT_EQ(volts[1], c.high) << c.code;
  }
  ASSERT_EQ(Config(0), 0);
  ASSERT_EQ(ReadVolts(), 0);
  // The 4095 steps have their middle at 2047.5, so no code is exactly 0 V in a bipolar range; 2048
  // lies half a step above it.
  EXPECT_NEAR(volts[2], 0.0012210, 1e-6) << "-5 + 2048 x 10 / 4095";
  ASSERT_EQ(ReadCodes(), 0);
  EXPECT_EQ(codes[0], 0);
  EXPECT_EQ(codes[1], 4095);
  EXPECT_EQ(codes[2], 2048);
  EXPECT_EQ(Close(), 0);
}

// There is no default range: the read is refused before any instruction list is sent, hence the
// count of 0.
TEST_F(ComediBoardTest, ReadingBeforeAnyConfigurationFails) {
  Make();
  ASSERT_EQ(Open(0), 0);
  EXPECT_EQ(ReadVolts(), 5104);
  EXPECT_EQ(Text(5104), "Channels read before their input ranges were set");
  EXPECT_EQ(fake.Calls["comedi_do_insnlist"], 0);
  EXPECT_EQ(Close(), 0);
}

// The kernel fails a list whole, though the reads before the failing instruction have written
// their samples: nothing of such a scan reaches the caller.
TEST_F(ComediBoardTest, ScanWhoseListFailsPartWayGivesNothingOfIt) {
  for (int ch = 0; ch < 32; ++ch) fake.Devices[0]->Samples[ch] = 4095;
  Make();
  ASSERT_EQ(Open(0), 0);
  ASSERT_EQ(Config(0), 0);
  // Instructions 0 to 9 have delivered their samples when number 10 fails. Every sample is 4095,
  // so a leaked one would read 5 V or 4095 and not the fill values set below.
  fake.FailingInsn = 10;
  fake.FailError = ETIMEDOUT;
  volts.fill(-99.0f);
  codes.fill(7);
  EXPECT_EQ(ReadVolts(), ETIMEDOUT);
  EXPECT_EQ(ReadCodes(), ETIMEDOUT);
  // One channel from each side of the failure: 0 and 9 were read before it, 10 is the failing one
  // and 31 comes after.
  for (int ch : {0, 9, 10, 31}) {
    EXPECT_EQ(volts[ch], -99.0f) << ch;
    EXPECT_EQ(codes[ch], 7) << ch;
  }
  EXPECT_EQ(Text(ETIMEDOUT), "Плата /dev/comedi0 не ответила вовремя (ETIMEDOUT)");
  // The failed scan leaves the configuration in place: the next read works without another Config.
  fake.FailingInsn.reset();
  EXPECT_EQ(ReadVolts(), 0);
  EXPECT_EQ(volts[31], 5.0f);
  EXPECT_EQ(Close(), 0);
}

// A failing call of each kind; its error number is the status, read before any other call could
// change it (the fake sets another number at every call).
enum class Step { Open, Features, Config, Volts, Codes, Close };
// A library call paired with the board operation that makes it. The step also decides how much has
// to be set up before the failure is switched on.
struct CallFailure {
  const char* call;
  Step step;
};

class ComediCallFailureTest : public ComediBoardTest, public ::testing::WithParamInterface<CallFailure> {};

TEST_P(ComediCallFailureTest, StatusIsTheErrorNumberTakenAtOnce) {
  const CallFailure& c = GetParam();
  Make();
  // The fake now leaves 99 in errno after its calls, so a status picked up after some further call
  // would come out as 99 and not 77.
  fake.ErrnoAfterAnyCall = 99;
  if (c.step != Step::Open) {
    ASSERT_EQ(Open(0), 0);
  }
  // Without a configuration a read stops with 5104 and would not get as far as the failing call.
  if (c.step == Step::Volts || c.step == Step::Codes) {
    ASSERT_EQ(Config(0), 0);
  }
  // The failure is switched on only after the setup, which uses some of the same calls and has to
  // succeed.
  fake.FailingCall = c.call;
  fake.FailError = 77;
  int32_t status = 0;
  switch (c.step) {
    case Step::Open:
      status = Open(0);
      break;
    case Step::Features:
      status = Features();
      break;
    case Step::Config:
      status = Config(0);
      break;
    case Step::Volts:
      status = ReadVolts();
      break;
    case Step::Codes:
      status = ReadCodes();
      break;
    case Step::Close:
      status = Close();
      break;
  }
  EXPECT_EQ(status, 77);
  EXPECT_EQ(Text(status), "Ошибка платы /dev/comedi0 (EBADFD, 77)");
  fake.FailingCall.clear();
  // A failed close still ends the handle, so there is nothing left to close. After a failed open
  // there is no handle either; the other steps leave the device open and it is closed here.
  if (c.step == Step::Close) {
    EXPECT_EQ(fake.OpenDevices, 0) << "the library released the device all the same";
    EXPECT_EQ(Features(), DRIVER_INVALID_HANDLE);
  } else if (c.step != Step::Open) {
    EXPECT_EQ(Close(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(EachCall, ComediCallFailureTest,
                         ::testing::Values(CallFailure{"comedi_open", Step::Open},
                                           CallFailure{"comedi_get_n_channels", Step::Features},
                                           CallFailure{"comedi_get_maxdata", Step::Features},
                                           CallFailure{"comedi_get_n_ranges", Step::Config},
                                           CallFailure{"comedi_get_range", Step::Config},
                                           CallFailure{"comedi_do_insnlist", Step::Volts},
                                           CallFailure{"comedi_do_insnlist", Step::Codes},
                                           CallFailure{"comedi_close", Step::Close}),
                         [](const auto& info) {
                           // comedi_do_insnlist is listed twice, for volts and for codes. The
                           // index keeps the test names unique, as GoogleTest requires.
                           return std::string(info.param.call) + "_" + std::to_string(info.index);
                         });

// With errno at 0, passing the error number on would report status 0, which means success. EIO
// takes its place.
TEST_F(ComediBoardTest, FailureWithoutAnErrorNumberIsNeverSuccess) {
  Make();
  ASSERT_EQ(Open(0), 0);
  ASSERT_EQ(Config(0), 0);
  fake.FailingCall = "comedi_do_insnlist";
  fake.FailError = 0;
  EXPECT_EQ(ReadVolts(), EIO);
  fake.FailingCall.clear();
  EXPECT_EQ(Close(), 0);
}

TEST_F(ComediBoardTest, BoardSetsSaturatedCodesToReadAsNumbers) {
  Make();
  EXPECT_EQ(fake.Oor, COMEDI_OOR_NUMBER);
}

// No Close is called: destroying the board has to release both devices.
TEST_F(ComediBoardTest, DevicesLeftOpenAreClosedWithTheBoard) {
  fake.Devices[1] = FakeComediDevice{};
  Make();
  ASSERT_EQ(Open(0), 0);
  ASSERT_EQ(Open(1), 0);
  EXPECT_EQ(fake.OpenDevices, 2);
  board.reset();
  EXPECT_EQ(fake.OpenDevices, 0);
}

TEST_F(ComediBoardTest, NamesItsLibraryAndEachDevicesFileAndIsNoSimulation) {
  Make();
  struct Case {
    uint32_t Number;
    const char* File;
  };
  // 15 is the last number with a device file. 16 and the largest unsigned value must give an empty
  // file name and not wrap round to a real one, while the library name stays the same.
  for (const Case& c :
       {Case{0, "/dev/comedi0"}, Case{15, "/dev/comedi15"}, Case{16, ""}, Case{0xFFFFFFFF, ""}}) {
    const DriverIdentity identity = board->Identity(c.Number);
    EXPECT_EQ(identity.Library, "comedi") << c.Number;
    EXPECT_FALSE(identity.Simulated) << c.Number;
    EXPECT_EQ(identity.DeviceFile, c.File) << c.Number;
  }
  EXPECT_NE(board->Description().find("comedi"), std::string::npos);
}

// Each of four boards is named by its own number, whichever the device list found last.
TEST_F(ComediBoardTest, EachDeviceNumberNamesItsOwnBoardAndFile) {
  for (int n = 1; n < 4; ++n) fake.Devices[static_cast<size_t>(n)] = FakeComediDevice{};
  // A different name on device 2 exposes mixed-up names, and the last device found is number 3, so
  // an answer taken from the last one would be wrong for 0 to 2.
  fake.Devices[2]->BoardName = "pci1713a";
  Make();
  int16_t count = 0;
  ASSERT_EQ(List(*board, &count).size(), 4u);
  const char* const names[] = {"pci1713 (/dev/comedi0)", "pci1713 (/dev/comedi1)", "pci1713a (/dev/comedi2)",
                               "pci1713 (/dev/comedi3)"};
  for (uint32_t n = 0; n < 4; ++n) {
    const DriverIdentity identity = board->Identity(n);
    EXPECT_EQ(identity.DeviceName, names[n]) << n;
    EXPECT_EQ(identity.DeviceFile, "/dev/comedi" + std::to_string(n)) << n;
  }
  EXPECT_EQ(board->Identity(4).DeviceName, "") << "no board at that number";
}

}  // namespace
