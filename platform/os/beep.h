// The PC-speaker beep: a tone of the given pitch and length; returns when it has ended.
#pragma once

#include <functional>

void Beep(unsigned frequency_hz, unsigned duration_ms);

// Tests install a recorder that returns at once; an empty function puts the real tone back.
using BeepHandler = std::function<void(unsigned frequency_hz, unsigned duration_ms)>;
void SetBeepHandler(BeepHandler handler);
