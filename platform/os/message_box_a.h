// A modal message box with no owner window. The window toolkit routes it to its backend.
#pragma once

#include <functional>
#include <string>

int MessageBoxA(void* owner, const char* text, const char* caption, unsigned flags);

// Who shows the box; without one the text goes to stderr and the answer is IDOK.
using MessageBoxHandler =
    std::function<int(const std::string& text, const std::string& caption, unsigned flags)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
