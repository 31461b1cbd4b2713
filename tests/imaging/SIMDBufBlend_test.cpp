#include "imaging/composite/SIMDLogicalBufBlend.h"
#include "imaging/composite/SIMDLogicalBufBlendAVX.h"

#include "tests/imaging/FeatureMask.h"
#include "tests/imaging/TestBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace VevArevoz;

namespace {

using ByteOp = BOOL (CISSIMDLogicalBufBlend::*)(BYTE*, const BYTE*, UINT);
using FloatOp = BOOL (CISSIMDLogicalBufBlend::*)(float*, const float*, UINT, double);

struct ByteCase {
    const char* name;
    ByteOp op;
    int (*formula)(int d, int s);
    DWORD needs;
};

const ByteCase kByteCases[] = {
    {"And", &CISSIMDLogicalBufBlend::And, [](int d, int s) { return d & s; }, ISCpuSSE2},
    {"Or", &CISSIMDLogicalBufBlend::Or, [](int d, int s) { return d | s; }, ISCpuSSE2},
    {"Xor", &CISSIMDLogicalBufBlend::Xor, [](int d, int s) { return d ^ s; }, ISCpuSSE2},
    {"Nand", &CISSIMDLogicalBufBlend::Nand, [](int d, int s) { return ~(d & s) & 255; }, ISCpuSSE2},
    {"Nor", &CISSIMDLogicalBufBlend::Nor, [](int d, int s) { return ~(d | s) & 255; }, ISCpuSSE2},
    {"Xnor", &CISSIMDLogicalBufBlend::Xnor, [](int d, int s) { return ~(d ^ s) & 255; }, ISCpuSSE2},
    {"MaxByte", &CISSIMDLogicalBufBlend::MaxByte, [](int d, int s) { return std::max(d, s); }, ISCpuSSE2},
    {"MinByte", &CISSIMDLogicalBufBlend::MinByte, [](int d, int s) { return std::min(d, s); }, ISCpuSSE2},
    {"AddByte", &CISSIMDLogicalBufBlend::AddByte, [](int d, int s) { return std::min(d + s, 255); }, ISCpuSSE2},
    {"SubtractByte", &CISSIMDLogicalBufBlend::SubtractByte, [](int d, int s) { return std::max(d - s, 0); },
     ISCpuSSE2},
    {"ReverseSubtractByte", &CISSIMDLogicalBufBlend::ReverseSubtractByte,
     [](int d, int s) { return std::max(s - d, 0); }, ISCpuSSE2},
    {"DifferenceByte", &CISSIMDLogicalBufBlend::DifferenceByte, [](int d, int s) { return std::abs(d - s); },
     ISCpuSSE2 | ISCpuSSE3},
    {"ScreenByte", &CISSIMDLogicalBufBlend::ScreenByte,
     [](int d, int s) { return 255 - (((255 - d) * (255 - s)) >> 8); }, ISCpuSSE2},
};

// The byte alpha blend as a formula of the opacity.
int AlphaBlendByte(int d, int s, double o)
{
    if (o == 1.0)
        return s;
    if (o == 0.0)
        return d;
    const int a = static_cast<int>(o * 256);
    return (s * a + d * (256 - a)) >> 8;
}

struct FloatCase {
    const char* name;
    FloatOp op;
    float (*result)(float d, float s);
};

const FloatCase kFloatCases[] = {
    {"MaxFloat", &CISSIMDLogicalBufBlend::MaxFloat, [](float d, float s) { return std::max(d, s); }},
    {"MinFloat", &CISSIMDLogicalBufBlend::MinFloat, [](float d, float s) { return std::min(d, s); }},
    {"AddFloat", &CISSIMDLogicalBufBlend::AddFloat, [](float d, float s) { return d + s; }},
    {"SubtractFloat", &CISSIMDLogicalBufBlend::SubtractFloat, [](float d, float s) { return d - s; }},
    {"ReverseSubtractFloat", &CISSIMDLogicalBufBlend::ReverseSubtractFloat, [](float d, float s) { return s - d; }},
    {"DifferenceFloat", &CISSIMDLogicalBufBlend::DifferenceFloat, [](float d, float s) { return std::fabs(s - d); }},
    {"AlphaBlendFloat", &CISSIMDLogicalBufBlend::AlphaBlendFloat, [](float, float s) { return s; }},
};

// The result mixed with the opacity, in single precision.
float Mixed(float r, float d, double opacity)
{
    if (opacity == 1.0)
        return r;
    const float o = static_cast<float>(opacity);
    return r * o + d * (1.0f - o);
}

// Distance in units in the last place between two finite floats of the same sign.
int64_t UlpDistance(float a, float b)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    if (ia < 0)
        ia = INT32_MIN - ia;
    if (ib < 0)
        ib = INT32_MIN - ib;
    return std::llabs(static_cast<int64_t>(ia) - ib);
}

