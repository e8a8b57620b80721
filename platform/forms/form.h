// A window: its close query and close events, and its published methods.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/forms/control.h"

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TFormBorderStyle { bsSizeable, bsSingle, bsDialog };
enum class TPosition { poDesigned, poScreenCenter, poDesktopCenter };

class TMainMenu;
class TPopupMenu;

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  // Width and Height are the outer size; the client area is what the frame leaves.
  static constexpr int kFrameWidth = 8;
  static constexpr int kFrameHeight = 31;
  int ClientWidth() const { return Width() - kFrameWidth; }
  int ClientHeight() const { return Height() - kFrameHeight; }
  void SetClientSize(int w, int h) { SetBounds(Left(), Top(), w + kFrameWidth, h + kFrameHeight); }

  TFormBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TFormBorderStyle s) { border_style_ = s; }
  bool BorderIconMaximize() const { return maximize_icon_; }
  void SetBorderIconMaximize(bool v) { maximize_icon_ = v; }
  TPosition Position() const { return position_; }
  void SetPosition(TPosition p) { position_ = p; }

  TNotifyEvent OnCreate;
  std::function<void(TObject* Sender, bool& CanClose)> OnCloseQuery;
  std::function<void(TObject* Sender, TCloseAction& Action)> OnClose;

  // Runs OnCreate; an exception escaping it goes to the application's exception display.
  void DoCreate();
  // The close query, then the close; closing the main form ends the application.
  // An exception from either handler is shown and abandons the close.
  // A close requested while a modal box is open, or while this form's close is already under
  // way, waits until they have returned. While an event handler is on the stack (a run loop in
  // a click handler), the close query runs at once (it stops the run) and the close event, which
  // releases the controls, runs once the outermost handler has returned.
  void Close();
  bool CloseQuery();
  // True while a requested close waits.
  bool ClosePending() const { return close_pending_; }
  // Carries out a close that waited, as far as the present moment allows.
  void CloseIfPending();
  bool Showing() const { return showing_; }
  void Show();

  // The control that has the keyboard focus, or none.
  TWinControl* ActiveControl() const { return active_control_; }
  void SetActiveControl(TWinControl* c);

  // The menu bar above the client area; it adds to the window's height, not to the form's.
  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* menu);
  // The menu shown when the operator asks for one over a control of this form.
  TPopupMenu* PopupMenu() const { return popup_menu_; }
  void SetPopupMenu(TPopupMenu* menu) { popup_menu_ = menu; }
  // The operator asked for a menu over this control (right click): OnPopup prepares the
  // items, the backend shows the visible ones, and the item chosen is clicked. False when no
  // menu was shown, so the control may offer its own.
  bool ContextPopup(TControl* at);

  // Published methods, looked up by name to bind events at run time.
  void RegisterMethod(const std::string& name, TNotifyEvent method);
  TNotifyEvent MethodAddress(const std::string& name) const;

 private:
  friend class TControl;
  void ControlGone(TControl* c);
  // The close query with its exception shown; false when it refused or failed.
  bool bQuery_Allows();

  TFormBorderStyle border_style_ = TFormBorderStyle::bsSizeable;
  bool maximize_icon_ = true;
  TPosition position_ = TPosition::poDesigned;
  bool showing_ = false;
  bool closing_ = false;        // the close query or the close event runs now
  bool close_pending_ = false;  // a requested close waits for a box or a handler
  bool query_passed_ = false;   // the close query allowed the close that waits
  TWinControl* active_control_ = nullptr;
  TMainMenu* menu_ = nullptr;
  TPopupMenu* popup_menu_ = nullptr;
  std::map<std::string, TNotifyEvent> methods_;
};
