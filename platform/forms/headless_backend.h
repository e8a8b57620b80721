// The backend of the tests: no window; message boxes are recorded and answered from a script.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/backend.h"

class THeadlessBackend : public TFormsBackend {
 public:
  struct Box {
    std::string Text;
    std::string Caption;
    unsigned Flags = 0;
    unsigned Icon() const;
    unsigned Buttons() const;
  };

  void RunLoop(TApplication& app) override;
  void ProcessMessages(TApplication& app) override;
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  void ShowException(const std::string& message) override;
  TScreenSize ScreenSize() const override { return screen; }

  // Fires every enabled timer once. Returns how many fired.
  int FireTimers();

  std::vector<Box> Boxes;            // every box shown, in order
  std::deque<int> Answers;           // answers to give, first to last; then IDYES / IDOK
  std::vector<std::string> Exceptions;
  TScreenSize screen{1920, 1080};
  int ProcessMessagesCalls = 0;
  // Runs inside every ProcessMessages: what the operator does while a run goes on.
  std::function<void()> OnProcessMessages;
  // Runs when a box is shown, after it was recorded (for example to check state at that moment).
  std::function<void(const Box&)> OnMessageBox;
};
