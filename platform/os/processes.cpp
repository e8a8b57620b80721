#include "platform/os/processes.h"

#include <string_view>

#include "platform/os/process_kernel.h"

namespace {

std::string BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::string sProcess_Exe_File(const std::string& exe_link, const std::string& command_line) {
  if (!exe_link.empty()) {
    std::string name = BaseName(exe_link);
    // A program file replaced while it runs is shown with this suffix.
    constexpr std::string_view DELETED = " (deleted)";
    if (name.size() > DELETED.size() && name.ends_with(DELETED)) name.resize(name.size() - DELETED.size());
    return name;
  }
  // The first argument ends at its NUL; a kernel thread has no arguments at all.
  const std::string_view line(command_line);
  return BaseName(line.substr(0, line.find('\0')));
}

std::vector<ProcessEntry> KernelProcessServices::Snapshot() {
  std::vector<ProcessEntry> entries;
  for (int32_t pid : kernel_.ProcessIds()) {
    std::string exe_file = sProcess_Exe_File(kernel_.ExeLink(pid), kernel_.CommandLine(pid));
    if (exe_file.empty()) continue;
    entries.push_back(ProcessEntry{pid, std::move(exe_file)});
  }
  return entries;
}

bool KernelProcessServices::SetRealtimePriorityClass(int32_t pid) {
  const int low = kernel_.FifoPriorityMin();
  const int middle = low + (kernel_.FifoPriorityMax() - low) / 2;
  std::vector<int32_t> threads = kernel_.ThreadIds(pid);
  if (threads.empty()) threads.push_back(pid);
  bool any = false;
  for (int32_t tid : threads) {
    ThreadScheduling now;
    if (!kernel_.GetScheduling(tid, now)) continue;
    // A thread already real-time at or above the class's level (another copy's time-critical
    // window thread) keeps its place: a class never lowers a thread.
    if (bPolicy_Is_Realtime(now.policy) && now.priority >= middle) {
      any = true;
      continue;
    }
    if (kernel_.SetFifo(tid, middle)) any = true;
  }
  return any;
}

bool KernelProcessServices::SetCurrentThreadTimeCritical() {
  const int32_t tid = kernel_.OwnThreadId();
  ThreadScheduling process;
  ThreadScheduling thread;
  if (!kernel_.GetScheduling(kernel_.OwnProcessId(), process) || !kernel_.GetScheduling(tid, thread))
    return false;
  if (bPolicy_Is_Realtime(process.policy)) {
    const int top = kernel_.FifoPriorityMax();
    if (thread.policy == SchedulingPolicy::Fifo && thread.priority == top) return true;
    return kernel_.SetFifo(tid, top);
  }
  // A process of the normal class: at most the highest normal priority. A thread that already
  // runs real-time is not lowered.
  if (bPolicy_Is_Realtime(thread.policy)) return true;
  constexpr int NICE_HIGHEST = -20;
  if (thread.policy == SchedulingPolicy::Normal && thread.nice <= NICE_HIGHEST) return true;
  if (kernel_.SetNormal(tid, NICE_HIGHEST)) return true;
  // Without privilege the resource limit may still allow part of the way.
  const int floor = kernel_.NiceFloor();
  if (floor > NICE_HIGHEST && floor < thread.nice) return kernel_.SetNormal(tid, floor);
  return false;
}

namespace {

ProcessServices* installed_services = nullptr;

}  // namespace

void SetProcessServices(ProcessServices* services) {
  installed_services = services;
}

ProcessServices& CurrentProcessServices() {
  static KernelProcessServices real_services(RealProcessKernel());
  return installed_services ? *installed_services : static_cast<ProcessServices&>(real_services);
}
