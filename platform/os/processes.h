// The process snapshot and the priority of processes and threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ProcessKernel;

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
  // Puts the calling thread at the top of its own process's class; false when refused.
  virtual bool SetCurrentThreadTimeCritical() = 0;
};

// The services with their Windows meaning over a Linux kernel:
// - the snapshot names each process by the file name of its exe link, or, where that cannot be
//   read, by the file name of its first command-line argument (never the short `comm` name);
// - the real-time class is SCHED_FIFO at the middle of the band for every thread of the process,
//   and a thread already there or higher keeps its place;
// - time-critical is the top of the calling process's own class: the top real-time priority
//   when the process is in the real-time class (its main thread runs real-time), otherwise the
//   normal policy at the lowest nice value permitted.
class KernelProcessServices : public ProcessServices {
 public:
  explicit KernelProcessServices(ProcessKernel& kernel) : kernel_(kernel) {}
  std::vector<ProcessEntry> Snapshot() override;
  bool SetRealtimePriorityClass(int32_t pid) override;
  bool SetCurrentThreadTimeCritical() override;

 private:
  ProcessKernel& kernel_;
};

// The bare executable file name of a process, from its exe link or else its command line;
// empty when neither names it (a kernel thread, a process gone while we looked).
std::string sProcess_Exe_File(const std::string& exe_link, const std::string& command_line);

// The real services run over the real kernel. Tests install a fake; none puts the real one back.
void SetProcessServices(ProcessServices* services);
ProcessServices& CurrentProcessServices();
