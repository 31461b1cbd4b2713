// The resampling kernels of CISFilterResize and the table that picks one by filter id.
#include "imaging/resample/FilterResize.h"

#include "imaging/Errors.h"

#include <cmath>

namespace VevArevoz {

namespace {

constexpr double kPi = 3.141592653589793;

double Sinc(double x)
{
    if (x == 0)
        return 1;
    x *= kPi;
    return std::sin(x) / x;
}

} // namespace

double ISFilterBox(double x)
{
    return x > -0.5 && x <= 0.5 ? 1 : 0;
}

double ISFilterTriangle(double x)
{
    const double a = std::fabs(x);
    return a < 1 ? 1 - a : 0;
}

double ISFilterHamming(double x)
{
    return 0.54 + 0.46 * std::cos(kPi * x);
}

double ISFilterGaussian(double x)
{
    return std::exp(-2 * x * x) * std::sqrt(2 / kPi);
}

double ISFilterBell(double x)
{
    const double a = std::fabs(x);
    if (a < 0.5)
        return 0.75 - a * a;
    if (a < 1.5)
        return 0.5 * (a - 1.5) * (a - 1.5);
    return 0;
}

double ISFilterBSpline(double x)
{
    const double a = std::fabs(x);
    if (a < 1)
        return 0.5 * a * a * a - a * a + 2.0 / 3.0;
    if (a < 2)
        return (2 - a) * (2 - a) * (2 - a) / 6;
    return 0;
}

double ISFilterHermite(double x)
{
    const double a = std::fabs(x);
    return a < 1 ? (2 * a - 3) * a * a + 1 : 0;
}

double ISFilterLanczos3(double x)
{
    const double a = std::fabs(x);
    if (a == 0)
        return 1;
    return a < 3 ? Sinc(a) * Sinc(a / 3) : 0;
}

double ISFilterMitchell(double x)
{
    const double a = std::fabs(x);
    if (a < 1)
        return (7 * a * a * a - 12 * a * a + 16.0 / 3.0) / 6;
    if (a < 2)
        return (-7.0 / 3.0 * a * a * a + 12 * a * a - 20 * a + 32.0 / 3.0) / 6;
    return 0;
}

double ISFilterSinc(double x)
{
    return Sinc(x);
}

double ISFilterHann(double x)
{
    return 0.5 + 0.5 * std::cos(kPi * x);
}

double ISFilterCatmullRom(double x)
{
    const double a = std::fabs(x);
    if (a < 1)
        return 1.5 * a * a * a - 2.5 * a * a + 1;
    if (a < 2)
        return -0.5 * a * a * a + 2.5 * a * a - 4 * a + 2;
    return 0;
}

int ISGetResizeFilter(int id, ISFilterKernel& kernel, double& support)
{
    kernel = ISFilterHermite;
    support = 1;
    switch (id) {
    case 0: kernel = ISFilterBox, support = 0.5; break;
    case 1: kernel = ISFilterTriangle; break;
    case 2: kernel = ISFilterHamming; break;
    case 3: kernel = ISFilterGaussian, support = 1.25; break;
    case 4: kernel = ISFilterBell, support = 1.5; break;
    case 5:
    case 7: kernel = ISFilterBSpline, support = 2; break;
    case 6:
    case 11: kernel = ISFilterHermite; break;
    case 8: kernel = ISFilterLanczos3, support = 3; break;
    case 9: kernel = ISFilterMitchell, support = 2; break;
    case 10: kernel = ISFilterSinc, support = 4; break;
    case 12: kernel = ISFilterHann; break;
    case 13: kernel = ISFilterCatmullRom, support = 2; break;
    default: return ISErrBadParam;
    }
    return ISErrNone;
}

} // namespace VevArevoz
