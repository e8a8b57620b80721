// The widgets of the application's forms, kept in step with the controls they show.
#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/forms_qt/widget_factory.h"

class TWidgetSync {
 public:
  explicit TWidgetSync(TUserActions& actions);
  ~TWidgetSync();
  TWidgetSync(const TWidgetSync&) = delete;
  TWidgetSync& operator=(const TWidgetSync&) = delete;

  // A component's shown state changed (or a component not seen before appeared).
  void MarkChanged(TComponent* component);
  // The component is going away: its widget leaves at the next turn of the loop.
  void Forget(TComponent* component);
  bool Pending() const { return walk_needed_ || !dirty_.empty(); }

  // Creates widgets for controls of the forms that have none and pushes what has changed.
  void Sync(const std::vector<TForm*>& forms);
  // Pushes one control at once. After a user action the widget may hold what the model refused,
  // so its text, selection and state are compared with the widget itself.
  void PushNow(TControl* control, bool after_user_action);

  // True while the model's state is being written into widgets: what they report then is the
  // model's own change, never the operator's.
  bool Pushing() const { return pushing_ > 0; }

  TControl* ControlOf(const QWidget* widget) const;
  QWidget* WidgetOf(const TComponent* component) const;
  // The widget a control's children are placed on: a form's client area, else its own widget.
  QWidget* HostOf(const TComponent* component) const;

 private:
  struct TRecord {
    TControl* control = nullptr;
    TWinControl* container = nullptr;  // the same control when it can hold others
    TWidgetKind kind = TWidgetKind::Other;
    QPointer<QWidget> widget;
    Qt::FocusPolicy focus_policy = Qt::NoFocus;
    // What the widget was last given.
    bool fresh = true;
    bool parent_known = false;
    TComponent* parent = nullptr;
    QRect bounds;
    bool visible = false;
    bool enabled = true;
    bool input_allowed = true;
    TColor color = 0;
    TFont font;
    std::string caption;
    std::string text;
    int sel_start = 0;
    TCheckBoxState state = TCheckBoxState::cbUnchecked;
    std::vector<std::string> items;
    int item_index = -1;
    TAlignment alignment = TAlignment::taLeftJustify;
    bool word_wrap = false;
    bool show_accel = true;
    bool placed = false;
    TWinControl* active = nullptr;
    std::vector<TControl*> stack;  // children order as last stacked
  };

  void Walk(TComponent* owner);
  void Adopt(TComponent* component);
  TRecord* RecordOf(const TComponent* component) const;
  void Push(TRecord& r, bool after_user_action);
  void PushParent(TRecord& r, bool& reparented);
  void PushLook(TRecord& r, bool fresh);
  void PushContent(TRecord& r, bool fresh, bool after_user_action);
  void PushForm(TRecord& r, bool fresh);
  void MarkDescendants(TWinControl* container);
  void Restack(TRecord& r);

  TUserActions& actions_;
  std::unique_ptr<QWidget> holder_;  // hidden home of widgets whose control has no parent yet
  std::unordered_map<const TComponent*, std::unique_ptr<TRecord>> records_;
  std::unordered_map<const QWidget*, TControl*> control_of_;
  std::unordered_set<const TComponent*> ignored_;  // components that show nothing (timers, files)
  std::unordered_set<TComponent*> dirty_;
  std::unordered_set<const TComponent*> restack_;
  bool walk_needed_ = true;
  bool syncing_ = false;
  int pushing_ = 0;
};
