// Display modes of the primary display: enumeration and dynamic change.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint32_t DM_PELSWIDTH = 0x00080000;
constexpr uint32_t DM_PELSHEIGHT = 0x00100000;
constexpr int32_t DISP_CHANGE_SUCCESSFUL = 0;
constexpr int32_t DISP_CHANGE_FAILED = -1;

struct DEVMODEA {
  uint16_t dmSize = sizeof(DEVMODEA);
  uint32_t dmFields = 0;
  uint32_t dmBitsPerPel = 0;
  uint32_t dmPelsWidth = 0;
  uint32_t dmPelsHeight = 0;
  uint32_t dmDisplayFrequency = 0;
};

// Mode number `mode` of the primary display; false past the last mode.
bool EnumDisplaySettingsA(const char* device, uint32_t mode, DEVMODEA* dev_mode);
// Changes the primary display to the fields marked in dmFields; flags 0: not stored.
int32_t ChangeDisplaySettingsA(DEVMODEA* dev_mode, uint32_t flags);

// Where the modes come from; the real one is RandR on X11 (no modes without it).
class DisplayModes {
 public:
  virtual ~DisplayModes() = default;
  virtual std::vector<DEVMODEA> Modes() = 0;
  virtual int32_t Change(const DEVMODEA& mode) = 0;
};
void SetDisplayModes(DisplayModes* modes);  // none: the real one
