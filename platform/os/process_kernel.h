// What the priority services need of Linux: the process list under /proc and the scheduling of
// threads. The real kernel is one implementation; tests give a fake one, so no test ever changes
// a real priority.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class SchedulingPolicy { Normal, Batch, Idle, Fifo, RoundRobin };

struct ThreadScheduling {
  SchedulingPolicy policy = SchedulingPolicy::Normal;
  int priority = 0;  // the real-time priority; 0 for the other policies
  int nice = 0;      // the nice value; counts for the normal policies only
  bool operator==(const ThreadScheduling&) const = default;
};

inline bool bPolicy_Is_Realtime(SchedulingPolicy policy) {
  return policy == SchedulingPolicy::Fifo || policy == SchedulingPolicy::RoundRobin;
}

class ProcessKernel {
 public:
  virtual ~ProcessKernel() = default;
  virtual std::vector<int32_t> ProcessIds() = 0;
  // Where /proc/PID/exe points; empty when the link cannot be read.
  virtual std::string ExeLink(int32_t pid) = 0;
  // /proc/PID/cmdline as the kernel gives it: every argument followed by a NUL.
  virtual std::string CommandLine(int32_t pid) = 0;
  virtual std::vector<int32_t> ThreadIds(int32_t pid) = 0;
  virtual int32_t OwnProcessId() = 0;
  virtual int32_t OwnThreadId() = 0;
  // False when the thread is gone or cannot be asked.
  virtual bool GetScheduling(int32_t tid, ThreadScheduling& scheduling) = 0;
  // SCHED_FIFO at the priority; false when refused.
  virtual bool SetFifo(int32_t tid, int priority) = 0;
  // The normal policy (SCHED_OTHER) at the nice value; false when refused.
  virtual bool SetNormal(int32_t tid, int nice) = 0;
  // The lowest nice value this process may take without privilege (RLIMIT_NICE); 20 when none.
  virtual int NiceFloor() = 0;
  virtual int FifoPriorityMin() = 0;
  virtual int FifoPriorityMax() = 0;
};

// /proc and the scheduler of the running system.
ProcessKernel& RealProcessKernel();

// The bytes of a file under /proc, as many as could be read: a process that ends while its file
// is read (ESRCH), or a name that is no plain file, gives what was read so far, never an error.
std::string ProcFileContents(const std::string& path);