// Every pair of byte values: target byte i & 255, source byte i >> 8.
void AllPairs(Bytes& target, Bytes& source)
{
    target.resize(65536);
    source.resize(65536);
    for (int i = 0; i < 65536; ++i) {
        target[i] = static_cast<BYTE>(i);
        source[i] = static_cast<BYTE>(i >> 8);
    }
}

// The result mixed with the opacity in double precision and rounded once: how the AVX
// operations finish the floats after their last whole block.
float MixedInDouble(float r, float d, double opacity)
{
    if (opacity == 1.0)
        return r;
    return static_cast<float>(static_cast<double>(r) * opacity + static_cast<double>(d) * (1.0 - opacity));
}

// What sets the two implementations apart.
template <typename Blend>
struct BlendTraits;
template <>
struct BlendTraits<CISSIMDLogicalBufBlendSSE> {
    static constexpr DWORD kNeeds = ISCpuSSE2 | ISCpuSSE3 | ISCpuSSSE3 | ISCpuSSE41;
    static constexpr UINT kFloatBlock = 4;
    static constexpr bool kTailInDouble = false;
};
template <>
struct BlendTraits<CISSIMDLogicalBufBlendAVX> {
    static constexpr DWORD kNeeds = ISCpuAVX | ISCpuAVX2;
    static constexpr UINT kFloatBlock = 8;
    static constexpr bool kTailInDouble = true;
};

// The SIMD paths run on processors with every extension they use; Wine passes the
// host's processor features through.
template <typename Blend>
class SIMDBufBlend : public testing::Test {
protected:
    void SetUp() override
    {
        if (!ISHasFeatures(BlendTraits<Blend>::kNeeds))
            GTEST_SKIP() << "the processor lacks an extension of this implementation";
    }
};
using Implementations = testing::Types<CISSIMDLogicalBufBlendSSE, CISSIMDLogicalBufBlendAVX>;
TYPED_TEST_SUITE(SIMDBufBlend, Implementations);

TYPED_TEST(SIMDBufBlend, ByteOperationsMatchTheirFormulaForEveryPair)
{
    TypeParam blend;
    // Whole blocks, then runs short enough to go through the one-by-one parts only.
    for (UINT run : {65536u, 63u, 15u, 3u}) {
        for (const ByteCase& c : kByteCases) {
            Bytes target, source;
            AllPairs(target, source);
            for (UINT at = 0; at < 65536; at += run)
                ASSERT_TRUE((blend.*c.op)(&target[at], &source[at], std::min(run, 65536 - at))) << c.name;
            for (int i = 0; i < 65536; ++i)
                ASSERT_EQ(c.formula(i & 255, i >> 8), target[i]) << c.name << " run " << run << " d=" << (i & 255)
                                                                  << " s=" << (i >> 8);
        }
        for (double opacity : {0.5, 0.25, 0.999, 0.001, 0.0, 1.0}) {
            Bytes target, source;
            AllPairs(target, source);
            for (UINT at = 0; at < 65536; at += run)
                ASSERT_TRUE(blend.AlphaBlendByte(&target[at], &source[at], std::min(run, 65536 - at), opacity));
            for (int i = 0; i < 65536; ++i)
                ASSERT_EQ(AlphaBlendByte(i & 255, i >> 8, opacity), target[i]) << opacity << " run " << run;
        }
    }
}

