#include "platform/forms_qt/qt_backend.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>

#include "platform/forms_qt/form_window.h"
#include "platform/forms_qt/qt_look.h"
#include "platform/forms_qt/qt_message_box.h"

namespace {

const char* const kErrorCaption = "Ошибка!";

// Catches the operator's request for a menu before any widget shows one of its own.
class TContextMenuFilter : public QObject {
 public:
  explicit TContextMenuFilter(std::function<bool(QWidget*)> requested) : requested_(std::move(requested)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ContextMenu || !watched->isWidgetType()) return false;
    return requested_(static_cast<QWidget*>(watched));
  }

 private:
  std::function<bool(QWidget*)> requested_;
};

}  // namespace

TQtBackend::TQtBackend(std::unique_ptr<QApplication> owned_app)
    : owned_app_(std::move(owned_app)),
      widgets_(static_cast<TUserActions&>(*this)),
      termination_([this] { TerminationRequested(); }),
      menus_([this](TMenuItem* item) { MenuItemChosen(item); }),
      context_menu_filter_(
          std::make_unique<TContextMenuFilter>([this](QWidget* w) { return ContextMenuRequested(w); })) {
  QCoreApplication::instance()->installEventFilter(context_menu_filter_.get());
  // Closing a window is the form's decision, never Qt's.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  since_sync_.start();
  NextChangeRound();
  sync_timer_.setSingleShot(true);
  QObject::connect(&sync_timer_, &QTimer::timeout, &context_, [this] { SyncNow(); });
  // Before the loop sleeps the window shows everything, and a terminated application stops it.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &context_, [this] {
      if (widgets_.Pending() || menus_.Pending()) SyncNow();
      QuitIfTerminated();
    });
  }
}

TQtBackend::~TQtBackend() {
  if (QCoreApplication* app = QCoreApplication::instance())
    app->removeEventFilter(context_menu_filter_.get());
  sync_timer_.stop();
  for (auto& [timer, qtimer] : timers_) delete qtimer;
}

template <class F>
void TQtBackend::RunHandler(F&& handler) {
  // Nothing may unwind through Qt's frames.
  try {
    handler();
  } catch (const std::exception& e) {
    ShowException(e.what());
  } catch (...) {
    ShowException(std::string());
  }
  // A handler that raised never reached the end of its event: a close that waited for it
  // is carried out here.
  if (TApplication* app = App()) app->CarryOutPendingCloses();
}

TApplication* TQtBackend::App() const {
  return app_ ? app_ : Application;
}

QWidget* TQtBackend::MainWindow() const {
  TApplication* app = App();
  QWidget* window = app && app->MainForm() ? WidgetOf(app->MainForm()) : nullptr;
  return window && window->isVisible() ? window : nullptr;
}

// ---- loop

void TQtBackend::RunLoop(TApplication& app) {
  app_ = &app;
  if (app.Terminated()) return;
  // Timer intervals count from the start of the loop, as its messages only arrive from there.
  AdoptTimers(true);
  if (TForm* main = app.MainForm()) main->Show();
  SyncNow();
  if (app.Terminated()) return;
  QEventLoop loop;
  loop_ = &loop;
  loop.exec();
  loop_ = nullptr;
}

void TQtBackend::ProcessMessages(TApplication& app) {
  // A run calls this every cycle, up to 100000 times a second: a round of Qt's loop costs more
  // than such a cycle has, so rounds come at most every kRoundIntervalNs and a click waits for
  // the next one. The first call after a quiet while always runs a round.
  if (&app == app_ && since_round_.isValid() && since_round_.nsecsElapsed() < kRoundIntervalNs) return;
  since_round_.start();
  app_ = &app;
  AdoptTimers(false);
  SyncIfDue();
  QElapsedTimer round;
  round.start();
  QCoreApplication::processEvents();
  // The widgets a push changed paint in some later round, a few milliseconds on; a round this
  // long is painting (or, rarely, an operator's action) and counts as the view's time.
  const qint64 round_ns = round.nsecsElapsed();
  if (round_ns > kLongRoundNs) view_cost_ns_ += round_ns;
  QuitIfTerminated();
}

int TQtBackend::SyncIntervalMs() const {
  const qint64 wanted = view_cost_ns_ * kViewShareInverse / 1000000;
  return static_cast<int>(std::clamp<qint64>(wanted, kSyncIntervalMs, kSyncIntervalMaxMs));
}

void TQtBackend::QuitIfTerminated() {
  TApplication* app = App();
  if (loop_ && app && app->Terminated()) loop_->exit(0);
}

// ---- pushing changes to the widgets

void TQtBackend::ComponentChanged(TComponent* component) {
  widgets_.MarkChanged(component);
  ScheduleSync();
}

