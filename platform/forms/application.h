// The application object: title, forms, message loop, message boxes, exception display.
#pragma once

#include <cstdlib>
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
  // Handles what is pending, once; a close that waited for a box is then carried out as far
  // as the handlers still on the stack allow (see TForm::Close).
  void ProcessMessages();
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  // What the program entry returns: 0, the program's status for a requested end whose close was
  // refused (EXIT_FAILURE unless the program names its own), or what the program set before it
  // ended.
  int ExitCode() const { return exit_code_; }
  void SetExitCode(int code) { exit_code_ = code; }
  void SetEndRefusedExitCode(int code) { end_refused_exit_code_ = code; }

  // A request to end from outside the window (a termination signal). The main form closes
  // through its ordinary close path, at once or as soon as an open box and the handlers on the
  // stack have returned. Nobody is there to read a box: if the close event refuses the close
  // (the settings could not be saved), the refusal goes to standard error and the program ends
  // all the same, with the end-refused exit code. Boxes shown from then on (the notice of a
  // lowered rate after the run stops, say) do not wait either: their caption and text go to
  // standard error and they take the answer of Esc.
  void RequestEnd();
  bool EndRequested() const { return end_requested_; }

  // How many modal boxes are open now.
  int ModalDepth() const { return modal_depth_; }
  // Carries out every close that waited for an open box or a running handler, as far as the
  // present moment allows.
  void CarryOutPendingCloses();
  // A form's close was abandoned by its close event or an exception.
  void CloseAbandoned(TForm* form);

  int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
  // Modal dialogs, shown by the same backend as the boxes.
  bool SaveFileDialog(const std::string& caption, const std::string& filter, std::string& path);
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
  // A pop-up menu waits like a box; the item chosen, or none.
  TMenuItem* PopupMenu(TPopupMenu& menu);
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
  bool end_requested_ = false;
  int exit_code_ = 0;
  int end_refused_exit_code_ = EXIT_FAILURE;
  int modal_depth_ = 0;
};

// The one application object of the process, or none.
extern TApplication* Application;

// The screen the window is shown on.
struct TScreen {
  int Width() const;
  int Height() const;
};
extern TScreen* Screen;
