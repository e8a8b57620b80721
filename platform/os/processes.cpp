#include "platform/os/processes.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace {

namespace fs = std::filesystem;

bool IsNumber(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The bare file name of the process's executable: from its exe link, or, where that is
// not readable (another user's process, a kernel thread), from the name the kernel keeps.
std::string ExeFileName(const fs::path& proc_dir) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink(proc_dir / "exe", ec);
  if (!ec && !exe.empty()) {
    std::string name = exe.filename().string();
    // A program file replaced while it runs is shown with this suffix.
    constexpr std::string_view DELETED = " (deleted)";
    if (name.size() > DELETED.size() && name.ends_with(DELETED)) name.resize(name.size() - DELETED.size());
    return name;
  }
  std::ifstream comm(proc_dir / "comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

class ProcFsServices : public ProcessServices {
 public:
  std::vector<ProcessEntry> Snapshot() override {
    std::vector<ProcessEntry> entries;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
      const std::string pid = it->path().filename().string();
      if (!IsNumber(pid)) continue;
      const std::string exe_file = ExeFileName(it->path());
      if (exe_file.empty()) continue;  // gone while we looked
      entries.push_back(ProcessEntry{std::stoi(pid), exe_file});
    }
    return entries;
  }

  // The real-time class holds every thread of the process, as a priority class does, at
  // the middle of the real-time band; a time-critical thread sits at its top.
  bool SetRealtimePriorityClass(int32_t pid) override {
    const int low = sched_get_priority_min(SCHED_FIFO);
    const int high = sched_get_priority_max(SCHED_FIFO);
    sched_param param{};
    param.sched_priority = low + (high - low) / 2;
    bool any = false;
    std::error_code ec;
    const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
    for (fs::directory_iterator it(tasks, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string tid = it->path().filename().string();
      if (IsNumber(tid) && sched_setscheduler(std::stoi(tid), SCHED_FIFO, &param) == 0) any = true;
    }
    if (!any && sched_setscheduler(pid, SCHED_FIFO, &param) == 0) any = true;
    return any;
  }

  bool SetCurrentThreadTimeCritical() override {
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
  }
};

ProcFsServices procfs_services;
ProcessServices* installed_services = nullptr;

}  // namespace

void SetProcessServices(ProcessServices* services) {
  installed_services = services;
}

ProcessServices& CurrentProcessServices() {
  return installed_services ? *installed_services : static_cast<ProcessServices&>(procfs_services);
}
