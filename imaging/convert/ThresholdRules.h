// The global threshold rules of ISThresholdTo1Bit that work on the gray histogram
// alone. Each gives a threshold T (-1 when it chooses none); pixels above T become 1.
#pragma once

#include "imaging/BaseTypes.h"

namespace VevArevoz {

// -x ln x for x > 0, else 0; and ln x for x > 0, else 0.
double ISEntropyTerm(double x);
double ISSafeLog(double x);

// T of a histogram rule (every mode but 8 and 11) over `pixels` gray values counted
// in histogram[0..255]; pixels is at least 1. Modes without a rule give -1.
int ISHistogramThreshold(int mode, int parameter, const DWORD* histogram, uint64_t pixels);

} // namespace VevArevoz
