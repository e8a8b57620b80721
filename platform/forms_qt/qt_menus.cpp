/*
 * Shows the toolkit's menus as Qt menus. For each form, Sync compares the menu with the record of
 * what was built last, then does nothing, updates the actions in place or builds a new bar. Bar
 * actions hold plain pointers to the items, so Forget has to run before a menu's items go. Popup
 * builds a menu for one showing and returns the choice instead of calling the callback.
 */
#include "platform/forms_qt/qt_menus.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include "platform/forms_qt/form_window.h"
#include "platform/forms_qt/qt_look.h"

namespace {

void vAction_Fill(QAction* action, const TMenuItem& item) {
  action->setText(ToQString(item.Caption()));
  action->setShortcut(QKeySequence(ToQString(item.ShortCut())));
  action->setEnabled(item.Enabled());
  action->setVisible(item.Visible());
}

using TActions = std::unordered_map<const TMenuItem*, QPointer<QAction>>;

// Adds the sub-items of an item to a menu; choose(item) runs when an action fires.
void vItems_Add(QMenu* menu, TMenuItem& parent, const std::function<void(TMenuItem*)>& choose,
                TActions* actions = nullptr) {
  for (int i = 0; i < parent.Count(); ++i) {
    TMenuItem* item = parent.Items(i);
    if (item->IsSeparator()) {
      QAction* separator = menu->addSeparator();
      separator->setVisible(item->Visible());
      if (actions) (*actions)[item] = separator;
      continue;
    }
    // An item with sub-items becomes a submenu and gets no connection, so choose runs for leaf
    // items only.
    if (item->Count() > 0) {
      QMenu* sub = menu->addMenu(ToQString(item->Caption()));
      sub->menuAction()->setEnabled(item->Enabled());
      sub->menuAction()->setVisible(item->Visible());
      if (actions) (*actions)[item] = sub->menuAction();
      vItems_Add(sub, *item, choose, actions);
      continue;
    }
    QAction* action = menu->addAction(QString());
    vAction_Fill(action, *item);
    if (actions) (*actions)[item] = action;
    // The lambda keeps its own copy of choose, since it outlives this call; with the action as
    // context, the connection ends when the action is deleted.
    QObject::connect(action, &QAction::triggered, action, [choose, item] { choose(item); });
  }
}

}  // namespace

// Which menu changed is not recorded: Sync finds out from the menu's counters.
void TQtMenus::MarkChanged(TMenu*) {
  pending_ = true;
}

void TQtMenus::Forget(TMenu* menu) {
  for (auto& [form, built] : built_) {
    if (built.menu != menu) continue;
    // Its items are going: no action of the old bar may reach them any more.
    if (built.bar) built.bar->clear();
    built.actions.clear();
    // Otherwise a new menu at the same address with equal counters could pass for the one already
    // built.
    built.menu = nullptr;
    built.change_count = 0;
  }
  pending_ = true;
}

void TQtMenus::Sync(TForm* form, TFormWindow* window) {
  TBuilt& built = built_[form];
  TMainMenu* menu = form->Menu();
  // A window that does not hold the recorded bar goes through the rebuild even when the menu is
  // unchanged.
  const bool same_bar = built.menu == menu && window->MenuBar() == built.bar;
  if (same_bar && (!menu || built.change_count == menu->ChangeCount())) return;
  // If the change count goes from 5 to 6 and the shape count stays 2, the actions are updated in
  // place; a shape count of 3 means a new bar.
  if (same_bar && menu && built.bar && built.shape_count == menu->ShapeCount()) {
    // Only captions, shortcuts or states changed: the bar stays, so an open menu stays open.
    for (auto& [item, action] : built.actions) {
      if (!action) continue;
      if (item->IsSeparator()) {
        action->setVisible(item->Visible());
      } else if (item->Count() > 0) {
        action->setText(ToQString(item->Caption()));
        action->setEnabled(item->Enabled());
        action->setVisible(item->Visible());
      } else {
        vAction_Fill(action, *item);
      }
    }
    built.change_count = menu->ChangeCount();
    return;
  }
  built.menu = menu;
  built.change_count = menu ? menu->ChangeCount() : 0;
  built.shape_count = menu ? menu->ShapeCount() : 0;
  // The old entries must go before Build, which fills this same map.
  built.actions.clear();
  built.bar = menu ? Build(*menu, built) : nullptr;
  window->SetMenuBar(built.bar);
}

QMenuBar* TQtMenus::Build(TMainMenu& menu, TBuilt& built) {
  auto* bar = new QMenuBar();
  bar->setNativeMenuBar(false);  // always inside the window, above the form
  // The actions capture a copy of the callback, not this object.
  auto chosen = chosen_;
  TMenuItem& root = menu.Items();
  for (int i = 0; i < root.Count(); ++i) {
    TMenuItem* top = root.Items(i);
    if (top->Count() > 0) {
      QMenu* sub = bar->addMenu(ToQString(top->Caption()));
      sub->menuAction()->setEnabled(top->Enabled());
      sub->menuAction()->setVisible(top->Visible());
      built.actions[top] = sub->menuAction();
      vItems_Add(sub, *top, chosen, &built.actions);
    } else {
      QAction* action = bar->addAction(QString());
      vAction_Fill(action, *top);
      built.actions[top] = action;
      QObject::connect(action, &QAction::triggered, action, [chosen, top] { chosen(top); });
    }
  }
  return bar;
}

TMenuItem* TQtMenus::Popup(TPopupMenu& menu, QWidget* parent) {
  QMenu qmenu(parent);
  TMenuItem* chosen = nullptr;
  vItems_Add(&qmenu, menu.Items(), [&chosen](TMenuItem* item) { chosen = item; });
  // exec waits until the menu closes, so the lambda can write to the local variable; closing
  // without a choice leaves it null.
  qmenu.exec(QCursor::pos());
  return chosen;
}
