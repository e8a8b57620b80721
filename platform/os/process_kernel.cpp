/*
 * Answers questions about processes and threads from /proc and the scheduler system calls, behind
 * the ProcessKernel interface. Numeric folder names become ids; a process id then leads to its exe
 * link, command line and task folder, and a thread id goes to the scheduler calls. LinuxKernel
 * keeps no state, so an id may be gone by the next call, and that shows as an empty result or
 * false.
 */
#include "platform/os/process_kernel.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The empty string needs its own test because all_of is true for an empty range. The unsigned char
// parameter keeps isdigit defined for bytes above 127.
bool IsNumber(std::string_view s) {
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::vector<int32_t> NumberedEntries(const fs::path& folder) {
  std::vector<int32_t> ids;
  std::error_code ec;
  // The error_code forms keep a vanished folder from throwing: the loop stops at the first error
  // and the ids gathered so far are returned.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsNumber(name)) ids.push_back(std::stoi(name));
  }
  return ids;
}

fs::path ProcessFolder(int32_t pid) {
  return fs::path("/proc") / std::to_string(pid);
}

class LinuxKernel : public ProcessKernel {
 public:
  std::vector<int32_t> ProcessIds() override { return NumberedEntries("/proc"); }

  std::string ExeLink(int32_t pid) override {
    std::error_code ec;
    const fs::path exe = fs::read_symlink(ProcessFolder(pid) / "exe", ec);
    return ec ? std::string() : exe.string();
  }

  std::string CommandLine(int32_t pid) override { return ProcFileContents(ProcessFolder(pid) / "cmdline"); }

  std::vector<int32_t> ThreadIds(int32_t pid) override {
    return NumberedEntries(ProcessFolder(pid) / "task");
  }

  int32_t OwnProcessId() override { return static_cast<int32_t>(getpid()); }
  int32_t OwnThreadId() override { return static_cast<int32_t>(syscall(SYS_gettid)); }

  bool GetScheduling(int32_t tid, ThreadScheduling& scheduling) override {
    const int policy = sched_getscheduler(tid);
    sched_param param{};
    if (policy < 0 || sched_getparam(tid, &param) != 0) return false;
    // A nice value of -1 is a valid answer from getpriority, so only errno, cleared beforehand,
    // tells it from a failure.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (errno != 0) return false;
    // The kernel may report the reset-on-fork flag within the policy; left in, a FIFO thread would
    // match no case and read as Normal.
    switch (policy & ~SCHED_RESET_ON_FORK) {
      case SCHED_FIFO:
        scheduling.policy = SchedulingPolicy::Fifo;
        break;
      case SCHED_RR:
        scheduling.policy = SchedulingPolicy::RoundRobin;
        break;
      case SCHED_BATCH:
        scheduling.policy = SchedulingPolicy::Batch;
        break;
      case SCHED_IDLE:
        scheduling.policy = SchedulingPolicy::Idle;
        break;
      default:
        scheduling.policy = SchedulingPolicy::Normal;
        break;
    }
    scheduling.priority = param.sched_priority;
    scheduling.nice = nice;
    return true;
  }

  bool SetFifo(int32_t tid, int priority) override {
    sched_param param{};
    param.sched_priority = priority;
    return sched_setscheduler(tid, SCHED_FIFO, &param) == 0;
  }

  bool SetNormal(int32_t tid, int nice) override {
    const int policy = sched_getscheduler(tid);
    if (policy < 0) return false;
    // Batch and idle threads change policy here too, with the priority 0 that SCHED_OTHER demands.
    // A thread already normal skips the call and only its nice value is set.
    if ((policy & ~SCHED_RESET_ON_FORK) != SCHED_OTHER) {
      sched_param param{};
      if (sched_setscheduler(tid, SCHED_OTHER, &param) != 0) return false;
    }
    // On Linux the nice value of a thread id is that thread's alone.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0;
  }

  int NiceFloor() override {
    rlimit limit{};
    // 20 lies one above the weakest nice value, 19, so a caller testing for a floor below a
    // thread's nice value finds no room.
    if (getrlimit(RLIMIT_NICE, &limit) != 0) return 20;
    if (limit.rlim_cur == RLIM_INFINITY) return -20;
    // The limit counts down from 20: a limit of 40 allows -20, a limit of 0 or 1 allows nothing.
    const rlim_t allowed = std::min<rlim_t>(limit.rlim_cur, 40);
    // A limit of 30 gives 20 - 30 = -10. Capping at 40 before the cast keeps a huge limit from
    // overflowing int.
    return std::max(-20, 20 - static_cast<int>(allowed));
  }

  int FifoPriorityMin() override { return sched_get_priority_min(SCHED_FIFO); }
  int FifoPriorityMax() override { return sched_get_priority_max(SCHED_FIFO); }
};

}  // namespace

std::string ProcFileContents(const std::string& path) {
  std::string contents;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return contents;
  char buffer[4096];
  // Files under /proc commonly report size 0, so the length is found only by reading to the end.
  // An interrupted read is retried; any other error ends the loop and keeps the earlier bytes.
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    contents.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return contents;
}

ProcessKernel& RealProcessKernel() {
  static LinuxKernel kernel;
  return kernel;
}
