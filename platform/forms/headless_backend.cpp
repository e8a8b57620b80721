/*
 * Stands in for a window by recording what the program shows and answering from queues filled
 * beforehand, with a default once a queue is empty. Boxes and dialogs run their hook between
 * recording and answering, so a hook can still queue the answer to the very box it sees. The run
 * loop fires timers in rounds until a round fires none, the application terminates or 1000 rounds
 * have passed.
 */
#include "platform/forms/headless_backend.h"

#include <algorithm>
#include <fstream>

#include "platform/forms/application.h"
#include "platform/forms/menu.h"
#include "platform/forms/message_box.h"
#include "platform/forms/timer.h"

unsigned THeadlessBackend::Box::Icon() const {
  return Flags & MB_ICON_MASK;
}
unsigned THeadlessBackend::Box::Buttons() const {
  return Flags & MB_BUTTONS_MASK;
}

void THeadlessBackend::RunLoop(TApplication& app) {
  if (app.MainForm()) app.MainForm()->Show();
  // With no operator, the loop serves the timers until nothing is pending.
  for (int round = 0; round < 1000 && !app.Terminated(); ++round)
    if (FireTimers() == 0) break;
}

void THeadlessBackend::ProcessMessages(TApplication&) {
  ++ProcessMessagesCalls;
  if (OnProcessMessages) {
    // Calling a copy lets the handler replace or clear OnProcessMessages while it runs.
    auto handler = OnProcessMessages;
    handler();
  }
}

int THeadlessBackend::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  Boxes.push_back(Box{text, caption, flags});
  if (OnMessageBox) {
    auto handler = OnMessageBox;
    handler(Boxes.back());
  }
  if (!Answers.empty()) {
    int answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  // Flags 0x24 mask to 0x04, MB_YESNO, and give IDYES; MB_OKCANCEL gives IDOK.
  return (flags & MB_BUTTONS_MASK) == MB_YESNO ? IDYES : IDOK;
}

void THeadlessBackend::ShowException(const std::string& message) {
  Exceptions.push_back(message);
}

int THeadlessBackend::FireTimers() {
  std::vector<TTimer*> timers = TTimer::All();
  int fired = 0;
  for (TTimer* t : timers) {
    // A handler may have destroyed a timer that is still in the copy.
    const auto& live = TTimer::All();
    if (std::find(live.begin(), live.end(), t) == live.end()) continue;
    if (!t->Enabled()) continue;
    t->Tick();
    ++fired;
  }
  return fired;
}

TMenuItem* THeadlessBackend::PopupMenu(TPopupMenu& menu) {
  std::vector<std::string> shown;
  TMenuItem* chosen = nullptr;
  // An answer is used up even when no visible top-level item carries its caption; the result is
  // then null, as for a dismissed menu.
  const std::string answer = PopupAnswers.empty() ? std::string() : PopupAnswers.front();
  if (!PopupAnswers.empty()) PopupAnswers.pop_front();
  for (int i = 0; i < menu.Items().Count(); ++i) {
    TMenuItem* item = menu.Items().Items(i);
    if (!item->Visible()) continue;
    shown.push_back(item->Caption());
    if (!answer.empty() && item->Caption() == answer) chosen = item;
  }
  Popups.push_back(shown);
  return chosen;
}

namespace {

// Returns false only when the script holds an empty optional, and value then keeps its text. With
// no script left, the proposed text stands and the result is true.
bool bDialog_Answer(THeadlessBackend& backend, const THeadlessBackend::Dialog& dialog, std::string& value) {
  backend.Dialogs.push_back(dialog);
  if (backend.OnDialog) {
    auto handler = backend.OnDialog;
    handler(backend.Dialogs.back());
  }
  if (backend.DialogAnswers.empty()) return true;
  std::optional<std::string> answer = backend.DialogAnswers.front();
  backend.DialogAnswers.pop_front();
  if (!answer) return false;
  value = *answer;
  return true;
}

}  // namespace

bool THeadlessBackend::SaveFileDialog(const std::string& caption, const std::string& filter,
                                      std::string& path) {
  return bDialog_Answer(*this, Dialog{caption, filter, path}, path);
}

bool THeadlessBackend::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  return bDialog_Answer(*this, Dialog{caption, prompt, value}, value);
}
