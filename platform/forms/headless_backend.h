// The backend of the tests: no window; message boxes are recorded and answered from a script.
#pragma once

#include <deque>
#include <functional>
#include <optional>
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
  TMenuItem* PopupMenu(TPopupMenu& menu) override;
  bool SaveFileDialog(const std::string& caption, const std::string& filter, std::string& path) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;

  // Fires every enabled timer once. Returns how many fired.
  int FireTimers();

  std::vector<Box> Boxes;   // every box shown, in order
  std::deque<int> Answers;  // answers to give, first to last; then IDYES / IDOK
  std::vector<std::string> Exceptions;
  TScreenSize screen{1920, 1080};
  int ProcessMessagesCalls = 0;
  // Runs inside every ProcessMessages: what the operator does while a run goes on.
  std::function<void()> OnProcessMessages;
  // Runs when a box is shown, after it was recorded (for example to check state at that moment).
  std::function<void(const Box&)> OnMessageBox;

  // File and input dialogs, recorded and answered like boxes.
  struct Dialog {
    std::string Caption;
    std::string Prompt;  // the filter of a file dialog
    std::string Proposed;
  };
  std::vector<Dialog> Dialogs;
  // First to last: a text to give, or none to cancel; then the proposed text is accepted.
  std::deque<std::optional<std::string>> DialogAnswers;
  // Runs while a dialog is open, after it was recorded.
  std::function<void(const Dialog&)> OnDialog;
  // Pop-up menus shown, as the captions of their visible items; answered by the caption of the
  // item to choose, first to last; then dismissed.
  std::vector<std::vector<std::string>> Popups;
  std::deque<std::string> PopupAnswers;
};
