/*
 * Checks how running processes are listed by file name and how thread priorities are raised. Some
 * tests read the running system; the others fill a FakeProcessKernel with processes and threads,
 * hand it to KernelProcessServices and look at the entries returned or at the scheduling left in
 * the fake. The services in use are one shared pointer that SetProcessServices swaps, and null
 * brings the built-in ones back, so a test that installs its own must remove it again.
 */
#include "platform/os/processes.h"

#include "platform/os/process_kernel.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Only reads the process list: a test never changes a real priority.
TEST(RealProcessesTest, SnapshotFindsThisProgramByItsFileName) {
  // Null drops any installed services, so the list comes from the running system.
  SetProcessServices(nullptr);
  const auto entries = CurrentProcessServices().Snapshot();
  const auto self = std::find_if(entries.begin(), entries.end(), [](const ProcessEntry& e) {
    return e.pid == static_cast<int32_t>(getpid());
  });
  ASSERT_NE(self, entries.end());
  // Ties the test to the name of its own program: if the built file is renamed, this and the
  // command line check in the next test fail.
  EXPECT_EQ(self->exe_file, "test_os");
  for (const ProcessEntry& e : entries) {
    EXPECT_GT(e.pid, 0);
    EXPECT_FALSE(e.exe_file.empty());
  }
}

// A process that ends while the snapshot reads its command line makes the read fail (ESRCH); so
// does a name that is no plain file (EISDIR). Either leaves what was read, never an exception
// that would cut the window's start short.
TEST(RealProcessesTest, AFileThatFailsWhileReadGivesWhatWasReadAndNoException) {
  // The starting text shows that the call really returned: had it thrown, "unchanged" would still
  // be here instead of the empty string.
  std::string contents = "unchanged";
  EXPECT_NO_THROW(contents = ProcFileContents("/proc/self"));
  EXPECT_EQ(contents, "");
  // A name that does not exist gives the empty string as well, so a caller cannot tell it from an
  // empty file.
  EXPECT_EQ(ProcFileContents("/proc/self/no-such-file"), "");
  const std::string own = ProcFileContents("/proc/self/cmdline");
  EXPECT_NE(own.find("test_os"), std::string::npos) << own;
}

// Its single entry, pid 42, is easy to recognise in the test below, and both priority calls
// refuse, so nothing real is touched.
class NoProcesses : public ProcessServices {
 public:
  std::vector<ProcessEntry> Snapshot() override { return {{42, "fake.exe"}}; }
  bool SetRealtimePriorityClass(int32_t) override { return false; }
  bool SetCurrentThreadTimeCritical() override { return false; }
};

TEST(ProcessServicesTest, InstalledFakeIsUsedUntilRemoved) {
  NoProcesses fake;
  SetProcessServices(&fake);
  EXPECT_EQ(&CurrentProcessServices(), &fake);
  EXPECT_EQ(CurrentProcessServices().Snapshot().front().exe_file, "fake.exe");
  // Must come before the end of the test: the fake lives on the stack, and the installed pointer
  // would otherwise outlast it.
  SetProcessServices(nullptr);
  EXPECT_NE(&CurrentProcessServices(), &fake);
}

}  // namespace

#include "support/fake_process_kernel.h"

