#include "platform/os/message_box_a.h"

#include <cstdio>
#include <utility>

namespace {

constexpr int ANSWER_OK = 1;

MessageBoxHandler& InstalledHandler() {
  static MessageBoxHandler handler;
  return handler;
}

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
  InstalledHandler() = std::move(handler);
}

int MessageBoxA(void* /*owner*/, const char* text, const char* caption, unsigned flags) {
  const std::string text_s = text ? text : "";
  const std::string caption_s = caption ? caption : "";
  if (const MessageBoxHandler& handler = InstalledHandler()) return handler(text_s, caption_s, flags);
  // No window to show it in: the operator still gets to read it on the console.
  std::fprintf(stderr, "%s: %s\n", caption_s.c_str(), text_s.c_str());
  return ANSWER_OK;
}
