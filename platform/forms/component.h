// The component model the window is made of: objects, owned components, events.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TObject {
 public:
  virtual ~TObject() = default;
};

// An event handler bound to a receiver: called with the object that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Calls a handler from a copy, so a handler that destroys its sender (and with it the stored
// handler) never runs on a destroyed function object. When the outermost handler has returned,
// a close that had to wait for it is carried out (see TForm::Close).
void FireEvent(const TNotifyEvent& event, TObject* sender);

// How many event handlers are on the stack now; 0 between events.
int EventNesting();

// Counts the code of a handler that is not called through FireEvent (the close query and
// close events) as a handler on the stack.
class TEventNestingScope {
 public:
  TEventNestingScope();
  ~TEventNestingScope();
  TEventNestingScope(const TEventNestingScope&) = delete;
  TEventNestingScope& operator=(const TEventNestingScope&) = delete;
};

// A component lives in its owner's list in creation order and is destroyed with its owner.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(static_cast<size_t>(index)); }
  int64_t Tag() const { return tag_; }
  void SetTag(int64_t tag) { tag_ = tag; }

  // Monotonic count of visible changes; the window view compares it with what it last drew.
  uint64_t ChangeCount() const { return change_count_; }

  // Process-wide count of changes to what a name lookup could find: a component joined or left
  // an owner's list, or was renamed. An index of names stays right while it stays the same.
  static uint64_t RegistryChangeCount() { return registry_change_count_; }

  // Process-wide count of visible changes of any component: while it stays the same, every
  // component shows what it showed.
  static uint64_t AnyChangeCount() { return any_change_count_; }

 protected:
  // Something the view shows has changed: tell the view.
  void Changed();
  // Something shown changed that the view learns by other means.
  static void ChangedQuietly() { ++any_change_count_; }

 private:
  void InsertComponent(TComponent* child);
  void RemoveComponent(TComponent* child);

  std::string name_;
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  int64_t tag_ = 0;
  uint64_t change_count_ = 0;
  uint64_t told_round_ = 0;  // the view's change round in which this was last told
  inline static uint64_t registry_change_count_ = 0;
  inline static uint64_t any_change_count_ = 0;
};
