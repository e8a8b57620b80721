// The toolkit's backend of a batch run: no window, no person. Every box goes to standard error
// as "caption: text" and takes the answer Esc would give; dialogs are cancelled; the run's
// progress is drawn on standard error.
#pragma once

#include <ostream>

#include "platform/forms/headless_backend.h"

class TBatchBackend : public THeadlessBackend {
 public:
  explicit TBatchBackend(std::ostream& err) : err_(err) {}
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  void ShowException(const std::string& message) override;
  bool SaveFileDialog(const std::string&, const std::string&, std::string&) override { return false; }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
  TMenuItem* PopupMenu(TPopupMenu&) override { return nullptr; }

  // While set, a question is answered "Да" (the self-test's question, which --self-test answers).
  bool AnswerQuestionsYes = false;

 private:
  std::ostream& err_;
};

// The answer Esc gives to a box of these buttons: Cancel where there is one, else No, else OK.
int iEscape_Answer(unsigned flags);
