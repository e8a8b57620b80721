// Everything the toolkit does that leaves the process goes through one backend.
#pragma once

#include <string>

class TApplication;
class TComponent;
class TTimer;

struct TScreenSize {
  int Width = 0;
  int Height = 0;
};

class TFormsBackend {
 public:
  virtual ~TFormsBackend() = default;
  // Shows the main form and serves messages and timers until the application is terminated.
  virtual void RunLoop(TApplication& app) = 0;
  // Handles what is pending, once, and returns.
  virtual void ProcessMessages(TApplication& app) = 0;
  // A modal box; returns the button pressed (IDOK, IDYES, IDNO, ...).
  virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
  // The standard display of an exception's message.
  virtual void ShowException(const std::string& message) = 0;
  virtual TScreenSize ScreenSize() const = 0;

  // View notifications: a component's shown state changed, or it is going away.
  virtual void ComponentChanged(TComponent*) {}
  virtual void ComponentDestroying(TComponent*) {}
  virtual void TimerChanged(TTimer*) {}
};
