// The TLA reader against files written by tests/imaging/TlaEncoder.py, an encoder
// written from the format's description on its own: every depth, every filter and
// their combination, several blocks and blocks of one row, palettes, text tags, the
// password-enciphered form, DIB and padded output, progress, and cut and damaged
// files, which must fail with their code and never read out of bounds.
#include "imaging/ImgApi.h"
#include "imaging/base/ThreadState.h"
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
    static const std::string program = ScriptProgram("TlaEncoder.py");
    static HostFixtures files(program.c_str());
    return files(name);
}

struct TlaRead {
    Decoded out;
    RGBQUAD palette[256] = {};
};

TlaRead ReadTLA(const Bytes& file, UINT bytesPerPixel, const char* password = nullptr, DWORD flags = 0)
{
    TlaRead read;
    read.out = ReadMemory(
        file,
        [&](CISIO* s, int* w, int* h) {
            return img_ReadTLA(s, w, h, password, bytesPerPixel, read.palette, flags);
        },
        [&](int w, int h) { return RowBytes(w, 8 * bytesPerPixel, flags & 8) * h; });
    return read;
}

// A DIB's whole block: its size comes from its header.
Bytes ReadDIB(const Bytes& file, const char* password = nullptr)
{
    Bytes dib;
    ReadMemory(
        file,
        [&](CISIO* s, int* w, int* h) {
            BYTE* block = img_ReadTLA(s, w, h, password, 3, nullptr, 2);
            if (block) {
                BITMAPINFOHEADER header;
                std::memcpy(&header, block, sizeof header);
                const size_t colours = header.biBitCount == 8 ? 256 : 0;
                dib.assign(block, block + 40 + 4 * colours + header.biSizeImage);
            }
            return block;
        },
        [](int, int) { return 0; });
    return dib;
}

struct Fixture {
    const char* name;
    UINT bytesPerPixel;
    const char* password;
};

const Fixture kFixtures[] = {
    {"rgb_all_filters", 3, nullptr},   {"palette_sub_tags", 1, nullptr}, {"rgba_up", 4, nullptr},
    {"rgb16_paeth_sub", 2, nullptr},   {"one_row_blocks", 3, nullptr},   {"enciphered", 3, "correct horse"},
    {"enciphered_palette", 1, "p"},    {"last_block_overlong", 3, nullptr}, {"plain", 3, nullptr},
};

// The damaged copy of the small plain file: `bytes` written at `offset`. Its chunks:
// magic 0, version 4 (body 11), size 13 (body 20: width, height, depth, colours),
// palette 28, tags 35, pixel start 44, the one row block's header 51 (body 58:
// compressed size, rows 62, filters 64), compressed rows 66.
Bytes Damaged(size_t offset, Bytes bytes)
{
    Bytes file = File("plain.tla");
    std::copy(bytes.begin(), bytes.end(), file.begin() + offset);
    return file;
}

} // namespace

TEST(TlaReader, EveryFixtureAtEveryDepthAsTheEncoderMadeIt)
{
    for (const Fixture& f : kFixtures) {
        const std::string name = f.name;
        for (UINT depth = 1; depth <= 4; ++depth) {
            SCOPED_TRACE(name + " at " + std::to_string(depth));
            const TlaRead read = ReadTLA(File(name + ".tla"), depth, f.password);
            if (depth == 1 && f.bytesPerPixel != 1) {
                EXPECT_FALSE(read.out.returned);
                EXPECT_EQ(5, read.out.error);
                continue;
            }
            EXPECT_EQ(0, read.out.error);
            EXPECT_EQ(File(name + ".o" + std::to_string(depth)), read.out.pixels);
            if (depth == f.bytesPerPixel) {
                EXPECT_EQ(File(name + ".pix"), read.out.pixels);
            }
        }
        if (f.bytesPerPixel == 1) {
            const TlaRead read = ReadTLA(File(name + ".tla"), 1, f.password);
            const Bytes& palette = File(name + ".pal");
            EXPECT_EQ(0, std::memcmp(palette.data(), read.palette, 1024)) << name;
        }
    }
    const TlaRead rgb = ReadTLA(File("rgb_all_filters.tla"), 3);
    EXPECT_EQ(7, rgb.out.width);
    EXPECT_EQ(9, rgb.out.height);
}

