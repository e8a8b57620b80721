// Everything the toolkit does that leaves the process goes through one backend.
#pragma once

#include <cstdint>
#include <string>

class TApplication;
class TComponent;
class TMenu;
class TMenuItem;
class TPopupMenu;
class TTimer;

struct TScreenSize {
  int Width = 0;
  int Height = 0;
};

class TFormsBackend {
 public:
  virtual ~TFormsBackend() = default;
  // Shows the main form and serves messages and timers until the application is terminated.
  virtual void RunLoop(TApplication& app) = 0;
  // Handles what is pending, once, and returns.
  virtual void ProcessMessages(TApplication& app) = 0;
  // A modal box; returns the button pressed (IDOK, IDYES, IDNO, ...).
  virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
  // The standard display of an exception's message.
  virtual void ShowException(const std::string& message) = 0;
  virtual TScreenSize ScreenSize() const = 0;

  // View notifications: a component's shown state changed, or it is going away.
  virtual void ComponentChanged(TComponent*) {}
  virtual void ComponentDestroying(TComponent*) {}
  virtual void TimerChanged(TTimer*) {}

  // Menus: the items of a menu bar or pop-up menu changed, or the menu is going away.
  virtual void MenuChanged(TMenu*) {}
  virtual void MenuDestroying(TMenu*) {}
  // A pop-up menu at the pointer; returns the item chosen, or none when dismissed.
  virtual TMenuItem* PopupMenu(TPopupMenu&) { return nullptr; }
  // Modal dialogs, like message boxes: false when the operator cancels. The path or value
  // comes in as the one proposed and goes out as the one chosen.
  virtual bool SaveFileDialog(const std::string& /*caption*/, const std::string& /*filter*/,
                              std::string& /*path*/) {
    return false;
  }
  virtual bool InputQuery(const std::string& /*caption*/, const std::string& /*prompt*/,
                          std::string& /*value*/) {
    return false;
  }

  // A view that takes every marked component at once starts a new round when it does; within a
  // round a component's changes are told once. Round 0 (the default): every change is told.
  uint64_t ChangeRound() const { return change_round_; }

 protected:
  void NextChangeRound() { change_round_ = ++last_change_round_; }

 private:
  uint64_t change_round_ = 0;
  inline static uint64_t last_change_round_ = 0;  // rounds never repeat, whichever view runs
};