void TQtBackend::ComponentDestroying(TComponent* component) {
  widgets_.Forget(component);
  auto it = timers_.find(component);
  if (it != timers_.end()) {
    QTimer* qtimer = it->second;
    qtimer->stop();
    timer_of_.erase(qtimer);
    qtimer->deleteLater();
    timers_.erase(it);
  }
}

void TQtBackend::ScheduleSync() {
  if (sync_timer_.isActive()) return;
  const int interval = SyncIntervalMs();
  const qint64 wait = interval - since_sync_.elapsed();
  sync_timer_.start(static_cast<int>(std::clamp<qint64>(wait, 0, interval)));
}

void TQtBackend::SyncIfDue() {
  if ((!widgets_.Pending() && !menus_.Pending()) || since_sync_.elapsed() < SyncIntervalMs()) return;
  QElapsedTimer push;
  push.start();
  SyncNow();
  view_cost_ns_ = push.nsecsElapsed();
}

void TQtBackend::SyncNow() {
  sync_timer_.stop();
  since_sync_.restart();
  ++sync_count_;
  static const std::vector<TForm*> kNoForms;
  TApplication* app = App();
  // The sync takes every marked component: changes from here on are told again.
  NextChangeRound();
  const std::vector<TForm*>& forms = app ? app->Forms() : kNoForms;
  widgets_.Sync(forms);
  if (menus_.Pending()) {
    menus_.Done();
    for (TForm* form : forms)
      if (auto* window = dynamic_cast<TFormWindow*>(WidgetOf(form))) menus_.Sync(form, window);
  }
}

// ---- changes from the widgets: they reach the model; the model's answer goes back to the widget

namespace {

// Whether the operator can reach the control at all: it and every box around it enabled and
// shown. A screen reader's action reaches a widget that mouse and keyboard cannot.
bool bTakes_Input(const TControl* control) {
  for (const TControl* c = control; c; c = c->Parent()) {
    if (!c->Enabled()) return false;
    if (c->Parent() && !c->Visible()) return false;
  }
  return true;
}

}  // namespace

// Every change the widgets report reaches the model by one path, whoever made it, except the
// model's own pushes. A change the operator could not have made is not heard, and the widget
// takes back the model's state.

void TQtBackend::TextEdited(QWidget* widget) {
  if (widgets_.Pushing()) return;
  auto* edit = dynamic_cast<TEdit*>(widgets_.ControlOf(widget));
  if (!edit) return;
  if (bTakes_Input(edit)) {
    auto* line = static_cast<QLineEdit*>(widget);
    const QString text = line->text();
    RunHandler([&] { edit->UserEdit(ToUtf8(text), CaretFromWidget(text, line->cursorPosition())); });
  }
  // The handler may have released the edit; only the map knows whether it is still there.
  if (widgets_.ControlOf(widget) == edit) widgets_.PushNow(edit, true);
  AfterUserAction();
}

void TQtBackend::ButtonClicked(QWidget* widget) {
  if (widgets_.Pushing()) return;
  TControl* button = widgets_.ControlOf(widget);
  if (!button || !bTakes_Input(button)) return;
  RunHandler([button] { button->Click(); });
  AfterUserAction();
}

void TQtBackend::CheckBoxClicked(QWidget* widget) {
  if (widgets_.Pushing()) return;
  auto* box = dynamic_cast<TCheckBox*>(widgets_.ControlOf(widget));
  if (!box) return;
  if (bTakes_Input(box)) RunHandler([box] { box->Toggle(); });
  if (widgets_.ControlOf(widget) == box) widgets_.PushNow(box, true);
  AfterUserAction();
}

void TQtBackend::ComboActivated(QWidget* widget, int index) {
  if (widgets_.Pushing()) return;
  if (combo_chosen_ == widget) {
    combo_chosen_ = nullptr;
    return;
  }
  ComboChosen(widget, index);
}

void TQtBackend::ComboIndexChanged(QWidget* widget, int index) {
  if (widgets_.Pushing()) return;
  ComboChosen(widget, index);
  // Set after the handler, whose message boxes may turn the loop: an `activated` of this same
  // choice follows at once or not at all, so the mark lasts until the loop's next turn.
  combo_chosen_ = widget;
  QTimer::singleShot(0, widget, [this, widget] {
    if (combo_chosen_ == widget) combo_chosen_ = nullptr;
  });
}

void TQtBackend::ComboChosen(QWidget* widget, int index) {
  auto* combo = dynamic_cast<TComboBox*>(widgets_.ControlOf(widget));
  if (!combo) return;
  if (bTakes_Input(combo)) RunHandler([combo, index] { combo->UserSelect(index); });
  if (widgets_.ControlOf(widget) == combo) widgets_.PushNow(combo, true);
  AfterUserAction();
}

void TQtBackend::CloseRequested(QWidget* window) {
  auto* form = dynamic_cast<TForm*>(widgets_.ControlOf(window));
  if (!form) return;
  RunHandler([form] { form->Close(); });
  AfterUserAction();
}

