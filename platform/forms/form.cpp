/*
 * Runs a window's create event, its close in two steps, its focus, its menus and its methods found
 * by name. Close() either finishes at once or leaves the request in close_pending_, which
 * CloseIfPending() takes up when no box is open and no close is running. Between these calls
 * closing_ bars re-entry, and query_passed_ keeps the query's consent so that it is not asked for
 * twice.
 */
#include "platform/forms/form.h"

#include "platform/forms/application.h"
#include "platform/forms/menu.h"

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {}

TForm::~TForm() = default;

void TForm::DoCreate() {
  try {
    FireEvent(OnCreate, this);
  } catch (const std::exception& e) {
    if (Application) Application->ShowException(e);
  } catch (...) {
    if (Application) Application->ShowException(std::string());
  }
}

bool TForm::CloseQuery() {
  bool can_close = true;
  if (OnCloseQuery) {
    // The copy lets the handler replace OnCloseQuery while it runs, but the form must outlive the
    // call, since Close() writes its flags afterwards.
    auto handler = OnCloseQuery;
    TEventNestingScope handler_runs;
    handler(this, can_close);
  }
  return can_close;
}

bool TForm::bQuery_Allows() {
  try {
    return CloseQuery();
  } catch (const std::exception& e) {
    if (Application) Application->ShowException(e);
  } catch (...) {
    if (Application) Application->ShowException(std::string());
  }
  return false;
}

void TForm::Close() {
  if (closing_ || (Application && Application->ModalDepth() > 0)) {
    close_pending_ = true;
    return;
  }
  if (EventNesting() > 0) {
    // A handler below may still use the controls: they are released once it has returned.
    if (!query_passed_) {
      closing_ = true;
      // A second Close() from the same handler finds the consent and does not ask again; after a
      // refusal it asks anew.
      query_passed_ = bQuery_Allows();
      closing_ = false;
    }
    if (query_passed_) close_pending_ = true;
    return;
  }

  // Cleared first, so finding it set at the end means another request came meanwhile.
  close_pending_ = false;
  closing_ = true;
  bool closed = false;
  bool abandoned = false;
  try {
    if (query_passed_ || CloseQuery()) {
      query_passed_ = false;
      TCloseAction action = TCloseAction::caHide;
      if (OnClose) {
        auto handler = OnClose;
        TEventNestingScope handler_runs;
        handler(this, action);
      }
      // The other actions all end alike here, with the form no longer showing. A refused query is
      // neither closed nor abandoned, so CloseAbandoned() is not called for it.
      if (action == TCloseAction::caNone) {
        abandoned = true;
      } else {
        if (Application && Application->MainForm() == this) Application->Terminate();
        showing_ = false;
        Changed();
        closed = true;
      }
    }
  } catch (const std::exception& e) {
    // A failed close leaves the window open; the operator may close it again.
    if (Application) Application->ShowException(e);
    abandoned = true;
  } catch (...) {
    if (Application) Application->ShowException(std::string());
    abandoned = true;
  }
  query_passed_ = false;
  closing_ = false;
  if (abandoned && Application) Application->CloseAbandoned(this);
  if (closed) close_pending_ = false;
  // A request that came while this close ran (during one of its boxes) is served now.
  if (close_pending_ && !(Application && Application->Terminated())) CloseIfPending();
}

void TForm::CloseIfPending() {
  if (!close_pending_ || closing_) return;
  if (Application && Application->ModalDepth() > 0) return;
  // Cleared before the call, because Close() sets it again if it still has to wait.
  close_pending_ = false;
  Close();
}

void TForm::Show() {
  if (showing_) return;
  showing_ = true;
  Changed();
}

void TForm::SetActiveControl(TWinControl* c) {
  if (c == active_control_) return;
  active_control_ = c;
  Changed();
}

void TForm::RegisterMethod(const std::string& name, TNotifyEvent method) {
  methods_[name] = std::move(method);
}

TNotifyEvent TForm::MethodAddress(const std::string& name) const {
  auto it = methods_.find(name);
  // An unknown name gives an empty handler, which FireEvent ignores.
  return it == methods_.end() ? TNotifyEvent() : it->second;
}

void TForm::ControlGone(TControl* c) {
  // Without this the focus pointer would outlive the control.
  if (active_control_ == c) active_control_ = nullptr;
}

void TForm::SetMenu(TMainMenu* menu) {
  if (menu == menu_) return;
  menu_ = menu;
  Changed();
  // The menu is null when the bar is taken away, and the backend is told that too.
  if (Application) Application->Backend().MenuChanged(menu);
}

bool TForm::ContextPopup(TControl* at) {
  // Held locally because the chosen item's handler may destroy the form, and popup_menu_ with it.
  TPopupMenu* popup = popup_menu_;
  if (!popup || !Application) return false;
  popup->PopupComponent = at;
  FireEvent(popup->OnPopup, popup);
  bool any_visible = false;
  // Counted after OnPopup, which may have shown or hidden items.
  for (int i = 0; i < popup->Items().Count(); ++i)
    any_visible = any_visible || popup->Items().Items(i)->Visible();
  TMenuItem* chosen = any_visible ? Application->PopupMenu(*popup) : nullptr;
  if (chosen) chosen->Click();
  // The form may be gone now; the menu is its owner's and still here.
  popup->PopupComponent = nullptr;
  return any_visible;
}
