// The metafile reader over metafiles that GDI itself records (enhanced, plain and
// placeable Windows metafiles): the size they play at, the pixels, the DIB form,
// cancels and bad files; and metafiles through the generic reader.
#include "imaging/ImgApi.h"
#include "imaging/base/ThreadState.h"

#include "tests/imaging/ReaderTests.h"
#include "tests/imaging/ScratchFiles.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

using namespace VevArevoz;

namespace {

// Draws a red rectangle over the left half of a 200 x 100 logical-unit picture.
void DrawPicture(HDC dc)
{
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT left = {0, 0, 100, 100};
    FillRect(dc, &left, red);
    DeleteObject(red);
}

// An enhanced metafile of the picture, framed as 200 x 100 hundredths of millimetres
// scaled to the screen, in the test folder.
std::wstring EnhancedMetafile()
{
    const std::wstring path = ScratchFolder() + L"\\picture.emf";
    HDC screen = GetDC(nullptr);
    const int mmX = GetDeviceCaps(screen, HORZSIZE), pixelsX = GetDeviceCaps(screen, HORZRES);
    const int mmY = GetDeviceCaps(screen, VERTSIZE), pixelsY = GetDeviceCaps(screen, VERTRES);
    // A frame of exactly 200 x 100 device pixels.
    const RECT frame = {0, 0, 200 * mmX * 100 / pixelsX, 100 * mmY * 100 / pixelsY};
    HDC dc = CreateEnhMetaFileW(screen, path.c_str(), &frame, nullptr);
    ReleaseDC(nullptr, screen);
    DrawPicture(dc);
    DeleteEnhMetaFile(CloseEnhMetaFile(dc));
    return path;
}

// A plain Windows metafile of the picture, with a placeable header of a box `width` x
// `height` units at `unitsPerInch` in front when `placeable`.
Bytes WindowsMetafile(bool placeable, short width, short height, WORD unitsPerInch)
{
    HDC dc = CreateMetaFileW(nullptr);
    SetWindowExtEx(dc, 200, 100, nullptr);
    DrawPicture(dc);
    HMETAFILE metafile = CloseMetaFile(dc);
    const UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
    Bytes bits(size);
    GetMetaFileBitsEx(metafile, size, bits.data());
    DeleteMetaFile(metafile);
    if (!placeable)
        return bits;
    Bytes file;
    Put32(file, 0x9AC6CDD7);
    Put16(file, 0);
    for (short value : {short(0), short(0), width, height})
        Put16(file, static_cast<WORD>(value));
    Put16(file, unitsPerInch);
    Put32(file, 0);
    WORD checksum = 0;
    for (size_t i = 0; i < 20; i += 2)
        checksum ^= static_cast<WORD>(file[i] | file[i + 1] << 8);
    Put16(file, checksum);
    file.insert(file.end(), bits.begin(), bits.end());
    return file;
}

struct Rendered {
    BYTE* pixels = nullptr;
    int width = -1, height = -1, error = -1;
    ~Rendered()
    {
        if (pixels)
            ISGlobalFreeBlock(pixels);
    }
};

void Render(Rendered& out, const std::wstring& path, int width, int height, COLORREF background, DWORD flags)
{
    const std::string ansi(path.begin(), path.end());
    out.pixels = img_ReadMetafile(ansi.c_str(), &out.width, &out.height, width, height, background, flags);
    out.error = img_LastError();
}

TEST(MetafileReader, EnhancedMetafileAtItsOwnAndAGivenSize)
{
    const std::wstring path = EnhancedMetafile();
    Rendered own;
    Render(own, path, 0, 0, RGB(0, 0, 255), 0);
    ASSERT_EQ(0, own.error);
    EXPECT_NEAR(200, own.width, 1);
    EXPECT_NEAR(100, own.height, 1);

    Rendered given;
    Render(given, path, 40, 20, RGB(0, 0, 255), 1);
    ASSERT_EQ(0, given.error);
    ASSERT_EQ(40, given.width);
    ASSERT_EQ(20, given.height);
    // Red on the left half, the blue background on the right, rows top-down.
    const BYTE* left = given.pixels + 3 * (10 * 40 + 5);
    const BYTE* right = given.pixels + 3 * (10 * 40 + 35);
    EXPECT_EQ(Bytes({255, 0, 0}), Bytes(left, left + 3));
    EXPECT_EQ(Bytes({0, 0, 255}), Bytes(right, right + 3));

    Rendered dib;
    Render(dib, path, 40, 20, RGB(0, 0, 255), 3);
    ASSERT_EQ(0, dib.error);
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.pixels, 40);
    EXPECT_EQ(40, header.biWidth);
    EXPECT_EQ(20, header.biHeight);
}

