/*
 * Ties each item tree to its menu, so that a new caption, shortcut or state of an attached item
 * reaches the backend through TMenu::Changed. Setters return early on an equal value, which leaves
 * the change count alone. Items outside a menu change silently until Add attaches their branch.
 */
#include "platform/forms/menu.h"

#include "platform/forms/application.h"

TMenuItem::TMenuItem(const std::string& caption, const std::string& short_cut)
    : caption_(caption), short_cut_(short_cut) {}

void TMenuItem::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Changed();
}

void TMenuItem::SetShortCut(const std::string& short_cut) {
  if (short_cut == short_cut_) return;
  short_cut_ = short_cut;
  Changed();
}

void TMenuItem::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Changed();
}

void TMenuItem::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  Changed();
}

TMenuItem* TMenuItem::Add(std::unique_ptr<TMenuItem> item) {
  item->parent_ = this;
  TMenuItem* added = item.get();
  items_.push_back(std::move(item));
  // The new branch belongs to the same menu as this item.
  std::vector<TMenuItem*> pending{added};
  while (!pending.empty()) {
    TMenuItem* next = pending.back();
    pending.pop_back();
    next->menu_ = menu_;
    for (auto& child : next->items_) pending.push_back(child.get());
  }
  // One Add counts once however many sub-items the branch brings, and the count rises before
  // Changed so that the backend finds it up to date.
  if (menu_) ++menu_->shape_count_;
  Changed();
  return added;
}

TMenuItem* TMenuItem::Find(const std::string& name) {
  if (!name.empty() && name_ == name) return this;
  for (auto& child : items_)
    if (TMenuItem* found = child->Find(name)) return found;
  return nullptr;
}

bool TMenuItem::Click() {
  // The walk ends with the menu's root item, so disabling or hiding the root blocks every item
  // below it.
  for (const TMenuItem* item = this; item; item = item->parent_)
    if (!item->enabled_ || !item->visible_) return false;
  FireEvent(OnClick, this);
  return true;
}

void TMenuItem::Changed() {
  if (menu_) menu_->Changed();
}

TMenu::TMenu() {
  root_.menu_ = this;
}

TMenu::~TMenu() {
  // Members are destroyed after this body, so the item tree is still whole while the backend is
  // told.
  if (Application) Application->Backend().MenuDestroying(this);
}

void TMenu::Changed() {
  ++change_count_;
  if (Application) Application->Backend().MenuChanged(this);
}