TYPED_TEST(SIMDBufBlend, ByteOperationsAtEveryLengthAndAlignment)
{
    std::mt19937 random(7);
    TypeParam blend;
    for (UINT count = 0; count <= 200; ++count) {
        for (UINT offset = 0; offset < 4; ++offset) {
            Bytes target(count + 8), source(count + 8);
            for (BYTE& b : target)
                b = static_cast<BYTE>(random());
            for (BYTE& b : source)
                b = static_cast<BYTE>(random());
            for (const ByteCase& c : kByteCases) {
                Bytes out = target;
                ASSERT_TRUE((blend.*c.op)(&out[offset], &source[3 - offset], count));
                for (UINT i = 0; i < out.size(); ++i) {
                    const bool inside = i >= offset && i < offset + count;
                    const int expected = inside ? c.formula(target[i], source[i - offset + 3 - offset]) : target[i];
                    ASSERT_EQ(expected, out[i]) << c.name << " count " << count << " offset " << offset;
                }
            }
            Bytes out = target;
            ASSERT_TRUE(blend.AlphaBlendByte(&out[offset], &source[offset], count, 0.3));
            for (UINT i = 0; i < out.size(); ++i) {
                const bool inside = i >= offset && i < offset + count;
                ASSERT_EQ(inside ? AlphaBlendByte(target[i], source[i], 0.3) : target[i], out[i]) << count;
            }
        }
    }
}

TYPED_TEST(SIMDBufBlend, FloatOperationsWithinOneUlp)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> values(-1000.0f, 1000.0f);
    TypeParam blend;
    for (double opacity : {1.0, 0.0, 0.25, 0.5, 0.7, 1.5}) {
        for (UINT count = 0; count <= 200; count += (count < 20 ? 1 : 7)) {
            for (UINT offset = 0; offset < 3; ++offset) {
                std::vector<float> target(count + 4), source(count + 4);
                for (float& f : target)
                    f = values(random);
                for (float& f : source)
                    f = values(random);
                if (count > 2) {
                    target[offset] = 0.0f;
                    source[offset + 1] = -0.0f;
                }
                for (const FloatCase& c : kFloatCases) {
                    std::vector<float> out = target;
                    ASSERT_TRUE((blend.*c.op)(&out[offset], &source[offset], count, opacity));
                    for (UINT i = 0; i < out.size(); ++i) {
                        const bool inside = i >= offset && i < offset + count;
                        float expected = target[i];
                        const bool alphaKeeps = c.op == &CISSIMDLogicalBufBlend::AlphaBlendFloat && opacity == 0.0;
                        const bool tail = i - offset >= count - count % BlendTraits<TypeParam>::kFloatBlock;
                        if (inside && !alphaKeeps)
                            expected = tail && BlendTraits<TypeParam>::kTailInDouble
                                           ? MixedInDouble(c.result(target[i], source[i]), target[i], opacity)
                                           : Mixed(c.result(target[i], source[i]), target[i], opacity);
                        if (expected == 0.0f)
                            ASSERT_EQ(0.0f, out[i]) << c.name;
                        else
                            ASSERT_LE(UlpDistance(expected, out[i]), 1)
                                << c.name << " opacity " << opacity << " count " << count << ": " << expected
                                << " vs " << out[i];
                    }
                }
            }
        }
    }
}

TYPED_TEST(SIMDBufBlend, Examples)
{
    TypeParam blend;
    Bytes d(20, 100), s(20, 200);
    EXPECT_TRUE(blend.AlphaBlendByte(d.data(), s.data(), 20, 0.5));
    EXPECT_EQ(Bytes(20, 150), d);
    Bytes screen(31, 0), half(31, 128);
    EXPECT_TRUE(blend.ScreenByte(screen.data(), half.data(), 31));
    EXPECT_EQ(Bytes(31, 129), screen);
    float one[5] = {1, 1, 1, 1, 1}, halfs[5] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_TRUE(blend.SubtractFloat(one, halfs, 5, 0.25));
    for (float f : one)
        EXPECT_EQ(0.875f, f);
    BYTE untouched = 9;
    EXPECT_TRUE(blend.AddByte(&untouched, s.data(), 0));
    EXPECT_EQ(9, untouched);
}

TEST(SIMDBufBlendSSE, MissingExtensionGivesError71AndLeavesTheTarget)
{
    Bytes target(100, 7), source(100, 200);
    for (const ByteCase& c : kByteCases) {
        FeatureMask mask(Without(c.needs));
        CISSIMDLogicalBufBlendSSE blend;
        EXPECT_FALSE((blend.*c.op)(target.data(), source.data(), 100)) << c.name;
        EXPECT_EQ(71, blend.error) << c.name;
        EXPECT_EQ(Bytes(100, 7), target) << c.name;
    }
    {
        // The byte difference needs SSE3 even where SSE2 is present.
        FeatureMask mask(Without(ISCpuSSE3));
        CISSIMDLogicalBufBlendSSE blend;
        EXPECT_FALSE(blend.DifferenceByte(target.data(), source.data(), 100));
        EXPECT_EQ(71, blend.error);
        EXPECT_TRUE(blend.AddByte(target.data(), source.data(), 100));
    }
    FeatureMask mask(Without(ISCpuSSE2));
    std::vector<float> floats(9, 1.0f), other(9, 2.0f);
    for (const FloatCase& c : kFloatCases) {
        CISSIMDLogicalBufBlendSSE blend;
        EXPECT_FALSE((blend.*c.op)(floats.data(), other.data(), 9, 0.5)) << c.name;
        EXPECT_EQ(71, blend.error) << c.name;
        EXPECT_EQ(std::vector<float>(9, 1.0f), floats) << c.name;
    }
    CISSIMDLogicalBufBlendSSE blend;
    EXPECT_FALSE(blend.AlphaBlendByte(target.data(), source.data(), 100, 0.5));
    EXPECT_EQ(71, blend.error);
}