TEST(TlaReader, Passwords)
{
    const Bytes& secret = File("enciphered.tla");
    // Without the password, or with a wrong one, the first chunk check fails.
    for (const char* password : {static_cast<const char*>(nullptr), "", "correct horsE", "correct horse "}) {
        const TlaRead read = ReadTLA(secret, 3, password);
        EXPECT_FALSE(read.out.returned);
        EXPECT_EQ(52, read.out.error) << (password ? password : "null");
    }
    // A plain file ignores any password.
    EXPECT_EQ(File("plain.pix"), ReadTLA(File("plain.tla"), 3, "anything").out.pixels);

    int w = 0, h = 0, bits = 0;
    CISIO* source = img_OpenMemorySource(secret.data(), static_cast<DWORD>(secret.size()));
    EXPECT_FALSE(img_GetTLADims_(source, &w, &h, &bits, nullptr));
    EXPECT_EQ(52, img_LastError());
    img_Seek(source, 0, 0);
    EXPECT_TRUE(img_GetTLADims_(source, &w, &h, &bits, "correct horse"));
    EXPECT_EQ(0, img_LastError());
    EXPECT_EQ(8, w);
    EXPECT_EQ(7, h);
    EXPECT_EQ(24, bits);
    img_CloseSource(source);
}

TEST(TlaReader, TextTagsReplaceTheThreadsTags)
{
    CISThreadState* state = ISThreadStates().GetThreadState();
    ASSERT_NE(nullptr, state);
    state->fileDataTags.clear();
    state->fileDataTags.push_back(std::make_unique<CFileDataTag>());
    ReadTLA(File("palette_sub_tags.tla"), 1);
    ASSERT_EQ(2u, state->fileDataTags.size());
    EXPECT_EQ(7, state->fileDataTags[0]->identifier);
    EXPECT_EQ(std::string("Author: tests"),
              std::string(reinterpret_cast<const char*>(state->fileDataTags[0]->value.Data()), 13));
    EXPECT_EQ(9, state->fileDataTags[1]->identifier);
    EXPECT_EQ(9u, state->fileDataTags[1]->value.Count());

    // Enciphered tags come out deciphered; a file without tags leaves none.
    ReadTLA(File("enciphered.tla"), 3, "correct horse");
    ASSERT_EQ(1u, state->fileDataTags.size());
    EXPECT_EQ(0, std::memcmp("secret note", state->fileDataTags[0]->value.Data(), 11));
    ReadTLA(File("plain.tla"), 3);
    EXPECT_TRUE(state->fileDataTags.empty());
}

