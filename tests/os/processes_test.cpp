#include "platform/os/processes.h"

#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Only reads the process list: a test never changes a real priority.
TEST(RealProcessesTest, SnapshotFindsThisProgramByItsFileName) {
  SetProcessServices(nullptr);
  const auto entries = CurrentProcessServices().Snapshot();
  const auto self = std::find_if(entries.begin(), entries.end(), [](const ProcessEntry& e) {
    return e.pid == static_cast<int32_t>(getpid());
  });
  ASSERT_NE(self, entries.end());
  EXPECT_EQ(self->exe_file, "test_os");
  for (const ProcessEntry& e : entries) {
    EXPECT_GT(e.pid, 0);
    EXPECT_FALSE(e.exe_file.empty());
  }
}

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
  SetProcessServices(nullptr);
  EXPECT_NE(&CurrentProcessServices(), &fake);
}

}  // namespace
