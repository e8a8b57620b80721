// Menus: a form's menu bar and pop-up menus, as trees of items with captions, shortcuts and
// click events. Items are not controls: they do not join the form's component list.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/component.h"

class TControl;
class TMenu;

class TMenuItem : public TObject {
 public:
  TMenuItem() = default;
  explicit TMenuItem(const std::string& caption, const std::string& short_cut = std::string());
  TMenuItem(const TMenuItem&) = delete;
  TMenuItem& operator=(const TMenuItem&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  // A caption of "-" makes the item a separator.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  bool IsSeparator() const { return caption_ == "-"; }
  // The key that chooses the item, as written in the menu: "Ctrl+S"; empty for none.
  const std::string& ShortCut() const { return short_cut_; }
  void SetShortCut(const std::string& short_cut);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);

  // Sub-items, in menu order; the item owns them.
  TMenuItem* Add(std::unique_ptr<TMenuItem> item);
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
  TMenuItem* Parent() const { return parent_; }
  // The item of this tree with this name, or none.
  TMenuItem* Find(const std::string& name);

  TNotifyEvent OnClick;
  // Chooses the item as the operator does: runs OnClick when the item and its parents are
  // enabled and visible. Returns whether it ran.
  bool Click();

 private:
  friend class TMenu;
  void Changed();

  std::string name_;
  std::string caption_;
  std::string short_cut_;
  bool enabled_ = true;
  bool visible_ = true;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;
  std::vector<std::unique_ptr<TMenuItem>> items_;
};

// The root of an item tree; a change anywhere in it is told to the view once per change.
class TMenu : public TObject {
 public:
  TMenu();
  ~TMenu() override;
  TMenu(const TMenu&) = delete;
  TMenu& operator=(const TMenu&) = delete;

  TMenuItem& Items() { return root_; }
  const TMenuItem& Items() const { return root_; }
  TMenuItem* Find(const std::string& name) { return root_.Find(name); }
  // Monotonic counts of changes, and of those that added items; the view compares them with
  // what it last built, and rebuilds only when items were added.
  uint64_t ChangeCount() const { return change_count_; }
  uint64_t ShapeCount() const { return shape_count_; }

 private:
  friend class TMenuItem;
  void Changed();

  TMenuItem root_;
  uint64_t change_count_ = 0;
  uint64_t shape_count_ = 0;
};

// The menu bar of a form, above its client area.
class TMainMenu : public TMenu {};

// A menu shown at the pointer over a control of a form.
class TPopupMenu : public TMenu {
 public:
  // The control the menu was asked for over, while OnPopup runs and the menu is shown.
  TControl* PopupComponent = nullptr;
  // Runs before the menu is shown: items may be renamed, hidden or disabled for that control.
  TNotifyEvent OnPopup;
};
