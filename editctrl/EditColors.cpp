#include "editctrl/EditColors.h"

#include <algorithm>

void RGBtoHSL(COLORREF color, double& hue, double& saturation, double& lightness)
{
    double r = GetRValue(color) / 255.0;
    double g = GetGValue(color) / 255.0;
    double b = GetBValue(color) / 255.0;
    double max = std::max({r, g, b});
    double min = std::min({r, g, b});
    lightness = (max + min) / 2;
    if (max == min) {
        saturation = 0;
        hue = 0;
        return;
    }
    double d = max - min;
    saturation = lightness < 0.5 ? d / (max + min) : d / (2 - max - min);
    if (r == max)
        hue = (g - b) / d;
    else if (g == max)
        hue = (b - r) / d + 2;
    else
        hue = (r - g) / d + 4;
    hue /= 6;
    if (hue < 0)
        hue += 1;
}

double HueToRGB(double m1, double m2, double hue)
{
    if (hue < 0)
        hue += 1;
    if (hue > 1)
        hue -= 1;
    if (6 * hue < 1)
        return m1 + (m2 - m1) * 6 * hue;
    if (2 * hue < 1)
        return m2;
    if (3 * hue < 2)
        return m1 + (m2 - m1) * (2.0 / 3 - hue) * 6;
    return m1;
}

// A channel value 0.0 .. 1.0 as a byte, truncated the way the colours were always made.
static BYTE ChannelByte(double value)
{
    return static_cast<BYTE>(static_cast<int>(value * 255.0) & 0xFF);
}

COLORREF HSLtoRGB(double hue, double lightness, double saturation)
{
    if (saturation == 0) {
        BYTE grey = ChannelByte(lightness);
        return RGB(grey, grey, grey);
    }
    double m2 = lightness <= 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
    double m1 = 2 * lightness - m2;
    BYTE r = ChannelByte(HueToRGB(m1, m2, hue + 1.0 / 3));
    BYTE g = ChannelByte(HueToRGB(m1, m2, hue));
    BYTE b = ChannelByte(HueToRGB(m1, m2, hue - 1.0 / 3));
    return RGB(r, g, b);
}

COLORREF MakePaleColor(COLORREF color)
{
    if (color == CODE_EDIT_DEFAULT_COLOR)
        return CODE_EDIT_DEFAULT_COLOR;
    if (color == 0)
        return 0x7F7F7F;
    double h, s, l;
    RGBtoHSL(color, h, s, l);
    return HSLtoRGB(h, std::min(l * 1.5, 1.0), std::min(s * 1.5, 1.0));
}

COLORREF ScaleColor(COLORREF color, int nPercent)
{
    auto scale = [nPercent](int channel) { return static_cast<BYTE>(std::min(channel * nPercent / 100, 255)); };
    return RGB(scale(GetRValue(color)), scale(GetGValue(color)), scale(GetBValue(color)));
}
