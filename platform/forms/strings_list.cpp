/*
 * Edits the list first and runs the change callback after, so the callback already sees the new
 * contents.
 */
#include "platform/forms/strings_list.h"

int TStrings::Add(const std::string& s) {
  items_.push_back(s);
  if (on_change_) on_change_();
  return Count() - 1;
}

void TStrings::Clear() {
  // Clearing an empty list notifies nobody.
  if (items_.empty()) return;
  items_.clear();
  if (on_change_) on_change_();
}

int TStrings::IndexOf(const std::string& s) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i] == s) return static_cast<int>(i);
  return -1;
}
