#include "platform/forms/application.h"

#include <algorithm>
#include <iostream>

#include "platform/os/message_box_a.h"

TApplication* Application = nullptr;

namespace {
TScreen g_screen;
}
TScreen* Screen = &g_screen;

TApplication::TApplication(std::unique_ptr<TFormsBackend> backend) : backend_(std::move(backend)) {
  Application = this;
  // Boxes with no owner window are shown by the same backend as the application's own.
  SetMessageBoxHandler([this](const std::string& text, const std::string& caption, unsigned flags) {
    return MessageBox(text, caption, flags);
  });
}

TApplication::~TApplication() {
  while (!forms_.empty()) {
    TForm* form = forms_.back();
    forms_.pop_back();
    delete form;
  }
  main_form_ = nullptr;
  SetMessageBoxHandler({});
  if (Application == this) Application = nullptr;
}

void TApplication::Run() {
  if (!main_form_ || terminated_) return;
  backend_->RunLoop(*this);
}

void TApplication::ProcessMessages() {
  backend_->ProcessMessages(*this);
  CarryOutPendingCloses();
}

namespace {
// Counts a box as open while it waits, also when an exception leaves it.
class TModalScope {
 public:
  explicit TModalScope(int& depth) : depth_(depth) { ++depth_; }
  ~TModalScope() { --depth_; }
  TModalScope(const TModalScope&) = delete;
  TModalScope& operator=(const TModalScope&) = delete;

 private:
  int& depth_;
};
}  // namespace

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  if (end_requested_) {
    // The program is ending on a request from outside: the box would wait for nobody. Its text
    // goes to standard error and it takes the answer of Esc.
    std::cerr << caption << ": " << text << '\n';
    switch (flags & MB_BUTTONS_MASK) {
      case MB_YESNO:
        return IDNO;
      case MB_OKCANCEL:
        return IDCANCEL;
      default:
        return IDOK;
    }
  }
  TModalScope scope(modal_depth_);
  return backend_->MessageBox(text, caption, flags);
}

bool TApplication::SaveFileDialog(const std::string& caption, const std::string& filter, std::string& path) {
  // Like a box: nobody answers once the program is ending, and a close waits while it is open.
  if (end_requested_) return false;
  TModalScope scope(modal_depth_);
  return backend_->SaveFileDialog(caption, filter, path);
}

bool TApplication::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  if (end_requested_) return false;
  TModalScope scope(modal_depth_);
  return backend_->InputQuery(caption, prompt, value);
}

TMenuItem* TApplication::PopupMenu(TPopupMenu& menu) {
  if (end_requested_) return nullptr;
  TModalScope scope(modal_depth_);
  return backend_->PopupMenu(menu);
}

void TApplication::ShowException(const std::exception& e) {
  ShowException(std::string(e.what()));
}

void TApplication::ShowException(const std::string& message) {
  if (end_requested_) {
    // The program is ending on a request from outside: a box would wait for nobody.
    std::cerr << message << '\n';
    return;
  }
  TModalScope scope(modal_depth_);
  backend_->ShowException(message);
}

void TApplication::RequestEnd() {
  end_requested_ = true;
  // Before the window is shown (a question during its creation) there is no close path yet.
  if (!main_form_ || !main_form_->Showing()) {
    Terminate();
    return;
  }
  main_form_->Close();
}

void TApplication::CarryOutPendingCloses() {
  if (modal_depth_ > 0) return;
  // Called after every round of messages, in a run every cycle: with no close waiting, the list
  // is not copied.
  if (std::none_of(forms_.begin(), forms_.end(), [](const TForm* form) { return form->ClosePending(); }))
    return;
  const std::vector<TForm*> forms = forms_;
  for (TForm* form : forms) {
    if (std::find(forms_.begin(), forms_.end(), form) == forms_.end()) continue;
    form->CloseIfPending();
  }
}

void TApplication::CloseAbandoned(TForm* form) {
  if (!end_requested_ || form != main_form_) return;
  exit_code_ = end_refused_exit_code_;
  Terminate();
}

int TScreen::Width() const {
  return Application ? Application->ScreenSize().Width : 0;
}
int TScreen::Height() const {
  return Application ? Application->ScreenSize().Height : 0;
}