TEST(SIMDBufBlendSSE, BlendModePredicates)
{
    const struct {
        int mode;
        double opacity;
        int kind;
        DWORD sse, avx; // the extension the answer takes; 0: always false
    } cases[] = {
        {0, 0.5, 0, ISCpuSSE2, ISCpuAVX2},  {14, 0.5, 0, 0, ISCpuAVX2},        {14, 1.0, 0, ISCpuSSE2, ISCpuAVX2},
        {2, 0.99, 0, 0, 0},                 {2, 1.0, 0, ISCpuSSE2, ISCpuAVX2}, {19, 1.0, 0, ISCpuSSE2, ISCpuAVX2},
        {39, 1.0, 0, ISCpuSSE2, ISCpuAVX2}, {1, 1.0, 0, 0, 0},                 {9, 1.0, 0, 0, 0},
        {0, 0.3, 2, ISCpuSSE2, ISCpuAVX},   {7, 0.3, 2, ISCpuSSE2, ISCpuAVX},  {2, 1.0, 2, 0, 0},
        {14, 1.0, 2, 0, 0},                 {0, 1.0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.sse && ISHasFeatures(c.sse), ISBlendModeSSEUsable(c.mode, c.opacity, 0, 0, c.kind))
            << c.mode << " " << c.opacity << " " << c.kind;
        EXPECT_EQ(c.avx && ISHasFeatures(c.avx), ISBlendModeAVXUsable(c.mode, c.opacity, 0, 0, c.kind))
            << c.mode << " " << c.opacity << " " << c.kind;
        FeatureMask mask(Without(c.sse | c.avx));
        EXPECT_FALSE(ISBlendModeSSEUsable(c.mode, c.opacity, 0, 0, c.kind));
        EXPECT_FALSE(ISBlendModeAVXUsable(c.mode, c.opacity, 0, 0, c.kind));
    }
}

TEST(SIMDBufBlendAVX, ByteOperationsNeedAVX2AndFloatOperationsAVX)
{
    if (!ISHasFeatures(ISCpuAVX))
        GTEST_SKIP() << "the processor lacks AVX";
    Bytes target(100, 7), source(100, 200);
    std::vector<float> floats(9, 1.0f), other(9, 2.0f);
    {
        FeatureMask mask(Without(ISCpuAVX2));
        for (const ByteCase& c : kByteCases) {
            CISSIMDLogicalBufBlendAVX blend;
            EXPECT_FALSE((blend.*c.op)(target.data(), source.data(), 100)) << c.name;
            EXPECT_EQ(71, blend.error) << c.name;
        }
        CISSIMDLogicalBufBlendAVX blend;
        EXPECT_FALSE(blend.AlphaBlendByte(target.data(), source.data(), 100, 0.5));
        EXPECT_EQ(71, blend.error);
        EXPECT_EQ(Bytes(100, 7), target);
        // The float operations need AVX only; the code stays until it is replaced.
        EXPECT_TRUE(blend.AddFloat(floats.data(), other.data(), 9, 1.0));
        EXPECT_EQ(std::vector<float>(9, 3.0f), floats);
        EXPECT_EQ(71, blend.error);
    }
    FeatureMask mask(Without(ISCpuAVX));
    for (const FloatCase& c : kFloatCases) {
        CISSIMDLogicalBufBlendAVX blend;
        EXPECT_FALSE((blend.*c.op)(floats.data(), other.data(), 9, 0.5)) << c.name;
        EXPECT_EQ(71, blend.error) << c.name;
    }
    EXPECT_EQ(std::vector<float>(9, 3.0f), floats);
}

} // namespace
