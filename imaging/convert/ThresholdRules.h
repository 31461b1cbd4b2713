// The threshold modes of ISThresholdTo1Bit, and its global rules that work on the gray
// histogram alone: each gives a threshold T (-1 when it chooses none); pixels above T
// become 1.
#pragma once

#include "imaging/BaseTypes.h"

namespace VevArevoz {

// The rules ISThresholdTo1Bit chooses its threshold by. Modes above the last choose
// none: every pixel becomes 1.
enum ISThresholdMode : int {
    kISThresholdFixed = 0,          // the parameter
    kISThresholdTwoPeaks = 1,
    kISThresholdMean = 2,
    kISThresholdIterative = 3,
    kISThresholdOtsu = 4,
    kISThresholdMovingMean = 5,
    kISThresholdPercentile = 6,     // parameter: hundredths of a per cent at or below
    kISThresholdJohannsen = 7,
    kISThresholdAdaptive = 8,       // per pixel; parameter: hundredths of a per cent
    kISThresholdLi = 9,
    kISThresholdMinimumError = 10,
    kISThresholdCooccurrence = 11,
    kISThresholdBalancedEntropy = 12,
    kISThresholdRenyi = 13,
};

// -x ln x for x > 0, else 0; and ln x for x > 0, else 0.
double ISEntropyTerm(double x);
double ISSafeLog(double x);

// T of a histogram rule (every mode but 8 and 11) over `pixels` gray values counted
// in histogram[0..255]; pixels is at least 1. Modes without a rule give -1.
int ISHistogramThreshold(int mode, int parameter, const DWORD* histogram, uint64_t pixels);

} // namespace VevArevoz
