// Menus of the toolkit as Qt menus: a form's menu bar, rebuilt when its items change, and
// pop-up menus at the pointer. A chosen action reaches the model only through the backend.
#pragma once

#include <QAction>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <functional>
#include <unordered_map>

#include "platform/forms/forms.h"

class TFormWindow;

class TQtMenus {
 public:
  // Runs when the operator chooses an item of a menu bar.
  explicit TQtMenus(std::function<void(TMenuItem*)> chosen) : chosen_(std::move(chosen)) {}

  void MarkChanged(TMenu* menu);
  void Forget(TMenu* menu);
  bool Pending() const { return pending_; }
  void Done() { pending_ = false; }
  // Gives the window the bar of the form's menu, built anew when the menu changed.
  void Sync(TForm* form, TFormWindow* window);

  // Shows the visible items at the pointer and waits; returns the item chosen, or none.
  static TMenuItem* Popup(TPopupMenu& menu, QWidget* parent);

 private:
  struct TBuilt {
    TMainMenu* menu = nullptr;
    uint64_t change_count = 0;
    uint64_t shape_count = 0;
    QPointer<QMenuBar> bar;
    std::unordered_map<const TMenuItem*, QPointer<QAction>> actions;
  };
  QMenuBar* Build(TMainMenu& menu, TBuilt& built);

  std::function<void(TMenuItem*)> chosen_;
  std::unordered_map<const TForm*, TBuilt> built_;
  bool pending_ = false;
};