void TQtBackend::WindowLost(QWidget* window) {
  auto* form = dynamic_cast<TForm*>(widgets_.ControlOf(window));
  if (!form) return;
  TApplication* app = App();
  if (app && form == app->MainForm()) {
    TerminationRequested();
    return;
  }
  RunHandler([form] { form->Close(); });
  AfterUserAction();
}

void TQtBackend::TerminationRequested() {
  // Nobody may be there to answer an open box: each one takes its Esc answer (OK, No or
  // Cancel), file and input dialogs, the boxes they ask and pop-up menus are cancelled as Esc
  // would, and the close waits until the code that showed them has returned.
  DismissQtModals();
  TApplication* app = App();
  if (!app) return;
  RunHandler([app] { app->RequestEnd(); });
  AfterUserAction();
}

void TQtBackend::AfterUserAction() {
  QuitIfTerminated();
  if (widgets_.Pending()) ScheduleSync();
}

// ---- timers

void TQtBackend::TimerChanged(TTimer* timer) {
  ApplyTimer(timer);
}

void TQtBackend::AdoptTimers(bool restart) {
  for (TTimer* timer : TTimer::All()) {
    auto it = timers_.find(timer);
    if (it == timers_.end()) {
      ApplyTimer(timer);
    } else if (restart && it->second->isActive()) {
      it->second->start();
    }
  }
}

void TQtBackend::ApplyTimer(TTimer* timer) {
  QTimer*& qtimer = timers_[timer];
  if (!qtimer) {
    qtimer = new QTimer(&context_);
    timer_of_[qtimer] = timer;
    QTimer* created = qtimer;
    QObject::connect(qtimer, &QTimer::timeout, &context_, [this, created] { TimerFired(created); });
  }
  qtimer->setInterval(std::max(0, timer->Interval()));
  // A change of either property starts the count again; an interval of 0 never fires.
  if (timer->Enabled() && timer->Interval() > 0) {
    qtimer->start();
  } else {
    qtimer->stop();
  }
}

void TQtBackend::TimerFired(QTimer* qtimer) {
  auto it = timer_of_.find(qtimer);
  if (it == timer_of_.end()) return;
  TTimer* timer = it->second;
  RunHandler([timer] { timer->Tick(); });  // may destroy the timer: nothing of it is touched afterwards
  QuitIfTerminated();
}

// ---- boxes and the screen

int TQtBackend::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  SyncNow();
  return ShowQtMessageBox(MainWindow(), text, caption, flags);
}

void TQtBackend::ShowException(const std::string& message) {
  SyncNow();
  // An error is captioned as every other error box of the window, in its language; the title
  // names the program in the task bar, not the error.
  ShowQtMessageBox(MainWindow(), message, kErrorCaption, MB_OK | MB_ICONERROR);
}

TScreenSize TQtBackend::ScreenSize() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  return {screen->size().width(), screen->size().height()};
}

// ---- menus and dialogs

void TQtBackend::MenuChanged(TMenu* menu) {
  menus_.MarkChanged(menu);
  ScheduleSync();
}

void TQtBackend::MenuDestroying(TMenu* menu) {
  menus_.Forget(menu);
  ScheduleSync();
}

void TQtBackend::MenuItemChosen(TMenuItem* item) {
  RunHandler([item] { item->Click(); });
  AfterUserAction();
}

bool TQtBackend::ContextMenuRequested(QWidget* widget) {
  // The innermost control under the pointer, and the form it is on.
  TControl* control = nullptr;
  for (QWidget* w = widget; w && !control; w = w->parentWidget()) control = widgets_.ControlOf(w);
  if (!control) return false;
  TForm* form = dynamic_cast<TForm*>(control);
  for (TControl* c = control; c && !form; c = c->Parent()) form = dynamic_cast<TForm*>(c);
  if (!form || !form->PopupMenu()) return false;
  bool shown = false;
  RunHandler([form, control, &shown] { shown = form->ContextPopup(control); });
  AfterUserAction();
  return shown;  // otherwise the widget may show its own menu
}

TMenuItem* TQtBackend::PopupMenu(TPopupMenu& menu) {
  SyncNow();
  return TQtMenus::Popup(menu, MainWindow());
}

bool TQtBackend::SaveFileDialog(const std::string& caption, const std::string& filter, std::string& path) {
  SyncNow();
  const QString chosen =
      QFileDialog::getSaveFileName(MainWindow(), ToQString(caption), ToQString(path), ToQString(filter));
  if (chosen.isEmpty()) return false;
  path = chosen.toStdString();
  return true;
}

bool TQtBackend::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  SyncNow();
  bool ok = false;
  const QString text = QInputDialog::getText(MainWindow(), ToQString(caption), ToQString(prompt),
                                             QLineEdit::Normal, ToQString(value), &ok);
  if (!ok) return false;
  value = text.toStdString();
  return true;
}
