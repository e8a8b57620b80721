/*
 * Answers message boxes without waiting for anyone: the text goes to the error stream and the
 * reply is computed from the button flags.
 */
#include "app/batch/batch_backend.h"

#include "platform/forms/message_box.h"

int iEscape_Answer(unsigned flags) {
  switch (flags & MB_BUTTONS_MASK) {
    case MB_OKCANCEL:
      return IDCANCEL;
    case MB_YESNO:
      return IDNO;
    default:
      return IDOK;
  }
}

int TBatchBackend::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  err_ << "\n" << caption << ": " << text << std::endl;
  // Only Yes/No boxes are affected; an OK/Cancel box still gets Cancel while the flag is set.
  if (AnswerQuestionsYes && (flags & MB_BUTTONS_MASK) == MB_YESNO) return IDYES;
  return iEscape_Answer(flags);
}

void TBatchBackend::ShowException(const std::string& message) {
  Exceptions.push_back(message);
  err_ << "\nОшибка: " << message << std::endl;
}
