// Processes that start their work at the same moment, as a line's stations whose runs end at
// once: each child waits until the parent lets all of them go, does its part and ends with its
// exit status (0 when all went well); the test expects every one to end with 0.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <vector>

inline void vProcesses_At_Once(int count, const std::function<int(int who)>& part) {
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::fflush(stdout);
  std::fflush(stderr);
  std::vector<pid_t> pids;
  for (int who = 0; who < count; ++who) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(start[1]);
      char byte;
      if (read(start[0], &byte, 1) != 0) _exit(9);  // all of them go when the parent lets go
      _exit(part(who));
    }
    pids.push_back(pid);
  }
  close(start[0]);
  close(start[1]);
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}
