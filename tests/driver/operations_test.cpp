// The ordinal table, the device list and count, call counts and scan timing.
#include <csignal>
#include <cstring>

#include "platform/os/console.h"

#include "platform/os/performance_counter.h"
#include "sim_fixture.h"

namespace {

// Checks what a program finds behind the driver's ordinals and how the simulated board answers
// when nothing is wrong. The first tests cover the ordinal table and its routing to the installed
// backend, with the board's call counters as evidence. The next ones cover the list, the count and
// the lookup of a device by number. The last two install a virtual clock, so that scan time can be
// measured exactly without waiting, and one of them raises a signal in the middle of a scan.
TEST(DriverProcAddress, ExportsExactlyTheNineOrdinals) {
  for (int ordinal : {50, 51, 52, 53, 58, 116, 118, 119, 120})
    EXPECT_NE(DriverProcAddress(ordinal), nullptr) << ordinal;
  // Most of these sit right beside a valid ordinal, where a range check in place of an exact match
  // would let them through.
  for (int ordinal : {0, 1, 49, 54, 57, 59, 115, 117, 121, -50, 1000})
    EXPECT_EQ(DriverProcAddress(ordinal), nullptr) << ordinal;
  EXPECT_NE(DriverProcAddress(50), DriverProcAddress(51));
}

TEST_F(SimBoardTest, EachOrdinalReachesItsOwnOperationOfTheInstalledBackend) {
  ASSERT_EQ(Open(), 0);
  unsigned char features[520];
  PT_DeviceGetFeatures f{features, 520};
  DriverProc<FnDeviceGetFeatures>(51)(handle, &f);
  Config(0);
  ReadVolts();
  ReadCodes();
  // The second read gives ordinal 118 a count of its own, so counters mixed up between 118 and its
  // neighbours would show.
  ReadCodes();
  int16_t count;
  DriverProc<FnDeviceGetNumOfList>(53)(&count);
  DEVLIST list[2];
  DriverProc<FnDeviceGetList>(52)(list, 2, &count);
  ErrorText(0);
  DriverProc<FnDeviceClose>(50)(&handle);
  const int expected[][2] = {{58, 1}, {51, 1}, {119, 1}, {120, 1}, {118, 2},
                             {53, 1}, {52, 1}, {116, 1}, {50, 1}};
  for (const auto& e : expected) EXPECT_EQ(board->Calls(e[0]), e[1]) << e[0];
  // Nine ordinals, one of them called twice, make 10. The opening call at the top is included.
  EXPECT_EQ(board->TotalCalls(), 10);
  board->ResetCalls();
  EXPECT_EQ(board->TotalCalls(), 0);
}

TEST_F(SimBoardTest, CountMayExceedTheRecordsTheListFills) {
  SimScenario s = DefaultSimScenario();
  s.Devices.push_back(DefaultSimDevice(1));
  // Overrides the count alone; the list still has the two devices of the scenario.
  s.Count = 5;
  Install(s);
  DEVLIST list[255];
  std::memset(list, 0, sizeof list);
  int16_t returned = 0, count = 0;
  ASSERT_EQ(DriverProc<FnDeviceGetList>(ORDINAL_DEVICE_GET_LIST)(list, 255, &returned), 0);
  ASSERT_EQ(DriverProc<FnDeviceGetNumOfList>(ORDINAL_DEVICE_GET_NUM_OF_LIST)(&count), 0);
  EXPECT_EQ(returned, 2);
  EXPECT_EQ(count, 5);
  EXPECT_STREQ(list[1].szDeviceName, "PCI-1713 BoardID=1");
  for (int i = 2; i < 5; ++i) {
    // A program that trusts the count would read on to index 4, and it finds these records as it
    // zeroed them.
    EXPECT_EQ(list[i].dwDeviceNum, 0u);
    EXPECT_EQ(list[i].szDeviceName[0], '\0');
  }
}

TEST_F(SimBoardTest, ListFillsNoMoreRecordsThanAskedFor) {
  SimScenario s;
  for (uint32_t i = 0; i < 4; ++i) s.Devices.push_back(DefaultSimDevice(i));
  Install(s);
  DEVLIST list[3];
  // A pattern other than zero, so that even a zeroed record past the limit of 2 would be noticed.
  std::memset(list, 0x5A, sizeof list);
  int16_t returned = 0;
  ASSERT_EQ(DriverProc<FnDeviceGetList>(ORDINAL_DEVICE_GET_LIST)(list, 2, &returned), 0);
  EXPECT_EQ(returned, 2);
  EXPECT_EQ(list[1].dwDeviceNum, 1u);
  EXPECT_EQ(list[2].dwDeviceNum, 0x5A5A5A5Au) << "record beyond max_entries written";
  int16_t count = 0;
  ASSERT_EQ(DriverProc<FnDeviceGetNumOfList>(ORDINAL_DEVICE_GET_NUM_OF_LIST)(&count), 0);
  EXPECT_EQ(count, 4);
}

TEST_F(SimBoardTest, OpenFindsTheDeviceByNumberNotByPosition) {
  SimScenario s;
  s.Devices.push_back(DefaultSimDevice(0));
  s.Devices.push_back(DefaultSimDevice(1));
  // The numbers match neither position. Opening number 3 must lead to the second device, whose
  // handle is made from its position, 1.
  s.Devices[0].Number = 7;
  s.Devices[1].Number = 3;
  // Gives the second device voltages of its own, so the reading also proves which device was
  // reached. Zero noise keeps the result near -1.0.
  s.Devices[1].Volts.fill(-1.0);
  s.Devices[1].Noise = 0;
  Install(s);
  ASSERT_EQ(Open(3), 0);
  EXPECT_EQ(handle, SimulatedBoard::HandleOf(1));
  EXPECT_TRUE(board->IsOpen(1));
  EXPECT_FALSE(board->IsOpen(0));
  ASSERT_EQ(ReadVolts(), 0);
  EXPECT_NEAR(volts[0], -1.0, 0.003);
}

TEST_F(SimBoardTest, EachScanLetsTheScenarioTimePassOnThePerformanceClock) {
  // A rate of one billion ticks a second makes one tick a nanosecond, so a scan of 250
  // microseconds moves the clock by 250000.
  VirtualClock clock(1000000000);
  SetPerformanceClock(&clock);
  board->Device(0).ScanMicroseconds = 250;
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(Config(0), 0);
  EXPECT_EQ(clock.Now(), 0) << "open and configuration take no time";
  ASSERT_EQ(ReadVolts(), 0);
  EXPECT_EQ(clock.Now(), 250000);
  ASSERT_EQ(ReadCodes(), 0);
  EXPECT_EQ(clock.Now(), 500000);
  board->Device(0).VoltageStatus = 1;
  EXPECT_EQ(ReadVolts(), 1);
  EXPECT_EQ(clock.Now(), 500000) << "a refused read converts nothing";
  // The clock is a local object known to the driver by pointer, so it has to be detached before
  // the test ends.
  SetPerformanceClock(nullptr);
}

// A clock on which, at its third stretch of passing time, a script's SIGTERM arrives.
class SignalDuringScanClock : public VirtualClock {
 public:
  SignalDuringScanClock() : VirtualClock(1000000000) {}
  void Elapse(int64_t microseconds) override {
    VirtualClock::Elapse(microseconds);
    // raise returns after the handler has run, so the request is already recorded when the third
    // slice ends and the scan can stop there.
    if (++elapses_ == 3) std::raise(SIGTERM);
  }

