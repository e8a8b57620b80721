/*
 * Resolves system colours to fixed RGB values; plain colours pass through, and unlisted system
 * colours become light grey.
 */
#include "platform/forms/graphics.h"

TColor ColorToRGB(TColor color) {
  if (!IsSystemColor(color)) return color;
  switch (color) {
    case clBtnFace:
      return RGB(240, 240, 240);
    case clWindow:
      return RGB(255, 255, 255);
    case clWindowText:
      return RGB(0, 0, 0);
    default:
      return RGB(240, 240, 240);
  }
}