TEST(MetafileReader, PlaceableAndPlainWindowsMetafiles)
{
    // One inch wide at 1440 units per inch: 2540 / 2540.1 of the screen's pixels per inch.
    const std::wstring placeable = ScratchFile(L"placeable.wmf", WindowsMetafile(true, 1440, 720, 1440));
    HDC screen = GetDC(nullptr);
    const int dpiX = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    Rendered got;
    Render(got, placeable, 0, 0, RGB(255, 255, 255), 0);
    ASSERT_EQ(0, got.error);
    EXPECT_EQ(static_cast<int>(2540.0 / 2540.1 * dpiX), got.width);
    EXPECT_EQ(static_cast<int>(1270.0 / 2540.1 * dpiX), got.height);

    const std::wstring plain = ScratchFile(L"plain.wmf", WindowsMetafile(false, 0, 0, 0));
    Rendered given;
    Render(given, plain, 30, 10, RGB(0, 255, 0), 1);
    ASSERT_EQ(0, given.error);
    EXPECT_EQ(30, given.width);

    // No units per inch, or a negative box: nothing to size the picture by.
    for (const Bytes& bad : {WindowsMetafile(true, 1440, 720, 0), WindowsMetafile(true, -100, 720, 1440)}) {
        Rendered refused;
        Render(refused, ScratchFile(L"bad.wmf", bad), 0, 0, 0, 0);
        EXPECT_EQ(27, refused.error);
        EXPECT_EQ(nullptr, refused.pixels);
    }
}

TEST(MetafileReader, FailuresBeforeAndDuringPlaying)
{
    Rendered missing;
    Render(missing, ScratchFolder() + L"\\missing.emf", 10, 10, 0, 1);
    EXPECT_EQ(2, missing.error);
    EXPECT_EQ(0, missing.width);

    Rendered garbage;
    Render(garbage, ScratchFile(L"garbage.emf", Bytes(300, 0x41)), 10, 10, 0, 1);
    EXPECT_NE(0, garbage.error);
    EXPECT_EQ(nullptr, garbage.pixels);

    EXPECT_EQ(nullptr, img_ReadMetafile(nullptr, nullptr, nullptr, 1, 1, 0, 1));
    EXPECT_EQ(5, img_LastError());

    struct Cancel {
        static int At(UINT done, UINT, void* stop) { return done == *static_cast<UINT*>(stop) ? 0 : 1; }
    };
    const std::wstring path = EnhancedMetafile();
    for (UINT stop : {0u, 1u, 2u, 3u}) {
        ISSetProgressCallback(Cancel::At, &stop);
        Rendered cancelled;
        Render(cancelled, path, 10, 10, 0, 1);
        ISSetProgressCallback(nullptr, nullptr);
        EXPECT_EQ(14, cancelled.error) << stop;
        EXPECT_EQ(nullptr, cancelled.pixels) << stop;
    }
}

TEST(MetafileReader, ThroughTheGenericReader)
{
    CISThreadState* state = ISThreadStates().GetThreadState();
    state->metafileBackground = RGB(0, 0, 255);
    // A file source plays the file at the thread's metafile size.
    const std::wstring path = EnhancedMetafile();
    CISIO* source = img_OpenFileSourceW(path.c_str());
    ASSERT_NE(nullptr, source);
    int w = 0, h = 0;
    BYTE* pixels = img_ReadImage(source, &w, &h, 0, 0);
    EXPECT_EQ(0, img_LastError());
    EXPECT_EQ(100, w);
    EXPECT_EQ(100, h);
    ASSERT_NE(nullptr, pixels);
    EXPECT_EQ(Bytes({0, 0, 255}), Bytes(pixels + 3 * 99, pixels + 3 * 100));
    ISGlobalFreeBlock(pixels);
    img_CloseSource(source);
    state->metafileBackground = 0;

    // A metafile in memory has no file to play.
    const Bytes wmf = WindowsMetafile(false, 0, 0, 0);
    for (int mode : {0, 2}) {
        const Decoded got = ReadMemory(
            wmf, [&](CISIO* s, int* pw, int* ph) { return img_ReadImage(s, pw, ph, mode, 0); },
            [](int, int) { return 0; });
        EXPECT_EQ(5, got.error) << mode;
        EXPECT_FALSE(got.returned) << mode;
    }
}

} // namespace
