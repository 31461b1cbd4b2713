// Loading pictures into the image object: format recognition, the readers' depths and
// palettes against Pillow's decoding, JPEG scaling towards a box, encrypted pictures
// decrypted into memory, bad input, and wiping of every buffer the object frees.
#include "viewers/ISImageEx.h"

#include "core/FileCipher.h"
#include "tests/viewers/ImageTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageTypes, FromExtension)
{
    const struct {
        const wchar_t* name;
        int type;
    } cases[] = {
        {L"photo.JPG", kImgJpeg},     {L"photo.jpeg", kImgJpeg},   {L"archive.tar.gif", kImgGif},
        {L"noextension", kImgUnknown}, {L"a.TIFF", kImgTiff},       {L"b.wbm", kImgWbmp},
        {L"c.Wmf", kImgWmf},          {L"d.emf", kImgEmf},         {L"e.psd", kImgPsd},
        {L"f.bmp", kImgBmp},          {L"g.png.txt", kImgUnknown}, {L"dir.png\\file", kImgUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.type, CISImageEx::TypeFromExtension(c.name)) << Utf8(c.name);
}

// The content decides before the name; the header picks the depth.
TEST(ImageTypes, FromContent)
{
    const struct {
        const wchar_t* name;
        int type;
    } cases[] = {
        {L"rgb.png", kImgPng},   {L"rgba.png", kImgPngAlpha},  {L"pal.png", kImgPng8},     {L"bw.png", kImgPng1},
        {L"rgb.bmp", kImgBmp},   {L"pal.bmp", kImgBmp8},       {L"bw.bmp", kImgBmp1},      {L"photo.jpg", kImgJpeg},
        {L"gray.jpg", kImgJpegGray}, {L"disguised.bmp", kImgPng}, {L"unknown.bin", kImgUnknown},
        {L"missing.png", kImgUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.type, CISImageEx::GuessTypeFromPath(Sample(c.name).c_str())) << Utf8(c.name);
}

// Each sample read at the depth its type asks for; its colours (through the palette
// where there is one) are Pillow's.
TEST(ImageLoad, PixelsMatchPillow)
{
    const struct {
        const wchar_t* name;
        UINT bpp;
        int colours; // -1: as the file's palette holds
        int tolerance; // JPEG decoders may round differently
    } cases[] = {
        {L"rgb.png", 24, 0, 0}, {L"rgba.png", 32, 0, 0}, {L"pal.png", 8, 5, 0},      {L"bw.png", 1, 2, 0},
        {L"rgb.bmp", 24, 0, 0}, {L"pal.bmp", 8, -1, 0}, {L"bw.bmp", 1, 2, 0},       {L"photo.jpg", 24, 0, 2},
        {L"gray.jpg", 8, 256, 2}, {L"disguised.bmp", 24, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        CISImageEx image;
        ASSERT_EQ(0, image.LoadFromFile(Sample(c.name).c_str()));
        EXPECT_EQ(c.bpp, image.GetBitsPerPixel());
        if (c.colours >= 0) {
            EXPECT_EQ(c.colours, image.GetColorCount());
        }
        EXPECT_EQ(Sample(c.name), std::wstring(image.GetSourceName()));
        EXPECT_LE(MaxDifference(PillowRgb(c.name), RgbOf(image)), c.tolerance);
    }
}

// A TIFF with an alpha channel, associated or unassociated, at 8 or 16 bits a sample, is
// told by its header, from a file and from memory, and the extension's type takes it too;
// it loads at 32 bits with its alpha unassociated, as a PNG or TGA with alpha does: the
// half-transparent band red (white) at alpha 128, premultiplied or not in the file. A
// TIFF without alpha stays with the generic reader, also one whose fourth sample is
// padding of 0, marked unspecified: it loads as the picture, not as a transparent one.
TEST(ImageLoad, TiffAlphaLoadsUnassociated)
{
    const struct {
        const wchar_t* name;
        BYTE middle; // green and blue of the middle band: 0 red, 255 white
    } cases[] = {
        {L"outline-unassociated8.tif", 0}, {L"outline-associated8.tif", 0}, {L"outline-unassociated16.tif", 0},
        {L"outline-associated16.tif", 0},  {L"outline-gray8.tif", 255},     {L"outline-gray16.tif", 255},
    };
    const auto pixel = [](const CISImageEx& image, UINT x) {
        const BYTE* p = image.GetPixels() + x * 4;
        return Bytes(p, p + 4);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        EXPECT_EQ(kImgTiffAlpha, CISImageEx::GuessTypeFromPath(Sample(c.name).c_str()));
        EXPECT_EQ(kImgTiffAlpha, CISImageEx::AlphaTypeFromPath(Sample(c.name).c_str(), kImgTiff));
        const Bytes file = ReadFileBytes(Sample(c.name));
        CISImageEx fromFile, fromMemory;
        ASSERT_EQ(0, fromFile.LoadFromFile(Sample(c.name).c_str()));
        ASSERT_EQ(0, fromMemory.LoadFromMemory(file.data(), static_cast<DWORD>(file.size())));
        for (const CISImageEx* image : {&fromFile, &fromMemory}) {
            ASSERT_EQ(32u, image->GetBitsPerPixel());
            EXPECT_EQ(kImgTiffAlpha, image->GetFileType());
            EXPECT_EQ((Bytes{0, 0, 0, 255}), pixel(*image, 3));
            EXPECT_EQ((Bytes{255, c.middle, c.middle, 128}), pixel(*image, 9));
            EXPECT_EQ(0, pixel(*image, 14)[3]);
        }
    }
    for (const wchar_t* name : {L"rgb.tif", L"outline-padding.tif"}) {
        SCOPED_TRACE(Utf8(name));
        EXPECT_EQ(kImgTiff, CISImageEx::GuessTypeFromPath(Sample(name).c_str()));
        EXPECT_EQ(kImgTiff, CISImageEx::AlphaTypeFromPath(Sample(name).c_str(), kImgTiff));
        CISImageEx opaque;
        ASSERT_EQ(0, opaque.LoadFromFile(Sample(name).c_str()));
        EXPECT_EQ(24u, opaque.GetBitsPerPixel());
        EXPECT_EQ(PillowRgb(name), RgbOf(opaque));
    }
}

TEST(ImageLoad, Resolution)
{
    CISImageEx image;
    ASSERT_EQ(0, image.LoadFromFile(Sample(L"photo.jpg").c_str()));
    // Pillow writes a JFIF density of 1 by 1 without a unit.
    EXPECT_EQ(1, image.GetResolutionUnit());
    EXPECT_EQ(1, image.GetResolutionXInt());
}

TEST(ImageLoad, JpegScalesTowardsTheBox)
{
    const struct {
        const wchar_t* name;
        UINT width, height;
    } cases[] = {
        {L"box1600x1200.jpg", 200, 150}, // 1/8
        {L"box1000x750.jpg", 250, 188},  // 1/4, rounded up
        {L"box300x200.jpg", 300, 200},   // the box is not smaller than half: full size
    };
    CISImageEx image;
    image.SetTargetBox(170, 127);
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        ASSERT_EQ(0, image.LoadFromFile(Sample(c.name).c_str()));
        EXPECT_EQ(c.width, image.GetWidth());
        EXPECT_EQ(c.height, image.GetHeight());
    }
    // Without a box an earlier scale is not kept.
    image.SetTargetBox(0, 0);
    ASSERT_EQ(0, image.LoadFromFile(Sample(L"box1000x750.jpg").c_str()));
    EXPECT_EQ(1000u, image.GetWidth());
    EXPECT_EQ(1000u, image.GetFullWidth());
}

TEST(ImageLoad, BadInput)
{
    CISImageEx image;
    EXPECT_EQ(2, image.LoadFromFile(L""));
    EXPECT_EQ(5, image.LoadFromFile(Sample(L"unknown.bin").c_str()));
    EXPECT_NE(0, image.LoadFromFile(Sample(L"missing.png").c_str()));
    EXPECT_FALSE(image.IsValid());

    // Every truncation of a PNG and a JPEG fails cleanly or reads what is there.
    for (const wchar_t* name : {L"rgb.png", L"photo.jpg", L"pal.bmp"}) {
        const Bytes whole = ReadFileBytes(Sample(name));
        for (size_t size = 0; size < whole.size(); size += 1 + size / 4) {
            CISImageEx part;
            const int result = part.LoadFromMemory(whole.data(), static_cast<DWORD>(size), kImgUnknown, 0, name);
            if (result == 0) {
                EXPECT_TRUE(part.IsValid());
            }
        }
    }
    // A known type forced on bytes of another format.
    const Bytes png = ReadFileBytes(Sample(L"rgb.png"));
    EXPECT_NE(0, image.LoadFromMemory(png.data(), static_cast<DWORD>(png.size()), kImgJpeg));
    EXPECT_FALSE(image.IsValid());
}

// ---- Decrypted pictures ----------------------------------------------------------

std::vector<std::pair<size_t, bool>> g_freed; // size, all zero

void RecordFree(const BYTE* pixels, size_t size)
{
    bool zero = true;
    for (size_t i = 0; i < size; ++i)
        zero = zero && pixels[i] == 0;
    g_freed.emplace_back(size, zero);
}

class EncryptedImageTest : public testing::Test {
protected:
    void SetUp() override
    {
        UseKey(L"picture password");
        g_freed.clear();
        SetImageFreeHook(RecordFree);
    }
    void TearDown() override
    {
        SetImageFreeHook(nullptr);
        UseKey(L"");
    }
};

// Encrypted with our own cipher, decrypted into memory and shown from there: the
// pixels are Pillow's, no file appears in the temporary folder or beside the
// encrypted one, and every buffer the image frees was wiped first.
TEST_F(EncryptedImageTest, ReadFromDecryptedMemory)
{
    const std::wstring dir = TestFolder();
    const PrivateTempFolder privateTemp(dir);
    const std::wstring temp = privateTemp.Path();
    for (const wchar_t* name : {L"rgb.png", L"photo.jpg", L"pal.bmp", L"bw.png"}) {
        SCOPED_TRACE(Utf8(name));
        const std::wstring encrypted = dir + L"\\" + name + L".dat";
        CString stored;
        ASSERT_EQ(0, CFileCipher().ProcessFile(Sample(name).c_str(), encrypted.c_str(), 0, stored, nullptr, TRUE));
        const std::set<std::wstring> before = FilesUnder(temp), beside = FilesUnder(dir);

        size_t freedBefore = g_freed.size();
        {
            CFileCipher cipher;
            CString original;
            ASSERT_EQ(0, cipher.DecryptToMemory(encrypted.c_str(), original));
            EXPECT_EQ(CString(name), original);
            CISImageEx image;
            ASSERT_EQ(0, image.LoadFromMemory(cipher.m_pDecrypted, cipher.m_nDecryptedSize, kImgUnknown, 0,
                                              original));
            EXPECT_EQ(CString(L"memory"), image.GetSourceName());
            EXPECT_LE(MaxDifference(PillowRgb(name), RgbOf(image)), 2);
            EXPECT_EQ(0, image.ConvertTo24Bit());
            EXPECT_EQ(0, image.ResizeTo(CSize(7, 5), kImgResizeTwoPass));
        }
        EXPECT_EQ(before, FilesUnder(temp));
        EXPECT_EQ(beside, FilesUnder(dir));
        // The loaded picture, the conversions' temporaries and the resized copy.
        ASSERT_GT(g_freed.size(), freedBefore + 1);
        for (size_t i = freedBefore; i < g_freed.size(); ++i) {
            EXPECT_GT(g_freed[i].first, 0u);
            EXPECT_TRUE(g_freed[i].second) << "buffer " << i << " freed unwiped";
        }
    }
}

} // namespace
