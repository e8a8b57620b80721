// Failing operations: the scenario's statuses, handles that are not open, bad arguments,
// and the error texts.
#include <cstring>
#include <functional>
#include <set>

#include "platform/driver/driver_status.h"
#include "sim_fixture.h"

namespace {

// Makes driver operations fail and checks three things: the status that comes back, that the
// caller's buffers stay untouched, and that the board still works. A table pairs an operation with
// the scenario fields that make it fail, and two parameterised tests run over it. The remaining
// tests cover statuses of the whole driver, handles that are not open, malformed arguments and
// error texts. Calls go through DriverProc by ordinal, as a program would make them, while the
// board pointer of the fixture is used to inspect or change the simulated state behind them.
struct StatusCase {
  const char* Name;
  // A pointer to member, so one test body can set a different status field for each row.
  int32_t SimDevice::*Field;
  int Ordinal;
  // The field that holds the number of the first failing call, counted from 1; it has to belong to
  // the same operation as Field.
  int64_t SimDevice::*FromCall;
};

// A new row also needs a branch in DeviceStatusTest::Call, and a unique name of letters and
// digits, because the name becomes part of the test name.
const StatusCase kDeviceStatuses[] = {
    {"Open", &SimDevice::OpenStatus, ORDINAL_DEVICE_OPEN, &SimDevice::OpenFailsFromCall},
    {"Features", &SimDevice::FeaturesStatus, ORDINAL_DEVICE_GET_FEATURES, &SimDevice::FeaturesFailsFromCall},
    {"Config", &SimDevice::ConfigStatus, ORDINAL_MAI_CONFIG, &SimDevice::ConfigFailsFromCall},
    {"Voltage", &SimDevice::VoltageStatus, ORDINAL_MAI_VOLTAGE_IN, &SimDevice::VoltageFailsFromCall},
    {"Binary", &SimDevice::BinaryStatus, ORDINAL_MAI_BINARY_IN, &SimDevice::BinaryFailsFromCall},
    {"Close", &SimDevice::CloseStatus, ORDINAL_DEVICE_CLOSE, &SimDevice::CloseFailsFromCall},
};

// Uses WithParamInterface and not TestWithParam because SimBoardTest already brings the gtest Test
// base, and a second one would make it ambiguous.
class DeviceStatusTest : public SimBoardTest, public ::testing::WithParamInterface<StatusCase> {
 public:
  // Runs the operation of the ordinal on the open device 1 and returns its status.
  int32_t Call(int ordinal) {
    switch (ordinal) {
      case ORDINAL_DEVICE_OPEN:
        return Open(1);
      case ORDINAL_DEVICE_GET_FEATURES: {
        // The block holds a pointer to the member buffer, so the test can look at the bytes after
        // the call.
        PT_DeviceGetFeatures block{features, sizeof features};
        return DriverProc<FnDeviceGetFeatures>(ordinal)(handle, &block);
      }
      case ORDINAL_MAI_CONFIG:
        // Code 17 is accepted by a healthy board and differs from 0, so a configuration that took
        // effect would show in ChannelRanges.
        return Config(17);
      case ORDINAL_MAI_VOLTAGE_IN:
        return ReadVolts();
      case ORDINAL_MAI_BINARY_IN:
        return ReadCodes();
      case ORDINAL_DEVICE_CLOSE:
        return DriverProc<FnDeviceClose>(ordinal)(&handle);
    }
    // Matches neither 0 nor 777, so a table row without a branch above makes its test fail.
    return -1;
  }
  unsigned char features[520];
};

TEST_P(DeviceStatusTest, OperationFailsWithTheStatusOnThatDeviceOnlyAndWritesNothing) {
  const StatusCase& c = GetParam();
  SimScenario s = DefaultSimScenario();
  s.Devices.push_back(DefaultSimDevice(1));
  // The member access c.Field binds tighter than .*, so this reads as Devices[1].*(c.Field). Just
  // one field of device 1 is changed; device 0 keeps its defaults.
  s.Devices[1].*c.Field = 777;
  Install(s);
  // Opening is left out when Open itself is under test, since it would fail here and would also
  // add to the call count checked below.
  if (c.Ordinal != ORDINAL_DEVICE_OPEN) {
    ASSERT_EQ(Open(1), 0);
  }
  int32_t handle_before = handle;
  // Fills the outputs with patterns a real result would not be expected to leave, so a write by a
  // failing call becomes visible.
  std::memset(features, 0xAB, sizeof features);
  volts.fill(-1.0f);
  codes.fill(0xBEEF);

  EXPECT_EQ(Call(c.Ordinal), 777);
  EXPECT_EQ(Call(c.Ordinal), 777) << "every call fails, not only the first";
  EXPECT_EQ(handle, handle_before);
  EXPECT_EQ(features[0], 0xAB);
  EXPECT_EQ(volts[0], -1.0f);
  EXPECT_EQ(codes[0], 0xBEEF);
  if (c.Ordinal == ORDINAL_MAI_CONFIG) {
    // The board still has range 0 on the channel, not the 17 that Call asked for.
    EXPECT_EQ(board->ChannelRanges(1)[0], 0);
  }
  if (c.Ordinal == ORDINAL_DEVICE_CLOSE) {
    EXPECT_TRUE(board->IsOpen(1)) << "a failed close leaves it open";
  }
  // Failed calls are counted too. This has to be checked before device 0 is used, because that
  // adds a call of the same operation.
  EXPECT_EQ(board->Calls(c.Ordinal), 2);

  // Device 0 of the same scenario is healthy.
  ASSERT_EQ(Open(0), 0);
  // Call opens device 1, which is the failing one, so for the Open row the healthy operation tried
  // on device 0 is Close.
  EXPECT_EQ(Call(c.Ordinal == ORDINAL_DEVICE_OPEN ? ORDINAL_DEVICE_CLOSE : c.Ordinal), 0);
}

// <Op>FailsFromCall=3 with <Op>Status: calls 1 and 2 of that operation on that device succeed,
// call 3 and every later one fails; the calls of the same operation on another device do not count.
TEST_P(DeviceStatusTest, OperationFailsFromTheGivenCallOn) {
  const StatusCase& c = GetParam();
  SimScenario s = DefaultSimScenario();
  s.Devices.push_back(DefaultSimDevice(1));
  s.Devices[1].*c.Field = 777;
  s.Devices[1].*c.FromCall = 3;
  Install(s);
  // Device 0 first, as often as device 1 will be called: it does not move device 1's count.
  for (int i = 0; i < 4; ++i) {
    // Open precedes each operation because the Close row leaves the device closed after each pass.
    // For the Open row this line is itself the operation being repeated on device 0.
    ASSERT_EQ(Open(0), 0);
    if (c.Ordinal != ORDINAL_DEVICE_OPEN) {
      ASSERT_EQ(Call(c.Ordinal), 0);
    }
  }
  // With FromCall = 3 the calls at index 0 and 1 succeed and the one at index 2, the third, is the
  // first to give 777.
  const int32_t expected[] = {0, 0, 777, 777, 777};
  for (int call = 0; call < 5; ++call) {
    if (c.Ordinal != ORDINAL_DEVICE_OPEN) {
      // Opening device 1 again does not disturb the count of the other operations. For the Close
      // row it also works from the fourth pass on, when the failed close has left the device open.
      ASSERT_EQ(Open(1), 0);
    }
    EXPECT_EQ(Call(c.Ordinal), expected[call]) << "call " << call + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(EachOperation, DeviceStatusTest, ::testing::ValuesIn(kDeviceStatuses),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SimBoardTest, ListAndCountFailWithTheDriverStatuses) {
  SimScenario s = DefaultSimScenario();
  // Two different values show that the list and the count have separate statuses.
  s.ListStatus = 31;
  s.CountStatus = 32;
  Install(s);
  DEVLIST list[4]{};
  // The value -5 is neither a status nor a count used here, so finding it afterwards means the
  // outputs were not written.
  int16_t returned = -5, count = -5;
  EXPECT_EQ(DriverProc<FnDeviceGetList>(ORDINAL_DEVICE_GET_LIST)(list, 4, &returned), 31);
  EXPECT_EQ(DriverProc<FnDeviceGetNumOfList>(ORDINAL_DEVICE_GET_NUM_OF_LIST)(&count), 32);
  EXPECT_EQ(returned, -5);
  EXPECT_EQ(count, -5);
  EXPECT_EQ(list[0].szDeviceName[0], '\0');
}

TEST_F(SimBoardTest, StatusesChangedAfterInstallTakeEffectAtTheNextCall) {
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(ReadVolts(), 0);
  // Device() gives access to the device the installed board works with, so the change needs no new
  // Install and the open handle stays valid.
  board->Device(0).VoltageStatus = DRIVER_BOARD_NOT_PRESENT;
  EXPECT_EQ(ReadVolts(), DRIVER_BOARD_NOT_PRESENT);
  board->Device(0).VoltageStatus = 0;
  EXPECT_EQ(ReadVolts(), 0);
}

TEST_F(SimBoardTest, HandlesThatAreNotOpenAreRefused) {
  int32_t never_opened = SimulatedBoard::HandleOf(0);
  // An empty block would be refused as a bad argument on an open handle. Getting
  // DRIVER_INVALID_HANDLE shows that the handle is checked first.
  PT_DeviceGetFeatures features{nullptr, 0};
  handle = never_opened;
  EXPECT_EQ(DriverProc<FnDeviceGetFeatures>(ORDINAL_DEVICE_GET_FEATURES)(handle, &features),
            DRIVER_INVALID_HANDLE);
  EXPECT_EQ(Config(0), DRIVER_INVALID_HANDLE);
  EXPECT_EQ(ReadVolts(), DRIVER_INVALID_HANDLE);
  EXPECT_EQ(ReadCodes(), DRIVER_INVALID_HANDLE);
  EXPECT_EQ(DriverProc<FnDeviceClose>(ORDINAL_DEVICE_CLOSE)(&handle), DRIVER_INVALID_HANDLE);

  // Tries both ends of the 32-bit range, values near zero and the handle of a second device that
  // this test has not opened. A handle used as an index without a check would reach outside the
  // devices here.
  for (int32_t bogus : {-1, 0, SimulatedBoard::HandleOf(1), INT32_MIN, INT32_MAX}) {
    handle = bogus;
    EXPECT_EQ(ReadVolts(), DRIVER_INVALID_HANDLE) << bogus;
  }

  ASSERT_EQ(Open(0), 0);
  EXPECT_EQ(handle, SimulatedBoard::HandleOf(0));
  ASSERT_EQ(DriverProc<FnDeviceClose>(ORDINAL_DEVICE_CLOSE)(&handle), 0);
  EXPECT_EQ(ReadVolts(), DRIVER_INVALID_HANDLE) << "closed again";
  // A second close is refused like a use of any closed handle, so closing twice does no harm but
  // is reported.
  EXPECT_EQ(DriverProc<FnDeviceClose>(ORDINAL_DEVICE_CLOSE)(&handle), DRIVER_INVALID_HANDLE);
}

TEST_F(SimBoardTest, OpenOfAnUnknownNumberFailsAndLeavesTheHandle) {
  // A recognisable value: a failed open must not overwrite the handle the caller already holds.
  handle = 1234;
  EXPECT_EQ(DriverProc<FnDeviceOpen>(ORDINAL_DEVICE_OPEN)(5, &handle), DRIVER_NO_SUCH_DEVICE);
  EXPECT_EQ(handle, 1234);
}

TEST_F(SimBoardTest, BadArgumentsFailWithoutCrashing) {
  ASSERT_EQ(Open(), 0);
  float v[32];
  uint16_t c[32];
  // One element more than the 32 channels, so the case with 33 channels has a full array and is
  // refused for its count alone.
  uint16_t g[33]{};
  unsigned char small[4];
  struct Case {
    const char* Name;
    // The call is stored and runs in the loop below, with the device open. The lambdas that
    // capture by reference use the local buffers and the fixture's handle, which outlive the loop.
    std::function<int32_t()> Call;
    int32_t Status;
  };
  const Case cases[] = {
      {"list null",
       [] {
         int16_t r;
         return DriverProc<FnDeviceGetList>(52)(nullptr, 3, &r);
       },
       DRIVER_INVALID_ARGUMENT},
      {"list count null",
       [] {
         DEVLIST l[1];
         return DriverProc<FnDeviceGetList>(52)(l, 1, nullptr);
       },
       DRIVER_INVALID_ARGUMENT},
      {"list negative",
       [] {
         DEVLIST l[1];
         int16_t r;
         return DriverProc<FnDeviceGetList>(52)(l, -1, &r);
       },
       DRIVER_INVALID_ARGUMENT},
      {"num null", [] { return DriverProc<FnDeviceGetNumOfList>(53)(nullptr); }, DRIVER_INVALID_ARGUMENT},
      {"open null", [] { return DriverProc<FnDeviceOpen>(58)(0, nullptr); }, DRIVER_INVALID_ARGUMENT},
      {"close null", [] { return DriverProc<FnDeviceClose>(50)(nullptr); }, DRIVER_INVALID_ARGUMENT},
      {"features block null", [&] { return DriverProc<FnDeviceGetFeatures>(51)(handle, nullptr); },
       DRIVER_INVALID_ARGUMENT},
      {"features buffer null",
       [&] {
         PT_DeviceGetFeatures b{nullptr, 520};
         return DriverProc<FnDeviceGetFeatures>(51)(handle, &b);
       },
       DRIVER_INVALID_ARGUMENT},
      {"features too small",
       [&] {
         // The other tests pass 520 bytes; 4 bytes must be refused by the stated size, before
         // anything is written past the end of small.
         PT_DeviceGetFeatures b{small, 4};
         return DriverProc<FnDeviceGetFeatures>(51)(handle, &b);
       },
       DRIVER_INVALID_ARGUMENT},
      {"config block null", [&] { return DriverProc<FnMAIConfig>(119)(handle, nullptr); },
       DRIVER_INVALID_ARGUMENT},
      {"config gains null",
       [&] {
         PT_MAIConfig b{32, 0, nullptr};
         return DriverProc<FnMAIConfig>(119)(handle, &b);
       },
       DRIVER_INVALID_ARGUMENT},
      {"config 33 channels",
       [&] {
         PT_MAIConfig b{33, 0, g};
         return DriverProc<FnMAIConfig>(119)(handle, &b);
       },
       DRIVER_CHANNEL_OUT_OF_RANGE},
      {"config 0 channels",
       [&] {
         PT_MAIConfig b{0, 0, g};
         return DriverProc<FnMAIConfig>(119)(handle, &b);
       },
       DRIVER_CHANNEL_OUT_OF_RANGE},
      {"config start 32",
       [&] {
         // Channels run from 0 to 31, so one channel starting at 32 is already outside.
         PT_MAIConfig b{1, 32, g};
         return DriverProc<FnMAIConfig>(119)(handle, &b);
       },
       DRIVER_CHANNEL_OUT_OF_RANGE},
      {"voltage block null", [&] { return DriverProc<FnMAIVoltageIn>(120)(handle, nullptr); },
       DRIVER_INVALID_ARGUMENT},
      {"voltage array null",
       [&] {
         PT_MAIVoltageIn b{32, 0, g, 0, nullptr};
         return DriverProc<FnMAIVoltageIn>(120)(handle, &b);
       },
       DRIVER_INVALID_ARGUMENT},
      {"voltage 31+2",
       [&] {
         // Start and count are each valid alone; together they reach channel 32, because 31 + 2 =
         // 33 exceeds 32.
         PT_MAIVoltageIn b{2, 31, g, 0, v};
         return DriverProc<FnMAIVoltageIn>(120)(handle, &b);
       },
       DRIVER_CHANNEL_OUT_OF_RANGE},
      {"voltage 65535",
       [&] {
         // The largest 16-bit count. It must be refused before the driver touches v, which has 32
         // elements.
         PT_MAIVoltageIn b{65535, 0, g, 0, v};
         return DriverProc<FnMAIVoltageIn>(120)(handle, &b);
       },
       DRIVER_CHANNEL_OUT_OF_RANGE},
      {"binary block null", [&] { return DriverProc<FnMAIBinaryIn>(118)(handle, nullptr); },
       DRIVER_INVALID_ARGUMENT},
      {"binary array null",
       [&] {
         PT_MAIBinaryIn b{32, 0, 0, nullptr};
         return DriverProc<FnMAIBinaryIn>(118)(handle, &b);
       },
       DRIVER_INVALID_ARGUMENT},
      {"binary start 40",
       [&] {
         PT_MAIBinaryIn b{1, 40, 0, c};
         return DriverProc<FnMAIBinaryIn>(118)(handle, &b);
       },
       DRIVER_CHANNEL_OUT_OF_RANGE},
  };
  for (const Case& k : cases) EXPECT_EQ(k.Call(), k.Status) << k.Name;
  // The board is still usable after all of that.
  EXPECT_EQ(ReadVolts(), 0);
}

TEST_F(SimBoardTest, UnknownRangeCodeRefusesTheWholeConfiguration) {
  ASSERT_EQ(Open(), 0);
  gains.fill(17);
  // Channels 0 to 19 come before the bad code and carry a valid one. If ranges were stored while
  // checking, they would keep 17; the zeros below show that the block is checked whole before it
  // is applied.
  gains[20] = 5;
  PT_MAIConfig block{32, 0, gains.data()};
  EXPECT_EQ(DriverProc<FnMAIConfig>(ORDINAL_MAI_CONFIG)(handle, &block), DRIVER_INVALID_RANGE);
  auto ranges = board->ChannelRanges(0);
  for (uint16_t r : ranges) EXPECT_EQ(r, 0);
}

TEST_F(SimBoardTest, FeaturesDescribeTheBoardInTheBuffer) {
  ASSERT_EQ(Open(), 0);
  unsigned char buffer[520];
  // The filling shows that the result covers the buffer to its end: byte 519 must change from 0xAB
  // to 0.
  std::memset(buffer, 0xAB, sizeof buffer);
  PT_DeviceGetFeatures block{buffer, 520};
  ASSERT_EQ(DriverProc<FnDeviceGetFeatures>(ORDINAL_DEVICE_GET_FEATURES)(handle, &block), 0);
  EXPECT_EQ(buffer[0], 32);  // inputs
  EXPECT_EQ(buffer[2], 12);  // converter bits
  EXPECT_EQ(buffer[519], 0);
}

TEST_F(SimBoardTest, ErrorTextsFitTheBufferAndNameTheirStatus) {
  EXPECT_NE(ErrorText(DRIVER_BOARD_NOT_PRESENT).find("slot"), std::string::npos);
  EXPECT_NE(ErrorText(DRIVER_BOARD_NOT_PRESENT).find("driver not installed"), std::string::npos);
  EXPECT_NE(ErrorText(DRIVER_INVALID_HANDLE).find("handle"), std::string::npos);
  EXPECT_NE(ErrorText(DRIVER_INVALID_RANGE).find("range"), std::string::npos);
  EXPECT_NE(ErrorText(DRIVER_NO_SUCH_DEVICE).find("device number"), std::string::npos);
  EXPECT_EQ(ErrorText(-77), "Unknown driver error -77");
  // INT32_MIN has no positive counterpart in 32 bits, so a formatter that negated the number first
  // would go wrong here.
  EXPECT_EQ(ErrorText(INT32_MIN), "Unknown driver error -2147483648");

  std::set<std::string> seen;
  for (int32_t status : {0, DRIVER_BOARD_NOT_PRESENT, DRIVER_INVALID_HANDLE, DRIVER_INVALID_ARGUMENT,
                         DRIVER_CHANNEL_OUT_OF_RANGE, DRIVER_NO_SUCH_DEVICE, DRIVER_INVALID_RANGE}) {
    // Twenty bytes longer than the 80 the driver may use, so a write beyond them lands in '#'
    // filling and not in foreign memory.
    char buffer[100];
    std::memset(buffer, '#', sizeof buffer);
    DriverProc<FnGetErrorMessage>(ORDINAL_GET_ERROR_MESSAGE)(status, buffer);
    // Bounded by the buffer size, so a text without a terminator gives a length of 100 and fails
    // the check below.
    size_t length = strnlen(buffer, sizeof buffer);
    EXPECT_GT(length, 10u) << status;
    EXPECT_LE(length, 79u) << status;
    EXPECT_EQ(buffer[80], '#') << "wrote past 80 bytes for " << status;
    EXPECT_NE(buffer[length - 1], '.') << "the system adds its own full stop";
    // insert reports false for a text already in the set, which catches two statuses that a user
    // could not tell apart.
    EXPECT_TRUE(seen.insert(buffer).second) << "two statuses share one text: " << buffer;
  }
  // No buffer: nothing written, nothing crashes.
  DriverProc<FnGetErrorMessage>(ORDINAL_GET_ERROR_MESSAGE)(DRIVER_BOARD_NOT_PRESENT, nullptr);
}

TEST(CopyDriverText, CutsAt79BytesOnACharacterBoundary) {
  char buffer[100];
  std::memset(buffer, '#', sizeof buffer);
  std::string ascii(200, 'a');
  CopyDriverText(ascii.c_str(), buffer);
  // The 79 letters and the terminator at index 79 fill the 80 bytes exactly, so index 80 keeps its
  // '#'.
  EXPECT_EQ(std::string(buffer), std::string(79, 'a'));
  EXPECT_EQ(buffer[80], '#');

  // 2-byte letters: 39 whole letters (78 bytes) fit, the 40th would be cut in two.
  std::string cyrillic;
  // 60 letters make 120 bytes, well over the limit. Byte 79 would be the first half of the 40th
  // letter, and keeping it would leave invalid UTF-8 at the end.
  for (int i = 0; i < 60; ++i) cyrillic += "\xD0\x96";
  CopyDriverText(cyrillic.c_str(), buffer);
  EXPECT_EQ(std::strlen(buffer), 78u);
  EXPECT_EQ(std::string(buffer), cyrillic.substr(0, 78));
}

}  // namespace
