// A request to end the program from outside (SIGTERM, SIGINT, SIGHUP: the terminal's Ctrl+C, a
// logout) becomes a close request of the main window, so a run is stopped and Settings.ini is
// saved exactly as when the operator closes the window.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

class TTerminationSignals {
 public:
  // `on_request` runs from the Qt loop (never inside the signal handler) once per signal.
  explicit TTerminationSignals(std::function<void()> on_request);
  ~TTerminationSignals();  // puts the previous signal dispositions back
  TTerminationSignals(const TTerminationSignals&) = delete;
  TTerminationSignals& operator=(const TTerminationSignals&) = delete;

 private:
  std::function<void()> on_request_;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool installed_ = false;
};