TEST(TlaReader, DIBAndPaddedRows)
{
    // 3 bytes: bottom-up rows, blue first, padded to 4 bytes.
    const Bytes& pix = File("rgb_all_filters.pix");
    const Bytes dib = ReadDIB(File("rgb_all_filters.tla"));
    ASSERT_EQ(40u + 9 * 24, dib.size());
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.data(), sizeof header);
    EXPECT_EQ(40u, header.biSize);
    EXPECT_EQ(7, header.biWidth);
    EXPECT_EQ(9, header.biHeight);
    EXPECT_EQ(1, header.biPlanes);
    EXPECT_EQ(24, header.biBitCount);
    EXPECT_EQ(0u, header.biCompression);
    EXPECT_EQ(216u, header.biSizeImage);
    EXPECT_EQ(0u, header.biClrUsed);
    for (UINT y = 0; y < 9; ++y)
        for (UINT x = 0; x < 7; ++x)
            for (UINT c = 0; c < 3; ++c)
                ASSERT_EQ(pix[(y * 7 + x) * 3 + c], dib[40 + (8 - y) * 24 + x * 3 + (2 - c)]) << y << " " << x;

    // 1 byte: the palette as stored, 256 entries in use.
    const Bytes palette = ReadDIB(File("palette_sub_tags.tla"));
    ASSERT_EQ(40u + 1024 + 6 * 12, palette.size());
    std::memcpy(&header, palette.data(), sizeof header);
    EXPECT_EQ(8, header.biBitCount);
    EXPECT_EQ(256u, header.biClrUsed);
    EXPECT_EQ(0, std::memcmp(File("palette_sub_tags.pal").data(), palette.data() + 40, 1024));
    EXPECT_EQ(File("palette_sub_tags.pix")[0], palette[1064 + 5 * 12]);

    // 2 bytes come as 32 bits, R, G, B, A stored blue first.
    const Bytes wide = ReadDIB(File("rgb16_paeth_sub.tla"));
    ASSERT_EQ(40u + 4 * 24, wide.size());
    std::memcpy(&header, wide.data(), sizeof header);
    EXPECT_EQ(32, header.biBitCount);
    const Bytes& rgba = File("rgb16_paeth_sub.o4");
    EXPECT_EQ(rgba[0], wide[40 + 3 * 24 + 2]);
    EXPECT_EQ(rgba[2], wide[40 + 3 * 24]);
    EXPECT_EQ(rgba[3], wide[40 + 3 * 24 + 3]);

    // Enciphered files read as DIBs too.
    EXPECT_EQ(40u + 7 * 24, ReadDIB(File("enciphered.tla"), "correct horse").size());

    // Padded rows end in zeros; both flags at once are refused.
    const TlaRead padded = ReadTLA(File("rgb_all_filters.tla"), 3, nullptr, 8);
    ASSERT_EQ(9u * 24, padded.out.pixels.size());
    for (UINT y = 0; y < 9; ++y) {
        EXPECT_EQ(0, std::memcmp(pix.data() + y * 21, padded.out.pixels.data() + y * 24, 21));
        EXPECT_EQ(0, padded.out.pixels[y * 24 + 21] | padded.out.pixels[y * 24 + 23]);
    }
    const TlaRead both = ReadTLA(File("rgb_all_filters.tla"), 3, nullptr, 10);
    EXPECT_FALSE(both.out.returned);
    EXPECT_EQ(5, both.out.error);
}

TEST(TlaReader, ProgressAndCancel)
{
    {
        ProgressScope progress;
        EXPECT_EQ(0, ReadTLA(File("rgb_all_filters.tla"), 3).out.error);
        ASSERT_EQ(9u, progress.reports.size());
        EXPECT_EQ(std::make_pair(8u, 9u), progress.reports.back());
    }
    // A cancelled read hands back the rows it read.
    ProgressScope cancel(2);
    const TlaRead read = ReadTLA(File("rgb_all_filters.tla"), 3);
    EXPECT_EQ(14, read.out.error);
    ASSERT_TRUE(read.out.returned);
    EXPECT_EQ(0, std::memcmp(File("rgb_all_filters.pix").data(), read.out.pixels.data(), 3 * 21));
    EXPECT_EQ(Bytes(21, 0), Bytes(read.out.pixels.begin() + 8 * 21, read.out.pixels.end()));
}

