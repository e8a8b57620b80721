/*
 * Keeps one shared list of the existing timers, joined at construction and left at destruction,
 * and tells the backend when a timer's enabled state or interval really changes.
 */
#include "platform/forms/timer.h"

#include <algorithm>

#include "platform/forms/application.h"

namespace {
std::vector<TTimer*>& Registry() {
  static std::vector<TTimer*> timers;
  return timers;
}
}  // namespace

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  Registry().push_back(this);
}

TTimer::~TTimer() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

const std::vector<TTimer*>& TTimer::All() {
  return Registry();
}

void TTimer::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  // Without an Application the value is only stored; the backend reads it when it adopts the timer
  // from All().
  if (Application) Application->Backend().TimerChanged(this);
}

void TTimer::SetInterval(int ms) {
  if (ms == interval_) return;
  interval_ = ms;
  if (Application) Application->Backend().TimerChanged(this);
}
