// The process snapshot and the priority of processes and threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ProcessEntry {
  int32_t pid = 0;
  std::string exe_file;  // bare file name of the executable, without folder
};

class ProcessServices {
 public:
  virtual ~ProcessServices() = default;
  virtual std::vector<ProcessEntry> Snapshot() = 0;
  // Puts the process in the real-time class; false when refused.
  virtual bool SetRealtimePriorityClass(int32_t pid) = 0;
  // Makes the calling thread time-critical; false when refused.
  virtual bool SetCurrentThreadTimeCritical() = 0;
};

// The real services read /proc and map the real-time class to SCHED_FIFO.
// Tests install a fake; none puts the real one back.
void SetProcessServices(ProcessServices* services);
ProcessServices& CurrentProcessServices();
