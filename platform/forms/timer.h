// A message-loop timer: OnTimer runs from the loop, between other messages.
#pragma once

#include <vector>

#include "platform/forms/component.h"

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  int Interval() const { return interval_; }  // milliseconds
  void SetInterval(int ms);
  TNotifyEvent OnTimer;
  // One tick, as the loop delivers it.
  void Tick() { FireEvent(OnTimer, this); }

  // Every timer that exists, in creation order; the loop serves the enabled ones.
  static const std::vector<TTimer*>& All();

 private:
  bool enabled_ = true;
  int interval_ = 1000;
};
