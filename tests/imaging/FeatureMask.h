// Narrows the image library's processor features for the lifetime of a scope, so that
// a test runs the path a processor without them would take.
#pragma once

#include "imaging/base/CpuFeatures.h"

class FeatureMask {
public:
    explicit FeatureMask(DWORD mask) { VevArevoz::ISSetProcessorFeatureMask(mask); }
    ~FeatureMask() { VevArevoz::ISSetProcessorFeatureMask(0xFFFFFFFFu); }
    FeatureMask(const FeatureMask&) = delete;
    FeatureMask& operator=(const FeatureMask&) = delete;
};

// Every feature but these.
inline DWORD Without(DWORD features)
{
    return ~features;
}
