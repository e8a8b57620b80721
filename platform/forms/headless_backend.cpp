#include "platform/forms/headless_backend.h"

#include <algorithm>

#include "platform/forms/application.h"
#include "platform/forms/message_box.h"
#include "platform/forms/timer.h"

unsigned THeadlessBackend::Box::Icon() const { return Flags & MB_ICON_MASK; }
unsigned THeadlessBackend::Box::Buttons() const { return Flags & MB_BUTTONS_MASK; }

void THeadlessBackend::RunLoop(TApplication& app) {
  if (app.MainForm()) app.MainForm()->Show();
  // With no operator, the loop serves the timers until nothing is pending.
  for (int round = 0; round < 1000 && !app.Terminated(); ++round)
    if (FireTimers() == 0) break;
}

void THeadlessBackend::ProcessMessages(TApplication&) {
  ++ProcessMessagesCalls;
  if (OnProcessMessages) {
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
  return (flags & MB_BUTTONS_MASK) == MB_YESNO ? IDYES : IDOK;
}

void THeadlessBackend::ShowException(const std::string& message) { Exceptions.push_back(message); }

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
