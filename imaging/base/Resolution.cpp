#include "imaging/base/Resolution.h"

#include <cmath>

namespace VevArevoz {

namespace {

constexpr double kCentimetresPerInch = 0.39370079;

// Dots per metre from dots per inch, through a whole number of dots per centimetre.
double PerInchToPerMetre(double perInch)
{
    return std::trunc(perInch * kCentimetresPerInch) * 100;
}

} // namespace

int ISConvertResolution(ISResolution* resolution, int convention, int kind)
{
    if (!resolution || convention < 0 || convention > 5)
        return 0;
    // Step 1: dots per metre, known or not.
    double x = resolution->x, y = resolution->y;
    bool known = false;
    const unsigned unit = resolution->unit;
    switch (convention) {
    case 0:
    case 1:
        if (unit == 1) {
            x = PerInchToPerMetre(x);
            y = PerInchToPerMetre(y);
            known = true;
        } else if (unit == 2) {
            x *= 100;
            y *= 100;
            known = true;
        } else if (unit != 0) {
            x = y = 0;
        }
        break;
    case 2:
        known = unit == 1;
        break;
    case 3:
        known = unit == 1;
        x = known ? x * 100 : 0;
        y = known ? y * 100 : 0;
        break;
    case 4:
        known = unit == 1;
        x = known ? x : 0;
        y = known ? y : 0;
        break;
    case 5:
        x = PerInchToPerMetre(x);
        y = PerInchToPerMetre(y);
        known = true;
        break;
    }
    // Step 2: written back by output kind.
    switch (kind) {
    case 0:
    case 1:
    case 5:
        if (known || kind == 5) {
            *resolution = {x / 100 / kCentimetresPerInch, y / 100 / kCentimetresPerInch, 1};
        } else {
            *resolution = {x, y, 0};
        }
        return 1;
    case 2:
        *resolution = {x, y, known ? 1u : 0u};
        return 1;
    case 3:
        *resolution = known ? ISResolution{x / 100, y / 100, 1} : ISResolution{0, 0, 0};
        return known ? 1 : 0;
    case 4:
        *resolution = known ? ISResolution{x, y, 1} : ISResolution{0, 0, 0};
        return known ? 1 : 0;
    default:
        return 1;
    }
}

} // namespace VevArevoz