TEST(TlaReader, DamagedFiles)
{
    const struct {
        const char* what;
        Bytes file;
        UINT depth;
        int error;
        bool returned;
    } cases[] = {
        {"magic", Damaged(0, {'T', 'L', 'A', 'X'}), 3, 52, false},
        {"version 2", Damaged(11, {2}), 3, 52, false},
        {"chunk ID", Damaged(5, {101}), 3, 52, false},
        {"version length", Damaged(7, {3}), 3, 52, false},
        {"no bytes per pixel", Damaged(24, {0}), 3, 52, false},
        {"5 bytes per pixel", Damaged(24, {5}), 3, 52, false},
        {"palette shorter than its colours", Damaged(22, {1, 0, 0, 0}), 3, 52, false},
        {"output of 5 bytes", File("plain.tla"), 5, 5, false},
        {"output of 0 bytes", File("plain.tla"), 0, 5, false},
        {"no width", Damaged(20, {0, 0}), 3, 5, false},
        {"pixel start missing", Damaged(45, {104}), 3, 52, false},
        {"block of no rows", Damaged(62, {0, 0}), 3, 48, true},
        {"block longer than the file", Damaged(58, {0xFF, 0xFF, 0xFF, 0x7F}), 3, 3, true},
        {"block header length", Damaged(54, {9}), 3, 52, true},
        // 7 of the 8 stored bytes of the image's 2 rows: the second row is missing.
        {"block of too few rows", Damaged(62, {1}), 3, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TlaRead read = ReadTLA(c.file, c.depth);
        EXPECT_EQ(c.error, read.out.error);
        EXPECT_EQ(c.returned, read.out.returned);
    }

    // Corrupt compressed rows that do not inflate to their end are kept unfiltered;
    // the read itself succeeds.
    Bytes broken = File("rgb_all_filters.tla");
    broken[broken.size() - 3] ^= 0x55;
    EXPECT_EQ(0, ReadTLA(broken, 3).out.error);

    // Every cut of every fixture fails cleanly: a read or format error, with no block,
    // or the rows read so far.
    for (const Fixture& f : kFixtures) {
        const Bytes& whole = File(std::string(f.name) + ".tla");
        for (size_t n = 1; n < whole.size(); ++n) {
            const TlaRead read = ReadTLA(Bytes(whole.begin(), whole.begin() + n), f.bytesPerPixel, f.password);
            ASSERT_TRUE(read.out.error == 3 || read.out.error == 52) << f.name << " cut at " << n;
        }
    }
}

TEST(TlaReader, NullAndClosedSources)
{
    int w = 0, h = 0, bits = 0;
    EXPECT_EQ(nullptr, img_ReadTLA(nullptr, &w, &h, nullptr, 3, nullptr, 0));
    EXPECT_EQ(5, img_LastError());
    EXPECT_FALSE(img_GetTLADims_(nullptr, &w, &h, &bits, nullptr));
    EXPECT_EQ(5, img_LastError());
    const Bytes& file = File("plain.tla");
    CISIO* source = img_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
    source->Close();
    EXPECT_EQ(nullptr, img_ReadTLA(source, &w, &h, nullptr, 3, nullptr, 0));
    EXPECT_EQ(38, img_LastError());
    img_CloseSource(source);
}

TEST(TlaReader, ThroughTheGenericReader)
{
    // Natural depth 8 for palette files: RGB through the palette.
    const Decoded rgb = ReadMemory(
        File("palette_sub_tags.tla"), [](CISIO* s, int* w, int* h) { return img_ReadImage(s, w, h, 0, 0); },
        [](int w, int h) { return RowBytes(w, 24) * h; });
    EXPECT_EQ(0, rgb.error);
    EXPECT_EQ(File("palette_sub_tags.o3"), rgb.pixels);
    const Decoded rgba = ReadMemory(
        File("rgba_up.tla"), [](CISIO* s, int* w, int* h) { return img_ReadImage(s, w, h, 1, 0); },
        [](int w, int h) { return RowBytes(w, 32) * h; });
    EXPECT_EQ(File("rgba_up.pix"), rgba.pixels);
    const Decoded dib = ReadMemory(
        File("rgb16_paeth_sub.tla"), [](CISIO* s, int* w, int* h) { return img_ReadImage(s, w, h, 2, 0); },
        [](int w, int h) { return 40 + RowBytes(w, 32, true) * h; });
    EXPECT_EQ(0, dib.error);
    EXPECT_EQ(32, dib.pixels[14]);
    // Enciphered files are not read without a password.
    const Decoded secret = ReadMemory(
        File("enciphered.tla"), [](CISIO* s, int* w, int* h) { return img_ReadImage(s, w, h, 0, 0); },
        [](int, int) { return 0; });
    EXPECT_FALSE(secret.returned);
    EXPECT_EQ(5, secret.error);
}
