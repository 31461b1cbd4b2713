// Colour arithmetic of the edit control: conversions between RGB and hue, saturation and
// lightness (each 0.0 .. 1.0), the pale form of colours drawn on a dark background, and
// scaling. COLORREF values are 0x00BBGGRR.
#pragma once

#include <windows.h>

// The colour value that means "the control's default".
constexpr COLORREF CODE_EDIT_DEFAULT_COLOR = static_cast<COLORREF>(-1);

void RGBtoHSL(COLORREF color, double& hue, double& saturation, double& lightness);
double HueToRGB(double m1, double m2, double hue);
COLORREF HSLtoRGB(double hue, double lightness, double saturation);
// Saturation and lightness raised by half (at most 1.0); black becomes 0x7F7F7F and the
// default colour stays the default.
COLORREF MakePaleColor(COLORREF color);
// Each channel times nPercent / 100, at most 255.
COLORREF ScaleColor(COLORREF color, int nPercent);
// Backgrounds whose lightness is below this are dark.
constexpr double kDarkBackgroundLightness = 0.7;
