// A display for tests: it offers the modes it is given and records every change asked of it,
// so no test ever switches a real screen.
#pragma once

#include <vector>

#include "platform/os/display_modes.h"

class FakeDisplayModes : public DisplayModes {
 public:
  std::vector<DEVMODEA> Modes() override { return modes; }
  int32_t Change(const DEVMODEA& mode) override {
    changes.push_back(mode);
    return answer;
  }
  std::vector<DEVMODEA> modes;
  std::vector<DEVMODEA> changes;
  int32_t answer = DISP_CHANGE_SUCCESSFUL;
};