 private:
  int elapses_ = 0;
};

// A read of a minute (the longest a scenario may give) passes in slices of 10 ms and ends at the
// first slice after a termination request, its readings taken; a read after the request takes no
// time at all.
TEST_F(SimBoardTest, ASlowReadEndsAtTheNextSliceAfterATerminationRequest) {
  SignalDuringScanClock clock;
  SetPerformanceClock(&clock);
  // Must come before the read: without a handler, SIGTERM would end the whole test process.
  vTermination_Requests_Catch();
  board->Device(0).ScanMicroseconds = SIM_SCAN_MICROSECONDS_MAX;
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(Config(0), 0);
  // A shortened scan still reports success. Without the request it would take 6000 slices of 10
  // ms.
  ASSERT_EQ(ReadVolts(), 0);
  EXPECT_EQ(iTermination_Requested(), SIGTERM);
  EXPECT_EQ(clock.Now(), 3 * 10000 * 1000) << "three slices of 10 ms";
  EXPECT_NE(volts[0], 0.0f) << "the readings are taken";
  ASSERT_EQ(ReadCodes(), 0);
  EXPECT_EQ(clock.Now(), 3 * 10000 * 1000);
  // Both the remembered request and the signal handlers belong to the process. Left in place, the
  // request would cut short the scans of later tests.
  vTermination_Request_Forget();
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal_number, SIG_DFL);
  SetPerformanceClock(nullptr);
}

}  // namespace
