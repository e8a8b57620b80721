// Runs a piece of a test as the unprivileged user nobody, in a child process, so that file
// permissions bind even when the tests run as root.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

constexpr uid_t NOBODY_USER = 65534;
constexpr gid_t NOBODY_GROUP = 65534;

// The owner a test gives a file that the child is to find its own: nobody under root, else us.
inline uid_t Test_File_Owner() {
  return ::geteuid() == 0 ? NOBODY_USER : ::geteuid();
}
inline gid_t Test_File_Group() {
  return ::geteuid() == 0 ? NOBODY_GROUP : ::getegid();
}

// The child's exit code of `body` (an int from 0 to 99), run as nobody when we are root and as
// ourselves otherwise; 100 when the child could not give up root, -1 when it did not exit.
template <typename Body>
int Run_As_Nobody(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(NOBODY_GROUP, NOBODY_GROUP, NOBODY_GROUP) != 0 ||
         ::setresuid(NOBODY_USER, NOBODY_USER, NOBODY_USER) != 0)) {
      ::_exit(100);
    }
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
