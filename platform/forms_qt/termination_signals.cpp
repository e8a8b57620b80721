/*
 * Turns a termination signal into an ordinary call from the Qt loop: the handler's byte wakes the
 * notifier on the pipe's read end, which calls the callback. The pipe and the saved dispositions
 * are shared by the whole process, so an object made while another holds them installs nothing,
 * and its destructor then restores nothing.
 */
#include "platform/forms_qt/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace {

// The handler may only write to a pipe; the loop reads it and does the work.
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[3];
constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};

void vOn_Signal(int signal_number) {
  const char byte = static_cast<char>(signal_number);
  // The interrupted code may be about to read errno, which write() can change.
  const int saved = errno;
  [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

TTerminationSignals::TTerminationSignals(std::function<void()> on_request)
    : on_request_(std::move(on_request)) {
  if (g_pipe[0] >= 0) return;  // one backend at a time owns the signals
  // Non-blocking at both ends: the handler cannot hang on a full pipe, and the draining loop below
  // stops once the pipe is empty.
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    char bytes[16];
    // Signals that arrived close together are drained at once and make one call.
    while (read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (on_request_) on_request_();
  });
  struct sigaction action {};
  action.sa_handler = vOn_Signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
  installed_ = true;
}

TTerminationSignals::~TTerminationSignals() {
  if (!installed_) return;
  // Handlers go before the pipe, or a late signal would write to a closed descriptor.
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  notifier_.reset();
  close(g_pipe[0]);
  close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}
