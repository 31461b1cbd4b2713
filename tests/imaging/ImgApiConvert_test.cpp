// The img_ entries of the conversions, the 1-bit histogram and the colour matcher:
// each reaches its core and reports under its own name.
#include "imaging/Errors.h"
#include "imaging/ImgApi.h"
#include "imaging/base/ThreadState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace VevArevoz;

namespace {

std::string LastLogLine()
{
    const auto& log = ISThreadStates().GetThreadState()->messageLog;
    return log.empty() ? std::string() : log.back().text;
}

} // namespace

TEST(ImgApiConvert, EntriesRefuseBadArgumentsUnderTheirOwnNames)
{
    std::vector<BYTE> buffer(256);
    BYTE* b = buffer.data();
    const RGBQUAD palette[2] = {};
    DWORD counts[2] = {};
    struct Case {
        const char* name;
        std::function<bool()> failed; // the call answered its failure value
    } cases[] = {
        {"img_8BitToRGB", [&] { return !img_8BitToRGB(b, 4, 2, 4, b + 64, 12, 2, nullptr, 0); }},
        {"img_8BitToRGB", [&] { return !img_8BitToRGB(b, 4, 2, 4, b + 64, 11, 2, palette, 0); }},
        {"img_RGBToRGBA", [&] { return !img_RGBToRGBA(nullptr, 4, 2, 12, b, 16, 255); }},
        {"img_RGBToRGBA", [&] { return !img_RGBToRGBA(b, 4, 2, 12, b + 64, 15, 255); }},
        {"img_SplitRGBAToRGBPlusA", [&] { return !img_SplitRGBAToRGBPlusA(b, 4, 2, 16, nullptr, 12, nullptr, 4, 0); }},
        {"img_SplitRGBAToRGBPlusA",
         [&] { return !img_SplitRGBAToRGBPlusA(nullptr, 4, 2, 16, b, 12, nullptr, 4, 0x200); }},
        {"img_UnpackBufferTo8Bit", [&] { return !img_UnpackBufferTo8Bit(b, 8, 2, 1, 9, b + 64, 8, 0); }},
        {"img_UnpackBufferTo8Bit", [&] { return !img_UnpackBufferTo8Bit(b, 8, 2, 1, 1, nullptr, 8, 0); }},
        {"img_GetOneBitHistogram", [&] { return !img_GetOneBitHistogram(b, 16, 2, 2, nullptr, 0); }},
        {"img_GetOneBitHistogram", [&] { return !img_GetOneBitHistogram(b, 16, 2, 1, counts, 0); }},
        {"img_FindClosestColor", [&] { return img_FindClosestColor(nullptr, 1, 2, 3) == -1; }},
        {"img_DestroyColorMatcher", [&] { return !img_DestroyColorMatcher(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.failed());
        EXPECT_EQ(ISErrBadParam, img_LastError());
        EXPECT_NE(std::string::npos, LastLogLine().find(std::string(" in ") + c.name + " (")) << LastLogLine();
    }
}

TEST(ImgApiConvert, ConversionsReachTheirCores)
{
    // Indices through a palette, blue first with flag 1.
    const BYTE indices[4] = {0, 1, 2, 7};
    const RGBQUAD palette[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    BYTE rgb[12] = {};
    ASSERT_TRUE(img_8BitToRGB(indices, 4, 1, 4, rgb, 12, 3, palette, 0));
    EXPECT_EQ(0, img_LastError());
    EXPECT_EQ((std::vector<BYTE>{3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}), std::vector<BYTE>(rgb, rgb + 12));
    ASSERT_TRUE(img_8BitToRGB(indices, 4, 1, 4, rgb, 12, 3, palette, 1));
    EXPECT_EQ(1, rgb[0]);

    BYTE rgba[8] = {};
    ASSERT_TRUE(img_RGBToRGBA(rgb, 2, 1, 6, rgba, 8, 0x7F));
    EXPECT_EQ((std::vector<BYTE>{1, 2, 3, 0x7F, 4, 5, 6, 0x7F}), std::vector<BYTE>(rgba, rgba + 8));

    // 8-bit and 16-bit splits.
    BYTE split[6] = {}, alpha[2] = {};
    ASSERT_TRUE(img_SplitRGBAToRGBPlusA(rgba, 2, 1, 8, split, 6, alpha, 2, 0));
    EXPECT_EQ((std::vector<BYTE>{1, 2, 3, 4, 5, 6}), std::vector<BYTE>(split, split + 6));
    EXPECT_EQ(0x7F, alpha[1]);
    const WORD wide[4] = {1000, 2000, 3000, 4000};
    WORD wideRGB[3] = {}, wideAlpha[1] = {};
    ASSERT_TRUE(img_SplitRGBAToRGBPlusA(wide, 1, 1, 4, wideRGB, 3, wideAlpha, 1, 0x200));
    EXPECT_EQ(3000, wideRGB[2]);
    EXPECT_EQ(4000, wideAlpha[0]);

    const BYTE twoBit[1] = {0x1B}; // 0, 1, 2, 3
    BYTE unpacked[4] = {};
    ASSERT_TRUE(img_UnpackBufferTo8Bit(twoBit, 4, 1, 1, 2, unpacked, 4, 0));
    EXPECT_EQ((std::vector<BYTE>{0, 1, 2, 3}), std::vector<BYTE>(unpacked, unpacked + 4));

    const BYTE bits[4] = {0xF0, 0xFF, 0x01, 0x80}; // 10 pixels a row
    DWORD counts[2] = {};
    ASSERT_TRUE(img_GetOneBitHistogram(bits, 10, 2, 2, counts, 0));
    EXPECT_EQ(12u, counts[0]);
    EXPECT_EQ(8u, counts[1]);
}

TEST(ImgApiConvert, ColorMatcherLifecycle)
{
    const RGBQUAD palette[3] = {{0, 0, 0, 0}, {0, 0, 250, 0}, {250, 250, 250, 0}};
    ISColorMatcherHandle matcher = img_CreateColorMatcher(palette, 3);
    ASSERT_NE(nullptr, matcher);
    EXPECT_EQ(0, img_LastError());
    EXPECT_EQ(1, img_FindClosestColor(matcher, 200, 30, 10));
    EXPECT_EQ(2, img_FindClosestColor(matcher, 200, 230, 240));
    EXPECT_EQ(0, img_FindClosestColor(matcher, 5, 5, 5));
    EXPECT_EQ(0, img_LastError());
    EXPECT_TRUE(img_DestroyColorMatcher(matcher));
    EXPECT_EQ(0, img_LastError());
}
