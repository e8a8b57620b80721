/*
 * Turns termination signals into a number the program polls: the signal handler stores it in
 * g_requested, and the functions below read or reset it.
 */
#include "platform/os/console.h"

#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t g_requested = 0;

extern "C" void vNote_Request(int signal_number) {
  if (g_requested == 0) g_requested = signal_number;
}

}  // namespace

void vTermination_Requests_Catch() {
  struct sigaction action {};
  action.sa_handler = vNote_Request;
  sigemptyset(&action.sa_mask);
  // SA_RESTART is not set, so a blocking call can return with EINTR and give the program a chance
  // to look.
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal_number, &action, nullptr);
}

void vBroken_Pipe_Ignore() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGPIPE, &action, nullptr);
}

int iTermination_Requested() {
  return g_requested;
}

void vTermination_Request_Forget() {
  g_requested = 0;
}

bool bStandard_Error_Is_Terminal() {
  return ::isatty(STDERR_FILENO) == 1;
}
