// Format detection: the signature rows, the extension list, the TGA footer and the
// Photo CD test at offset 2048, over memory and file sources.
#include "imaging/ImgApi.h"
#include "imaging/io/FileSource.h"
#include "imaging/io/MemorySource.h"
#include "imaging/readers/FileType.h"
#include "imaging/readers/GenericReader.h"

#include "tests/imaging/ScratchFiles.h"
#include "tests/imaging/TestBytes.h"

#include <gtest/gtest.h>

#include <string>

using namespace VevArevoz;

namespace {

Bytes Text(const std::string& text, size_t size = 0)
{
    Bytes bytes(text.begin(), text.end());
    if (bytes.size() < size)
        bytes.resize(size, 0x55);
    return bytes;
}

Bytes With(Bytes bytes, size_t at, const std::string& text)
{
    if (bytes.size() < at + text.size())
        bytes.resize(at + text.size(), 0x55);
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

struct Sniffed {
    int type;
    int error;
};

Sniffed Sniff(CISIO& source)
{
    Sniffed out = {-1, -1};
    out.type = ISSniffFileType(&source, out.error);
    return out;
}

Sniffed SniffMemory(const Bytes& bytes)
{
    CISIO_Memory source;
    EXPECT_TRUE(source.OpenRead(bytes.data(), static_cast<DWORD>(bytes.size())));
    return Sniff(source);
}

Sniffed SniffFile(const std::wstring& name, const Bytes& bytes)
{
    CISIO_File source;
    EXPECT_TRUE(source.OpenW(ScratchFile(name, bytes).c_str()));
    const Sniffed out = Sniff(source);
    source.Close();
    return out;
}

const std::string kFooter("TRUEVISION-XFILE.\0", 18);

TEST(FileType, SignaturesOfMemorySources)
{
    const Bytes icon = {0, 0, 1, 0, 9, 9, 9, 9};
    const Bytes emf = With(Text("", 44), 40, " EMF");
    const struct {
        const char* what;
        Bytes bytes;
        int type;
        int error;
    } cases[] = {
        {"two bytes BM", Text("BM"), kISTypeBMP, 0},
        {"GIF87a", Text("GIF87a", 20), kISTypeGIF, 0},
        {"GIF8 then anything else", Text("GIF8xa", 3000), kISTypeUnknown, 0},
        {"JPEG without APP0", {0xFF, 0xD8, 0xFF, 0xE1, 0, 0}, kISTypeJPEG, 0},
        {"PNG", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, kISTypePNG, 0},
        {"PCX version 5", {0x0A, 0x05, 1, 8}, kISTypePCX, 0},
        {"PCX version 1 is not PCX", Text("\x0A\x01", 3000), kISTypeUnknown, 0},
        {"TIFF", Text("II*\0", 8), kISTypeTIFF, 0},
        {"placeable metafile", {0xD7, 0xCD, 0xC6, 0x9A, 0, 0}, kISTypeWMF, 0},
        {"plain metafile", {1, 0, 9, 0, 0, 3}, kISTypeWMF, 0},
        {"EMF of 44 bytes", emf, kISTypeEMF, 0},
        {"EMF cut to 43 bytes", Bytes(emf.begin(), emf.end() - 1), kISTypeUnknown, 0},
        {"TLA version 1", Text("TLA\x01", 10), kISTypeTLAVersion1, 0},
        {"TLA", Text("TLAU", 10), kISTypeTLA, 0},
        {"PPM", Text("P6 1 1 255\n"), kISTypePPM, 0},
        {"P7 is no netpbm file", Text("P7", 3000), kISTypeUnknown, 0},
        {"JPEG 2000 box", With(Text("", 12), 4, "jP  \r"), kISTypeJPEG2000, 0},
        // Icon bytes without the extension: the footer, then offset 2048, decide.
        {"icon bytes and the TGA footer", With(icon, 100, kFooter), kISTypeTGA, 0},
        {"icon bytes and PCD", With(With(icon, 2048, "PCD"), 3000, ""), kISTypePCD, 0},
        {"icon bytes alone, shorter than 2048", Text(std::string("\0\0\1\0", 4), 100), kISTypeUnknown, 0},
        {"icon bytes, 2048 bytes exactly", With(icon, 2040, "12345678"), kISTypeUnknown, 0},
        {"icon bytes, 2050 bytes: a short read at 2048", With(icon, 2042, "12345678"), kISTypeUnknown, 3},
        {"one byte: no footer to read", {0x42}, kISTypeUnknown, 3},
    };
    for (const auto& c : cases) {
        const Sniffed got = SniffMemory(c.bytes);
        EXPECT_EQ(c.type, got.type) << c.what;
        EXPECT_EQ(c.error, got.error) << c.what;
    }
}

TEST(FileType, ExtensionsOfFileSources)
{
    // Long enough for the footer and the Photo CD test to read what they look for.
    const Bytes garbage = Text("\x01\x02\x03\x04", 3000);
    const Bytes icon = With(Text(std::string("\0\0\1\0", 4)), 2999, "9");
    const struct {
        const wchar_t* name;
        Bytes bytes;
        int type;
    } cases[] = {
        {L"a.WBMP", garbage, kISTypeWBMP},
        {L"a.wbm", garbage, kISTypeWBMP},
        {L"a.tga", garbage, kISTypeTGA},
        {L"a.Cals", garbage, kISTypeCALS},
        {L"a.tga", Text("BM", 10), kISTypeBMP}, // a signature wins over the extension
        {L"a.ico", icon, kISTypeIcon},
        {L"a.ico", garbage, kISTypeUnknown},
        {L"a.png", icon, kISTypeUnknown}, // the icon signature counts only with ".ico"
        {L"a.wbmp.bak", garbage, kISTypeUnknown},
    };
    for (const auto& c : cases) {
        const Sniffed got = SniffFile(c.name, c.bytes);
        EXPECT_EQ(c.type, got.type) << std::string(c.name, c.name + wcslen(c.name));
        EXPECT_EQ(0, got.error);
    }
    EXPECT_EQ(kISTypeUnknown, SniffFile(L"empty.bmp", {}).type);
    EXPECT_EQ(3, SniffFile(L"empty.bmp", {}).error);
}

TEST(FileType, GuessFileTypeRecordsOnlyItsArguments)
{
    const Bytes one = {0x42};
    CISIO* source = img_OpenMemorySource(one.data(), 1);
    ASSERT_NE(nullptr, source);
    EXPECT_EQ(0, img_GuessFileType(source)); // the failed footer read is not recorded
    EXPECT_EQ(0, img_LastError());
    img_CloseSource(source);
    EXPECT_EQ(0, img_GuessFileType(nullptr));
    EXPECT_EQ(5, img_LastError());
}

TEST(FileType, GenericCodesOfExtensions)
{
    const struct {
        const char* text;
        int type;
    } cases[] = {
        {".JPG", kISGenericJPEG}, {".jpeg", kISGenericJPEG}, {".Tiff", kISGenericTIFF}, {".wbm", kISGenericWBMP},
        {".ppm", kISGenericPPM},  {".emf", kISGenericEMF},   {".bak", kISGenericUnknown}, {"jpg", kISGenericUnknown},
        {"", kISGenericUnknown},  {nullptr, kISGenericUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.type, ISFileTypeFromExtension(c.text)) << (c.text ? c.text : "null");
}

} // namespace
