// The application object: title, forms, message loop, message boxes, exception display.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/backend.h"
#include "platform/forms/form.h"
#include "platform/forms/message_box.h"

class TApplication {
 public:
  explicit TApplication(std::unique_ptr<TFormsBackend> backend);
  ~TApplication();  // destroys its forms

  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& t) { title_ = t; }

  // Creates a form owned by the application; the first one becomes the main form.
  // Its OnCreate runs before this returns.
  template <class F>
  void CreateForm(F*& ref) {
    F* form = new F(nullptr);
    forms_.push_back(form);
    if (!main_form_) main_form_ = form;
    ref = form;
    form->DoCreate();
  }
  TForm* MainForm() const { return main_form_; }
  const std::vector<TForm*>& Forms() const { return forms_; }

  void Run();
  void ProcessMessages();
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }

  int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
  // Modal dialogs and record windows, shown by the same backend as the boxes.
  bool SaveFileDialog(const std::string& caption, const std::string& filter, std::string& path);
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
  void ShowPlot(const TPlot& plot);
  bool WriteReport(const TReportPage& page, const std::string& path, std::string& error);
  void ShowException(const std::exception& e);
  void ShowException(const std::string& message);

  TFormsBackend& Backend() { return *backend_; }
  TScreenSize ScreenSize() const { return backend_->ScreenSize(); }

 private:
  std::unique_ptr<TFormsBackend> backend_;
  std::string title_;
  std::vector<TForm*> forms_;
  TForm* main_form_ = nullptr;
  bool terminated_ = false;
};

// The one application object of the process, or none.
extern TApplication* Application;

// The screen the window is shown on.
struct TScreen {
  int Width() const;
  int Height() const;
};
extern TScreen* Screen;
