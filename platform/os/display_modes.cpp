#include "platform/os/display_modes.h"

#ifdef KIVMAR_HAVE_XRANDR
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#endif

namespace {

#ifdef KIVMAR_HAVE_XRANDR

// Xlib ends the process on a protocol error unless someone else takes it; a refused
// change must only fail the change.
int QuietXError(Display*, XErrorEvent*) {
  return 0;
}

// The screen of the X display named by DISPLAY, held open for one query or change.
class RandrScreen {
 public:
  RandrScreen() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    previous_handler_ = XSetErrorHandler(&QuietXError);
    int event_base = 0;
    int error_base = 0;
    if (!XRRQueryExtension(display_, &event_base, &error_base)) return;
    root_ = DefaultRootWindow(display_);
    config_ = XRRGetScreenInfo(display_, root_);
  }
  ~RandrScreen() {
    if (config_) XRRFreeScreenConfigInfo(config_);
    if (display_) {
      XSync(display_, False);
      XSetErrorHandler(previous_handler_);
      XCloseDisplay(display_);
    }
  }
  RandrScreen(const RandrScreen&) = delete;
  RandrScreen& operator=(const RandrScreen&) = delete;

  bool Usable() const { return config_ != nullptr; }

  // One entry per size and refresh rate the screen offers.
  std::vector<DEVMODEA> Modes() const {
    std::vector<DEVMODEA> modes;
    if (!Usable()) return modes;
    int size_count = 0;
    XRRScreenSize* sizes = XRRConfigSizes(config_, &size_count);
    const int depth = DefaultDepth(display_, DefaultScreen(display_));
    for (int s = 0; s < size_count; ++s) {
      int rate_count = 0;
      short* rates = XRRConfigRates(config_, s, &rate_count);
      for (int r = 0; r < (rate_count > 0 ? rate_count : 1); ++r) {
        DEVMODEA mode;
        mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
        mode.dmBitsPerPel = static_cast<uint32_t>(depth);
        mode.dmPelsWidth = static_cast<uint32_t>(sizes[s].width);
        mode.dmPelsHeight = static_cast<uint32_t>(sizes[s].height);
        mode.dmDisplayFrequency = rate_count > 0 ? static_cast<uint32_t>(rates[r]) : 0;
        modes.push_back(mode);
      }
    }
    return modes;
  }

  // Size fields not marked in dmFields keep the present value; rotation stays as it is.
  int32_t Change(const DEVMODEA& wanted) const {
    if (!Usable()) return DISP_CHANGE_FAILED;
    Rotation rotation = 0;
    const int current = XRRConfigCurrentConfiguration(config_, &rotation);
    int size_count = 0;
    XRRScreenSize* sizes = XRRConfigSizes(config_, &size_count);
    if (current < 0 || current >= size_count) return DISP_CHANGE_FAILED;
    const int width =
        (wanted.dmFields & DM_PELSWIDTH) ? static_cast<int>(wanted.dmPelsWidth) : sizes[current].width;
    const int height =
        (wanted.dmFields & DM_PELSHEIGHT) ? static_cast<int>(wanted.dmPelsHeight) : sizes[current].height;
    for (int s = 0; s < size_count; ++s) {
      if (sizes[s].width != width || sizes[s].height != height) continue;
      if (s == current) return DISP_CHANGE_SUCCESSFUL;
      const Status status = XRRSetScreenConfig(display_, config_, root_, s, rotation, CurrentTime);
      XSync(display_, False);
      return status == Success ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_FAILED;
    }
    return DISP_CHANGE_FAILED;
  }

 private:
  Display* display_ = nullptr;
  Window root_ = 0;
  XRRScreenConfiguration* config_ = nullptr;
  XErrorHandler previous_handler_ = nullptr;
};

class RandrDisplayModes : public DisplayModes {
 public:
  std::vector<DEVMODEA> Modes() override { return RandrScreen().Modes(); }
  int32_t Change(const DEVMODEA& mode) override { return RandrScreen().Change(mode); }
};

#else

// Without X11 there is no display to switch: no modes, and every change fails.
class RandrDisplayModes : public DisplayModes {
 public:
  std::vector<DEVMODEA> Modes() override { return {}; }
  int32_t Change(const DEVMODEA&) override { return DISP_CHANGE_FAILED; }
};

#endif

RandrDisplayModes randr_modes;
DisplayModes* installed_modes = nullptr;

DisplayModes& CurrentDisplayModes() {
  return installed_modes ? *installed_modes : randr_modes;
}

// The list is taken afresh at mode 0, as an enumeration starts there, and kept for the
// numbers after it so one enumeration sees one consistent list.
std::vector<DEVMODEA> enumerated_modes;
DisplayModes* enumerated_source = nullptr;

}  // namespace

void SetDisplayModes(DisplayModes* modes) {
  installed_modes = modes;
  enumerated_modes.clear();
  enumerated_source = nullptr;
}

bool EnumDisplaySettingsA(const char* device, uint32_t mode, DEVMODEA* dev_mode) {
  // Only the primary display is known, and it is reached by giving no device name.
  if (device || !dev_mode) return false;
  DisplayModes& source = CurrentDisplayModes();
  if (mode == 0 || enumerated_source != &source) {
    enumerated_modes = source.Modes();
    enumerated_source = &source;
  }
  if (mode >= enumerated_modes.size()) return false;
  *dev_mode = enumerated_modes[mode];
  dev_mode->dmSize = sizeof(DEVMODEA);
  return true;
}

int32_t ChangeDisplaySettingsA(DEVMODEA* dev_mode, uint32_t /*flags*/) {
  // No mode means "back to the stored settings"; a change is never stored, so nothing to undo.
  if (!dev_mode) return DISP_CHANGE_SUCCESSFUL;
  return CurrentDisplayModes().Change(*dev_mode);
}