namespace {

using namespace std::string_literals;

// The texts are std::string because a command line holds its arguments with a zero byte after each
// one. The name becomes part of the test's name, so it must be unique and made of letters and
// digits.
struct ExeNameCase {
  const char* name;
  std::string exe_link;
  std::string command_line;
  std::string exe_file;
};

class ProcessExeName : public ::testing::TestWithParam<ExeNameCase> {};

// The link wins when it can be read: "/opt/kivmar/Kivmar_ADC.exe (deleted)" loses its folder and
// the mark Linux adds once the file is unlinked. With an empty link, the command line is cut at
// its first zero byte and then loses its folder.
TEST_P(ProcessExeName, WholeFileNameFromTheLinkOrElseTheFirstArgument) {
  const ExeNameCase& c = GetParam();
  EXPECT_EQ(sProcess_Exe_File(c.exe_link, c.command_line), c.exe_file);
}

// The s suffix keeps the text after the first zero byte, which a plain literal would lose on its
// way into a std::string. An argument written straight after \0 must not start with an octal
// digit, or the digit joins the escape.
INSTANTIATE_TEST_SUITE_P(
    Names, ProcessExeName,
    ::testing::Values(
        ExeNameCase{"FromTheLink", "/opt/kivmar/Kivmar_ADC.exe", "renamed\0"s, "Kivmar_ADC.exe"},
        ExeNameCase{"ReplacedFileKeepsItsName", "/opt/kivmar/Kivmar_ADC.exe (deleted)", "", "Kivmar_ADC.exe"},
        // The kernel's short name of this process would be "Project_Kivmar_".
        ExeNameCase{"UnreadableLinkTakesTheFirstArgument", "",
                    "/home/tech/Project_Kivmar_ADC.exe\0--driver\0comedi\0"s, "Project_Kivmar_ADC.exe"},
        ExeNameCase{"FirstArgumentWithoutFolder", "", "Kivmar_ADC.exe\0"s, "Kivmar_ADC.exe"},
        ExeNameCase{"KernelThreadHasNoName", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Process 2 has neither link nor command line, so it yields no name and is left out: three
// processes, two entries, in the order of their pids. Process 7 has an empty link and is named
// from its command line.
TEST(KernelProcessServicesTest, SnapshotListsNamedProcessesOnly) {
  FakeProcessKernel kernel;
  kernel.processes[1] = {"/sbin/init", "/sbin/init\0splash\0"s, {{1, {}}}};
  kernel.processes[2] = {"", "", {{2, {}}}};  // a kernel thread
  kernel.processes[7] = {"", "/home/tech/Project_Kivmar_ADC.exe\0"s, {{7, {}}}};
  KernelProcessServices services(kernel);
  const std::vector<ProcessEntry> entries = services.Snapshot();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].pid, 1);
  EXPECT_EQ(entries[0].exe_file, "init");
  EXPECT_EQ(entries[1].pid, 7);
  EXPECT_EQ(entries[1].exe_file, "Project_Kivmar_ADC.exe");
}

// After the policy come the realtime priority and the nice value. On Linux 99 is the highest
// realtime priority, while for nice a lower number is the stronger one, down to -20.
constexpr ThreadScheduling NORMAL{SchedulingPolicy::Normal, 0, 0};
constexpr ThreadScheduling FIFO_50{SchedulingPolicy::Fifo, 50, 0};
constexpr ThreadScheduling FIFO_99{SchedulingPolicy::Fifo, 99, 0};

// The class means Fifo at 50, given only to threads below it: 201 and 202 rise from Normal and
// from Fifo 10, and 204 leaves Batch but keeps its nice value of 5. Threads 200 at 99 and 203 at
// RoundRobin 60 stand higher already and keep both policy and priority.
TEST(KernelProcessServicesTest, RealtimeClassRaisesEveryThreadButLowersNone) {
  FakeProcessKernel kernel;
  kernel.privileged = true;
  kernel.processes[200] = {"/opt/Kivmar_ADC.exe",
                           "",
                           {{200, FIFO_99},
                            {201, NORMAL},
                            {202, {SchedulingPolicy::Fifo, 10, 0}},
                            {203, {SchedulingPolicy::RoundRobin, 60, 0}},
                            {204, {SchedulingPolicy::Batch, 0, 5}}}};
  KernelProcessServices services(kernel);
  EXPECT_TRUE(services.SetRealtimePriorityClass(200));
  EXPECT_EQ(kernel.Thread(200), FIFO_99);
  EXPECT_EQ(kernel.Thread(201), FIFO_50);
  EXPECT_EQ(kernel.Thread(202), FIFO_50);
  EXPECT_EQ(kernel.Thread(203), (ThreadScheduling{SchedulingPolicy::RoundRobin, 60, 0}));
  EXPECT_EQ(kernel.Thread(204), (ThreadScheduling{SchedulingPolicy::Fifo, 50, 5}));
}

TEST(KernelProcessServicesTest, RefusedClassChangesNothing) {
  FakeProcessKernel kernel;
  kernel.processes[300] = {"/opt/Kivmar_ADC.exe", "", {{300, NORMAL}, {301, NORMAL}}};
  KernelProcessServices services(kernel);
  EXPECT_FALSE(services.SetRealtimePriorityClass(300));
  EXPECT_EQ(kernel.Thread(300), NORMAL);
  EXPECT_EQ(kernel.Thread(301), NORMAL);
  EXPECT_FALSE(services.SetRealtimePriorityClass(999));  // gone while we looked
}

struct TimeCriticalCase {
  const char* name;
  ThreadScheduling process;  // the main thread: its policy is the process's class
  ThreadScheduling thread;   // the calling thread
  bool privileged;
  // The lowest nice value an unprivileged thread may take: -10 lets it rise from 0 to -10, while
  // 20 allows no rise at all. The privileged cases reach -20 in spite of a floor of 20.
  int nice_floor;
  bool result;
  ThreadScheduling thread_after;
};

class TimeCritical : public ::testing::TestWithParam<TimeCriticalCase> {};

// The process has two threads so that a change to the wrong one shows. Thread 500 carries the pid
// and so stands for the process's class, and 501 is the caller whose priority should move.
TEST_P(TimeCritical, TopOfTheProcesssOwnClass) {
  const TimeCriticalCase& c = GetParam();
  FakeProcessKernel kernel;
  kernel.own_pid = 500;
  kernel.own_tid = 501;
  kernel.privileged = c.privileged;
  kernel.nice_floor = c.nice_floor;
  kernel.processes[500] = {"/opt/Kivmar_ADC", "", {{500, c.process}, {501, c.thread}}};
  KernelProcessServices services(kernel);
  EXPECT_EQ(services.SetCurrentThreadTimeCritical(), c.result);
  EXPECT_EQ(kernel.Thread(501), c.thread_after);
  EXPECT_EQ(kernel.Thread(500), c.process) << "only the calling thread changes";
}

// True means the thread ended higher or already stood high enough, not that it reached the very
// top: stopping at nice -10 counts, and so does an unprivileged thread already at -20. A Fifo 70
// thread in a Normal process is left alone, since nice -20 would be a step down. False goes with
// an unchanged thread.
INSTANTIATE_TEST_SUITE_P(Classes, TimeCritical,
                         ::testing::Values(TimeCriticalCase{"NormalClassGetsTheHighestNormalPriority",
                                                            NORMAL,
                                                            NORMAL,
                                                            true,
                                                            20,
                                                            true,
                                                            {SchedulingPolicy::Normal, 0, -20}},
                                           TimeCriticalCase{"RealtimeClassGetsTheTopRealtimePriority",
                                                            FIFO_50, FIFO_50, true, 20, true, FIFO_99},
                                           TimeCriticalCase{"NiceLimitAllowsPartOfTheWay",
                                                            NORMAL,
                                                            NORMAL,
                                                            false,
                                                            -10,
                                                            true,
                                                            {SchedulingPolicy::Normal, 0, -10}},
                                           TimeCriticalCase{"UnprivilegedNormalChangesNothing", NORMAL,
                                                            NORMAL, false, 20, false, NORMAL},
                                           TimeCriticalCase{"AlreadyAtTheTopOfTheNormalClass",
                                                            NORMAL,
                                                            {SchedulingPolicy::Normal, 0, -20},
                                                            false,
                                                            20,
                                                            true,
                                                            {SchedulingPolicy::Normal, 0, -20}},
                                           TimeCriticalCase{"RefusedRealtimeChangesNothing", FIFO_50, FIFO_50,
                                                            false, 20, false, FIFO_50},
                                           TimeCriticalCase{"RealtimeThreadOfANormalProcessIsNotLowered",
                                                            NORMAL,
                                                            {SchedulingPolicy::Fifo, 70, 0},
                                                            true,
                                                            20,
                                                            true,
                                                            {SchedulingPolicy::Fifo, 70, 0}},
                                           TimeCriticalCase{"BatchThreadBecomesNormal",
                                                            NORMAL,
                                                            {SchedulingPolicy::Batch, 0, 3},
                                                            true,
                                                            20,
                                                            true,
                                                            {SchedulingPolicy::Normal, 0, -20}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Stations start and end runs side by side: a process that ends while its command line is read
// is one that is no longer there, never an error that stops the caller. Children end and are
// reaped while their command lines are read, five hundred of them, or for one second.
TEST(RealProcessKernelTest, ProcessEndingWhileItsCommandLineIsReadGivesWhatWasThere) {
  ProcessKernel& kernel = RealProcessKernel();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  int reads = 0;
  for (int child = 0; child < 500 && std::chrono::steady_clock::now() < until; ++child) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // _exit skips the exit handlers and buffered output the child copied from the test program,
    // which would otherwise run or print twice.
    if (pid == 0) _exit(0);
    std::atomic<bool> reaped{false};
    // Until waitpid collects it, an ended child still has its entry under /proc. Waiting in a
    // second thread lets the entry vanish while the loop below is reading, which a wait in this
    // thread could not do.
    std::thread reaper([&] {
      waitpid(pid, nullptr, 0);
      reaped = true;
    });
    while (!reaped) {
      ++reads;
      std::string text;
      EXPECT_NO_THROW(text = kernel.CommandLine(pid));
      // Leaves only the inner loop, so the join below still runs; destroying a thread that was not
      // joined would end the whole program. It also keeps one fault from being reported on every
      // further read.
      if (::testing::Test::HasFailure()) break;
    }
    reaper.join();
    if (::testing::Test::HasFailure()) break;
  }
  // A child may be reaped before its first read, so the count is taken over all the children; zero
  // would mean the test had checked nothing.
  EXPECT_GT(reads, 0);
}

}  // namespace
