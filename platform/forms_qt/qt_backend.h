// The Qt backend of the toolkit: the loop, timers, message boxes and the widgets of the forms.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/forms_qt/blocked_close.h"
#include "platform/forms_qt/qt_menus.h"
#include "platform/forms_qt/qt_view.h"
#include "platform/forms_qt/termination_signals.h"
#include "platform/forms_qt/widget_factory.h"
#include "platform/forms_qt/widget_sync.h"

class TQtBackend : public TFormsBackend, private TUserActions {
 public:
  // Takes the QApplication when the backend created it; needs one to exist either way.
  explicit TQtBackend(std::unique_ptr<QApplication> owned_app = nullptr);
  ~TQtBackend() override;

  void RunLoop(TApplication& app) override;
  void ProcessMessages(TApplication& app) override;
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  void ShowException(const std::string& message) override;
  TScreenSize ScreenSize() const override;

  void ComponentChanged(TComponent* component) override;
  void ComponentDestroying(TComponent* component) override;
  void TimerChanged(TTimer* timer) override;
  void MenuChanged(TMenu* menu) override;
  void MenuDestroying(TMenu* menu) override;
  TMenuItem* PopupMenu(TPopupMenu& menu) override;
  bool SaveFileDialog(const std::string& caption, const std::string& filter, std::string& path) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;

  // The widget that shows a control, or none.
  QWidget* WidgetOf(const TComponent* component) const { return widgets_.WidgetOf(component); }
  // Pushes every pending change now, whatever the time since the last push.
  void SyncNow();
  // How many pushes have been made so far.
  int SyncCount() const { return sync_count_; }

  // Pushes of changes are at most this often, so a fast run never waits on painting.
  static constexpr int kSyncIntervalMs = 16;
  // A push and the painting it causes take at most about this share of the time (1 / n) while
  // messages are processed by the run: a slow paint spaces the pushes out, up to this interval.
  static constexpr int kViewShareInverse = 128;
  static constexpr int kSyncIntervalMaxMs = 1000;
  // Message processing runs a round of Qt's loop at most this often (0.25 ms): a click on the
  // window is handled well within a millisecond of its arrival, and a fast run's cycles stay short.
  static constexpr qint64 kRoundIntervalNs = 250000;
  // The interval between pushes as the cost of the last push and paint asks for it.
  int SyncIntervalMs() const;

 private:
  void TextEdited(QWidget* edit) override;
  void ButtonClicked(QWidget* button) override;
  void CheckBoxClicked(QWidget* box) override;
  void ComboActivated(QWidget* combo, int index) override;
  void ComboIndexChanged(QWidget* combo, int index) override;
  // A choice reaches the model: its change handler runs and the widget shows what it kept.
  void ComboChosen(QWidget* combo, int index);
  void CloseRequested(QWidget* window) override;
  // The program's window is gone from the screen: it ends as on a termination signal, saving
  // its settings on the way; another form just closes.
  void WindowLost(QWidget* window) override;
  // The operator chose a menu bar item, or asked for a menu over a widget.
  void MenuItemChosen(TMenuItem* item);
  bool ContextMenuRequested(QWidget* widget);

  // Runs a model handler as the loop does: an exception it raises is shown, and the loop goes on.
  template <class F>
  void RunHandler(F&& handler);

  TApplication* App() const;
  void ScheduleSync();
  void SyncIfDue();
  void AfterUserAction();
  // SIGTERM, SIGINT or SIGHUP arrived: open boxes take their Esc answer and the application is
  // asked to end (TApplication::RequestEnd): the main window closes through its close path.
  void TerminationRequested();
  void QuitIfTerminated();
  void AdoptTimers(bool restart);
  void ApplyTimer(TTimer* timer);
  void TimerFired(QTimer* qtimer);
  QWidget* MainWindow() const;

  std::unique_ptr<QApplication> owned_app_;  // first in, last out
  QObject context_;                          // receiver of the backend's own connections
  TWidgetSync widgets_;
  std::unordered_map<const TComponent*, QTimer*> timers_;
  std::unordered_map<const QTimer*, TTimer*> timer_of_;
  QElapsedTimer since_sync_;
  QTimer sync_timer_;
  QEventLoop* loop_ = nullptr;
  TApplication* app_ = nullptr;
  int sync_count_ = 0;
  qint64 view_cost_ns_ = 0;  // the last push with the painting that followed it
  static constexpr qint64 kLongRoundNs = 100000;
  QElapsedTimer since_round_;  // since the last round of Qt's loop that ProcessMessages ran
  TTerminationSignals termination_;
  TBlockedClose blocked_close_;
  // The combo box whose change of item has just reached the model; its `activated`, which
  // follows in the same call when the operator chose by mouse or keyboard, is the same choice.
  QPointer<QWidget> combo_chosen_;
  TQtMenus menus_;
  std::unique_ptr<QObject> context_menu_filter_;
};
