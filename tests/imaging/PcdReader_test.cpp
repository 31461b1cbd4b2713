// The Photo CD reader against packs written by tests/imaging/PcdEncoder.py, an encoder
// and model written from the format's description on its own: every level with the
// stored images, interpolation, both residual levels (one with a corrupt code that
// must resynchronise at the next row), both colour conversions, all four
// orientations, the DIB, and cut and damaged packs.
#include "imaging/ImgApi.h"
#include "imaging/io/DataSource.h"

#include "tests/imaging/HostImages.h"
#include "tests/imaging/ProgressScope.h"
#include "tests/imaging/ReaderTests.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace VevArevoz;

namespace {

const Bytes& File(const std::string& name)
{
    static const std::string program = ScriptProgram("PcdEncoder.py");
    static HostFixtures files(program.c_str());
    return files(name);
}

Decoded ReadPCD(const Bytes& file, int level, DWORD flags = 0)
{
    return ReadMemory(
        file, [&](CISIO* s, int* w, int* h) { return img_ReadPCD(s, w, h, level, flags); },
        [&](int w, int h) { return flags & 2 ? 40 + RowBytes(w, 24, true) * h : RowBytes(w, 24) * h; });
}

} // namespace

TEST(PcdReader, EveryLevelAndOrientationAsTheModelMakesIt)
{
    const struct {
        const char* name;
        int levels;
        bool turned; // a quarter turn: width and height swap
    } packs[] = {{"residuals", 5, false}, {"upright_pcds", 3, true}, {"half_turn", 3, false}, {"clockwise", 3, true}};
    for (const auto& p : packs)
        for (int level = 1; level <= p.levels; ++level) {
            SCOPED_TRACE(std::string(p.name) + " level " + std::to_string(level));
            const Decoded read = ReadPCD(File(std::string(p.name) + ".pcd"), level);
            EXPECT_EQ(0, read.error);
            const int w = 192 << (level - 1), h = 128 << (level - 1);
            EXPECT_EQ(p.turned ? h : w, read.width);
            EXPECT_EQ(p.turned ? w : h, read.height);
            ASSERT_TRUE(File(std::string(p.name) + ".l" + std::to_string(level)) == read.pixels);
        }
}

TEST(PcdReader, LevelsOutsideTheRangeAndLevelSix)
{
    EXPECT_EQ(File("half_turn.l1"), ReadPCD(File("half_turn.pcd"), 0).pixels);
    const Decoded six = ReadPCD(File("residuals.pcd"), 9);
    EXPECT_EQ(0, six.error);
    ASSERT_EQ(6144, six.width);
    ASSERT_EQ(4096, six.height);
    const Bytes& rows = File("residuals.l6rows");
    const size_t row = 6144 * 3;
    int k = 0;
    for (size_t y : {0, 1, 2047, 4095})
        EXPECT_EQ(0, std::memcmp(rows.data() + k++ * row, six.pixels.data() + y * row, row)) << y;
}

TEST(PcdReader, DIBAndProgress)
{
    const Decoded dib = ReadPCD(File("clockwise.pcd"), 1, 2);
    EXPECT_EQ(0, dib.error);
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.pixels.data(), sizeof header);
    EXPECT_EQ(128, header.biWidth);
    EXPECT_EQ(192, header.biHeight);
    EXPECT_EQ(24, header.biBitCount);
    const Bytes& rgb = File("clockwise.l1");
    // The top row is the DIB's last, blue first.
    const size_t last = 40 + 191 * 384;
    for (size_t x = 0; x < 128; ++x)
        for (size_t c = 0; c < 3; ++c)
            ASSERT_EQ(rgb[x * 3 + c], dib.pixels[last + x * 3 + 2 - c]) << x;

    ProgressScope cancel(10);
    const Decoded stopped = ReadPCD(File("clockwise.pcd"), 1);
    EXPECT_EQ(14, stopped.error);
    EXPECT_TRUE(stopped.returned);
    EXPECT_EQ(11u, cancel.reports.size());
    EXPECT_EQ(128u, cancel.reports[0].second);
}

TEST(PcdReader, DamagedPacks)
{
    const Bytes& good = File("residuals.pcd");
    auto patched = [&](size_t offset, const Bytes& bytes) {
        Bytes file = good;
        std::copy(bytes.begin(), bytes.end(), file.begin() + offset);
        return file;
    };
    const size_t four = 388 * 2048;
    const struct {
        const char* what;
        Bytes file;
        int level;
        int error;
    } cases[] = {
        {"shorter than three sectors", Bytes(good.begin(), good.begin() + 6143), 1, 63},
        {"overview pack", patched(0, {'P', 'C', 'D', '_', 'O', 'P', 'A'}), 1, 64},
        {"no PCD in sector 1", patched(2048, {'X'}), 1, 63},
        {"base image cut", Bytes(good.begin(), good.begin() + 96 * 2048 + 1000), 3, 3},
        {"residuals missing", Bytes(good.begin(), good.begin() + 384 * 2048), 4, 3},
        {"code longer than 16 bits", patched(four + 1, {16}), 4, 63},
        // The first sync's plane bits (bits 24 and 25 after the table's 17 bytes).
        {"plane 1", patched(four + 17 + 3, {0x40}), 4, 63},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded read = ReadPCD(c.file, c.level);
        EXPECT_EQ(c.error, read.error);
        EXPECT_FALSE(read.returned);
    }
    int w = 0, h = 0;
    EXPECT_EQ(nullptr, img_ReadPCD(nullptr, &w, &h, 3, 0));
    EXPECT_EQ(5, img_LastError());
}

TEST(PcdReader, ThroughTheGenericReader)
{
    const Decoded rgb = ReadMemory(
        File("upright_pcds.pcd"), [](CISIO* s, int* w, int* h) { return img_ReadImage(s, w, h, 0, 0); },
        [](int w, int h) { return RowBytes(w, 24) * h; });
    EXPECT_EQ(0, rgb.error);
    EXPECT_EQ(512, rgb.width);
    EXPECT_EQ(File("upright_pcds.l3"), rgb.pixels);
}
