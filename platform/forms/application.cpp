#include "platform/forms/application.h"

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

void TApplication::ProcessMessages() { backend_->ProcessMessages(*this); }

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return backend_->MessageBox(text, caption, flags);
}

bool TApplication::SaveFileDialog(const std::string& caption, const std::string& filter, std::string& path) {
  return backend_->SaveFileDialog(caption, filter, path);
}

bool TApplication::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  return backend_->InputQuery(caption, prompt, value);
}

void TApplication::ShowPlot(const TPlot& plot) { backend_->ShowPlot(plot); }

bool TApplication::WriteReport(const TReportPage& page, const std::string& path, std::string& error) {
  return backend_->WriteReport(page, path, error);
}

void TApplication::ShowException(const std::exception& e) { backend_->ShowException(e.what()); }

void TApplication::ShowException(const std::string& message) { backend_->ShowException(message); }

int TScreen::Width() const { return Application ? Application->ScreenSize().Width : 0; }
int TScreen::Height() const { return Application ? Application->ScreenSize().Height : 0; }
