// The item list of a combo box.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Keeps strings in insertion order and reports changes through a callback fixed at construction.
class TStrings {
 public:
  explicit TStrings(std::function<void()> on_change = {}) : on_change_(std::move(on_change)) {}
  int Add(const std::string& s);
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  // Throws std::out_of_range for a bad index; a negative one, such as IndexOf's -1, becomes a huge
  // size_t and throws too.
  const std::string& Strings(int index) const { return items_.at(static_cast<size_t>(index)); }
  const std::string& operator[](int index) const { return Strings(index); }
  int IndexOf(const std::string& s) const;
  const std::vector<std::string>& Items() const { return items_; }

 private:
  std::vector<std::string> items_;
  std::function<void()> on_change_;
};
