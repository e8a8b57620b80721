#include "platform/forms_qt/qt_menus.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include "platform/forms_qt/form_window.h"
#include "platform/forms_qt/qt_look.h"

namespace {

void vAction_Fill(QAction* action, const TMenuItem& item) {
  action->setText(ToQString(item.Caption()));
  if (!item.ShortCut().empty()) action->setShortcut(QKeySequence(ToQString(item.ShortCut())));
  action->setEnabled(item.Enabled());
  action->setVisible(item.Visible());
}

// Adds the sub-items of an item to a menu; choose(item) runs when an action fires.
void vItems_Add(QMenu* menu, TMenuItem& parent, const std::function<void(TMenuItem*)>& choose) {
  for (int i = 0; i < parent.Count(); ++i) {
    TMenuItem* item = parent.Items(i);
    if (item->IsSeparator()) {
      if (item->Visible()) menu->addSeparator();
      continue;
    }
    if (item->Count() > 0) {
      QMenu* sub = menu->addMenu(ToQString(item->Caption()));
      sub->menuAction()->setEnabled(item->Enabled());
      sub->menuAction()->setVisible(item->Visible());
      vItems_Add(sub, *item, choose);
      continue;
    }
    QAction* action = menu->addAction(QString());
    vAction_Fill(action, *item);
    QObject::connect(action, &QAction::triggered, action, [choose, item] { choose(item); });
  }
}

}  // namespace

void TQtMenus::MarkChanged(TMenu*) { pending_ = true; }

void TQtMenus::Forget(TMenu* menu) {
  for (auto& [form, built] : built_) {
    if (built.menu != menu) continue;
    // Its items are going: no action of the old bar may reach them any more.
    if (built.bar) built.bar->clear();
    built.menu = nullptr;
    built.change_count = 0;
  }
  pending_ = true;
}

void TQtMenus::Sync(TForm* form, TFormWindow* window) {
  TBuilt& built = built_[form];
  TMainMenu* menu = form->Menu();
  if (built.menu == menu && (!menu || built.change_count == menu->ChangeCount()) && window->MenuBar() == built.bar)
    return;
  built.menu = menu;
  built.change_count = menu ? menu->ChangeCount() : 0;
  built.bar = menu ? Build(*menu) : nullptr;
  window->SetMenuBar(built.bar);
}

QMenuBar* TQtMenus::Build(TMainMenu& menu) {
  auto* bar = new QMenuBar();
  bar->setNativeMenuBar(false);  // always inside the window, above the form
  auto chosen = chosen_;
  TMenuItem& root = menu.Items();
  for (int i = 0; i < root.Count(); ++i) {
    TMenuItem* top = root.Items(i);
    if (top->Count() > 0) {
      QMenu* sub = bar->addMenu(ToQString(top->Caption()));
      sub->menuAction()->setEnabled(top->Enabled());
      sub->menuAction()->setVisible(top->Visible());
      vItems_Add(sub, *top, chosen);
    } else {
      QAction* action = bar->addAction(QString());
      vAction_Fill(action, *top);
      QObject::connect(action, &QAction::triggered, action, [chosen, top] { chosen(top); });
    }
  }
  return bar;
}

TMenuItem* TQtMenus::Popup(TPopupMenu& menu, QWidget* parent) {
  QMenu qmenu(parent);
  TMenuItem* chosen = nullptr;
  vItems_Add(&qmenu, menu.Items(), [&chosen](TMenuItem* item) { chosen = item; });
  qmenu.exec(QCursor::pos());
  return chosen;
}
