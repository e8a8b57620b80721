/*
 * Components join their owner's list on construction and leave it on destruction, so deleting an
 * owner deletes the tree below it. Visible changes pass through Changed(), which counts them and
 * tells the application's backend. Handlers run through FireEvent, whose nesting count holds back
 * waiting closes until the outermost one has returned.
 */
#include "platform/forms/component.h"

#include <algorithm>

#include "platform/forms/application.h"

namespace {
int g_event_nesting = 0;
}

int EventNesting() {
  return g_event_nesting;
}

TEventNestingScope::TEventNestingScope() {
  ++g_event_nesting;
}
TEventNestingScope::~TEventNestingScope() {
  --g_event_nesting;
}

void FireEvent(const TNotifyEvent& event, TObject* sender) {
  if (!event) return;
  TNotifyEvent copy = event;
  {
    TEventNestingScope scope;
    copy(sender);
  }
  // Nothing of a handler is on the stack any more: the sender may go now.
  if (g_event_nesting == 0 && Application) Application->CarryOutPendingCloses();
}

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
  if (owner_) owner_->InsertComponent(this);
}

TComponent::~TComponent() {
  // The derived parts are already destroyed here, so the backend can rely on the TComponent part
  // alone.
  if (Application) Application->Backend().ComponentDestroying(this);
  // Owned components go last first, as the owner's list is unwound.
  while (!components_.empty()) delete components_.back();
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::SetName(const std::string& name) {
  if (name == name_) return;
  name_ = name;
  ++registry_change_count_;
  Changed();
}

void TComponent::Changed() {
  ++change_count_;
  ++any_change_count_;
  if (!Application) return;
  TFormsBackend& backend = Application->Backend();
  const uint64_t round = backend.ChangeRound();
  // The counts have moved even when the backend is not told. In round 5 the first change is told,
  // and later ones are not until the round changes.
  if (round != 0 && round == told_round_) return;
  told_round_ = round;
  backend.ComponentChanged(this);
}

void TComponent::InsertComponent(TComponent* child) {
  components_.push_back(child);
  ++registry_change_count_;
}

void TComponent::RemoveComponent(TComponent* child) {
  auto it = std::find(components_.begin(), components_.end(), child);
  if (it != components_.end()) components_.erase(it);
  ++registry_change_count_;
}
