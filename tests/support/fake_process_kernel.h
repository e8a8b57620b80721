// A process list and a scheduler in memory, with the kernel's rules on what an unprivileged
// process may do; nothing real is ever raised.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/os/process_kernel.h"

class FakeProcessKernel : public ProcessKernel {
 public:
  struct Process {
    std::string exe_link;      // empty: the link cannot be read
    std::string command_line;  // arguments, each followed by a NUL
    std::map<int32_t, ThreadScheduling> threads;
  };

  std::map<int32_t, Process> processes;
  int32_t own_pid = 0;
  int32_t own_tid = 0;
  bool privileged = false;  // root or CAP_SYS_NICE
  int nice_floor = 20;      // from RLIMIT_NICE: 20 allows no lower nice value

  ThreadScheduling& Thread(int32_t tid) {
    for (auto& [pid, process] : processes)
      if (auto it = process.threads.find(tid); it != process.threads.end()) return it->second;
    static ThreadScheduling none;
    none = {};
    return none;
  }

  std::vector<int32_t> ProcessIds() override {
    std::vector<int32_t> ids;
    for (const auto& [pid, process] : processes) ids.push_back(pid);
    return ids;
  }
  std::string ExeLink(int32_t pid) override { return processes.count(pid) ? processes[pid].exe_link : ""; }
  std::string CommandLine(int32_t pid) override {
    return processes.count(pid) ? processes[pid].command_line : "";
  }
  std::vector<int32_t> ThreadIds(int32_t pid) override {
    std::vector<int32_t> ids;
    if (processes.count(pid))
      for (const auto& [tid, thread] : processes[pid].threads) ids.push_back(tid);
    return ids;
  }
  int32_t OwnProcessId() override { return own_pid; }
  int32_t OwnThreadId() override { return own_tid; }
  bool GetScheduling(int32_t tid, ThreadScheduling& scheduling) override {
    for (const auto& [pid, process] : processes)
      if (auto it = process.threads.find(tid); it != process.threads.end()) {
        scheduling = it->second;
        return true;
      }
    return false;
  }
  bool SetFifo(int32_t tid, int priority) override {
    ThreadScheduling probe;
    if (!privileged || !GetScheduling(tid, probe)) return false;
    Thread(tid) = {SchedulingPolicy::Fifo, priority, probe.nice};
    return true;
  }
  bool SetNormal(int32_t tid, int nice) override {
    ThreadScheduling now;
    if (!GetScheduling(tid, now)) return false;
    // A lower nice value than the thread has needs privilege or room under the limit.
    if (!privileged && nice < now.nice && nice < nice_floor) return false;
    if (!privileged && bPolicy_Is_Realtime(now.policy)) return false;
    Thread(tid) = {SchedulingPolicy::Normal, 0, nice};
    return true;
  }
  int NiceFloor() override { return nice_floor; }
  int FifoPriorityMin() override { return 1; }
  int FifoPriorityMax() override { return 99; }
};
