// The tent filter and the program's instance of the two-pass resampler.
#include "viewers/2PassScale.h"

double CBilinearFilter::Filter(double x) const
{
    const double a = std::fabs(x);
    return a < m_width ? m_width - a : 0.0;
}

template class C2PassScale<CBilinearFilter, CDataRGB_UBYTE>;
