/*
 * Keeps one record and one Qt widget for each control it has met. Change notices only mark a
 * component; Sync then walks the forms for new components, pushes the marked records in rounds,
 * and finally puts children into their front-to-back order. Records are keyed by address and hold
 * raw control pointers, so Forget must be called before a component is gone.
 */
#include "platform/forms_qt/widget_sync.h"

#include <QCoreApplication>
#include <QEvent>

#include "platform/forms_qt/form_window.h"

TWidgetSync::TWidgetSync(TUserActions& actions) : actions_(actions), holder_(std::make_unique<QWidget>()) {}

TWidgetSync::~TWidgetSync() {
  // Windows first: each takes its child widgets with it.
  for (auto& [component, record] : records_)
    if (record->kind == TWidgetKind::Form && record->widget) delete record->widget.data();
  // Widgets that went down with their window have null QPointers by now, so none is deleted twice.
  for (auto& [component, record] : records_)
    if (record->widget) delete record->widget.data();
  holder_.reset();
  // Widgets whose controls went earlier were released with deleteLater.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An unknown component may have unknown ones below it, so it asks for a walk of all forms instead
// of being adopted here.
void TWidgetSync::MarkChanged(TComponent* component) {
  if (records_.count(component)) {
    dirty_.insert(component);
  } else if (!ignored_.count(component)) {
    walk_needed_ = true;
  }
}

void TWidgetSync::Forget(TComponent* component) {
  dirty_.erase(component);
  ignored_.erase(component);
  restack_.erase(component);
  auto it = records_.find(component);
  if (it == records_.end()) return;
  TRecord& r = *it->second;
  if (TRecord* parent = RecordOf(r.parent)) parent->stack.clear();
  QWidget* widget = r.widget;
  if (widget) {
    QWidget* host = HostOf(component);
    // From here on a late signal of the widget finds no control, though the widget lives until its
    // deferred deletion.
    control_of_.erase(widget);
    // Widgets of controls that live on must not go down with this one.
    for (QObject* child : host->children()) {
      auto* child_widget = qobject_cast<QWidget*>(child);
      if (!child_widget) continue;
      auto found = control_of_.find(child_widget);
      if (found == control_of_.end()) continue;
      child_widget->setParent(holder_.get());
      if (TRecord* child_record = RecordOf(found->second)) child_record->parent_known = false;
    }
    widget->hide();
    // Never delete a widget here: this may run inside one of its own signals.
    widget->deleteLater();
  }
  records_.erase(it);
}

TControl* TWidgetSync::ControlOf(const QWidget* widget) const {
  auto it = control_of_.find(widget);
  return it == control_of_.end() ? nullptr : it->second;
}

QWidget* TWidgetSync::WidgetOf(const TComponent* component) const {
  TRecord* r = RecordOf(component);
  return r ? r->widget.data() : nullptr;
}

QWidget* TWidgetSync::HostOf(const TComponent* component) const {
  TRecord* r = RecordOf(component);
  if (!r || !r->widget) return nullptr;
  if (r->kind == TWidgetKind::Form) return static_cast<TFormWindow*>(r->widget.data())->ClientArea();
  return r->widget.data();
}

TWidgetSync::TRecord* TWidgetSync::RecordOf(const TComponent* component) const {
  if (!component) return nullptr;
  auto it = records_.find(component);
  return it == records_.end() ? nullptr : it->second.get();
}

void TWidgetSync::Sync(const std::vector<TForm*>& forms) {
  // A push can set off signals that lead back here. The nested call does nothing; its changes stay
  // marked for a later round or a later Sync.
  if (syncing_) return;
  syncing_ = true;
  if (walk_needed_) {
    // Cleared before the walk, so a component reported during it asks for another one.
    walk_needed_ = false;
    for (TForm* form : forms) {
      Adopt(form);
      Walk(form);
    }
  }
  // A container that changes its enabled state marks its children, so a few rounds may follow.
  for (int round = 0; round < 8 && !dirty_.empty(); ++round) {
    // Works on a copy because a push may add to dirty_. Each record is looked up again, since an
    // earlier push in the batch may have led to its removal. What is left after eight rounds stays
    // marked, and Pending remains true.
    std::vector<TComponent*> batch(dirty_.begin(), dirty_.end());
    dirty_.clear();
    for (TComponent* component : batch)
      if (TRecord* r = RecordOf(component)) Push(*r, false);
  }
  for (const TComponent* container : restack_)
    if (TRecord* r = RecordOf(container)) Restack(*r);
  restack_.clear();
  syncing_ = false;
}

// A control without a record is passed over, and any restacking waits for the next Sync.
void TWidgetSync::PushNow(TControl* control, bool after_user_action) {
  if (TRecord* r = RecordOf(control)) Push(*r, after_user_action);
}

// Follows ownership, not Parent, and also goes below known components, since a new one may sit
// under an old owner.
void TWidgetSync::Walk(TComponent* owner) {
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    TComponent* component = owner->Components(i);
    Adopt(component);
    Walk(component);
  }
}

void TWidgetSync::Adopt(TComponent* component) {
  if (records_.count(component) || ignored_.count(component)) return;
  auto* control = dynamic_cast<TControl*>(component);
  if (!control) {
    ignored_.insert(component);
    return;
  }
  auto r = std::make_unique<TRecord>();
  r->control = control;
  r->container = dynamic_cast<TWinControl*>(control);
  r->kind = WidgetKindOf(control);
  QWidget* widget = CreateWidget(r->kind, holder_.get(), actions_);
  r->widget = widget;
  // Saved now, because a push may later replace it with NoFocus.
  r->focus_policy = widget->focusPolicy();
  control_of_[widget] = control;
  records_[component] = std::move(r);
  dirty_.insert(component);
}

// Disabling a group box that holds a panel with an edit marks both panel and edit.
void TWidgetSync::MarkDescendants(TWinControl* container) {
  for (int i = 0; i < container->ControlCount(); ++i) {
    TControl* child = container->Controls(i);
    if (records_.count(child)) dirty_.insert(child);
    if (TRecord* r = RecordOf(child); r && r->container) MarkDescendants(r->container);
  }
}

// Raises the children in list order, each above the one before: A, B, C leaves C in front. A child
// still under another widget is listed but not raised; PushParent clears the list when it moves
// in, which brings the raising back.
void TWidgetSync::Restack(TRecord& r) {
  if (!r.container) return;
  const int count = r.container->ControlCount();
  bool same = static_cast<int>(r.stack.size()) == count;
  for (int i = 0; same && i < count; ++i) same = r.stack[static_cast<size_t>(i)] == r.container->Controls(i);
  if (same) return;
  r.stack.clear();
  for (int i = 0; i < count; ++i) {
    TControl* child = r.container->Controls(i);
    r.stack.push_back(child);
    // Last in the list is in front.
    if (QWidget* w = WidgetOf(child); w && w->parentWidget() == HostOf(r.control)) w->raise();
  }
}
