// Image files in the forms other programs write, each named for a fault the readers
// had with it (tests/imaging/OutsideImages.py makes them with Pillow, ImageMagick and
// libtiff's tools, or by hand from a tool's file where no tool writes the form): read
// through img_ReadImage from memory, the way the program opens images, as RGB and as
// RGBA, and compared with Pillow's reading of the same file. PNG files whose chunks
// declare lengths they do not have, and small files declaring huge images, are refused
// without being taken at their word.
#include "imaging/ImgApi.h"
#include "imaging/base/ThreadState.h"
#include "imaging/io/MemorySource.h"

#include "tests/imaging/HostImages.h"
#include "tests/imaging/ReaderTests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

using namespace VevArevoz;

namespace {

const Bytes& File(const std::string& name)
{
    static const std::string program = ScriptProgram("OutsideImages.py");
    static HostFixtures files(program.c_str());
    return files(name);
}

// A memory source that notes where each read starts and how much it asks for.
class CWatchedSource : public CISIO_Memory {
public:
    explicit CWatchedSource(const Bytes& file) { OpenRead(file.data(), static_cast<DWORD>(file.size())); }
    DWORD Read(void* buffer, DWORD count) override
    {
        DWORD position = 0;
        GetPos(position);
        reads.push_back({position, count});
        return CISIO_Memory::Read(buffer, count);
    }
    struct Request {
        DWORD position;
        DWORD count;
    };
    std::vector<Request> reads;
};

} // namespace

TEST(OutsideImages, ReadAsPillowReadsThem)
{
    const struct {
        const char* name;
        bool sameRGB; // false where the RGB output composites alpha, which Pillow drops
    } cases[] = {
        {"bmp_v5_header.bmp", true},
        {"bmp_v5_header_alpha_mask.bmp", true},
        {"bmp_v5_header_565.bmp", true},
        {"bmp_v4_header_alpha_mask.bmp", true},
        {"bmp_v4_header_palette.bmp", true},
        {"bmp_os2_64_byte_header.bmp", true},
        {"bmp16_565_full_red_is_255.bmp", true},
        {"bmp32_bitfields_xbgr.bmp", true},
        {"bmp32_bitfields_rgba_order.bmp", true},
        {"bmp32_rgb_reserved_zero_is_opaque.bmp", true},
        {"psd_rgb_alpha_channel.psd", true},
        {"tiff_unassociated_alpha.tif", false},
        {"tiff_unassociated_alpha_planes.tif", false},
        {"tiff_associated_alpha.tif", false},
        {"tga_gray_alpha_16_bits.tga", true},
        {"tga_gray_alpha_16_bits_rle.tga", true},
        {"tga_right_to_left.tga", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stem = std::string(c.name).substr(0, std::string(c.name).rfind('.'));
        const Bytes& file = File(c.name);
        const Bytes& rgba = File(stem + ".rgba");
        const Decoded four = ReadImageMemory(file, 1, rgba.size());
        EXPECT_EQ(0, four.error);
        EXPECT_EQ(13, four.width);
        EXPECT_EQ(5, four.height);
        EXPECT_EQ(rgba, four.pixels);
        if (c.sameRGB) {
            const Bytes& rgb = File(stem + ".rgb");
            const Decoded three = ReadImageMemory(file, 0, rgb.size());
            EXPECT_EQ(0, three.error);
            EXPECT_EQ(rgb, three.pixels);
        }
    }
}

TEST(OutsideImages, LongerBitmapHeadersAsPackedDIBs)
{
    // The DIB of a longer header is the 40-byte header with the masks behind it, then
    // the rows as stored.
    const Bytes& file = File("bmp_v4_header_alpha_mask.bmp");
    const Decoded dib = ReadMemory(
        file, [](CISIO* s, int* w, int* h) { return img_ReadBMP(s, w, h, 24, nullptr, 2); },
        [](int w, int h) { return 52 + 4 * static_cast<size_t>(w) * h; });
    ASSERT_EQ(0, dib.error);
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.pixels.data(), sizeof header);
    EXPECT_EQ(40u, header.biSize);
    EXPECT_EQ(32, header.biBitCount);
    EXPECT_EQ(static_cast<DWORD>(BI_BITFIELDS), header.biCompression);
    EXPECT_EQ((Bytes{0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}),
              Bytes(dib.pixels.begin() + 40, dib.pixels.begin() + 52));
    EXPECT_TRUE(std::equal(dib.pixels.begin() + 52, dib.pixels.end(), file.begin() + 14 + 108));
}

TEST(OutsideImages, PngChunksLongerThanTheFileAreNotTakenUp)
{
    // Each 57-byte file declares 0x3FFFFFFF bytes in the chunk after its header. libpng
    // used to allocate and clear that much (where a 32-bit process has no room for it,
    // it logs "out of memory" instead) and then ask the source for all of it. Skipped,
    // the chunk is asked for in small pieces and the short file ends the read.
    std::deque<ISLogEntry>& log = ISThreadStates().GetThreadState()->messageLog;
    for (const char* kind : {"tEXt", "zTXt", "iTXt", "pCAL", "sCAL", "sPLT", "eXIf"}) {
        SCOPED_TRACE(kind);
        const Bytes& file = File(std::string("png_huge_chunk_") + kind + ".png");
        ASSERT_EQ(57u, file.size());
        log.clear();
        CWatchedSource source(file);
        int width = 0, height = 0;
        BYTE* pixels = img_ReadImage(&source, &width, &height, 0, 0);
        EXPECT_EQ(nullptr, pixels);
        EXPECT_EQ(15, img_LastError());
        DWORD largest = 0;
        int atChunk = 0;
        for (const auto& read : source.reads) {
            largest = std::max(largest, read.count);
            atChunk += read.position == 33; // the chunk after the signature and IHDR
        }
        EXPECT_LT(largest, 65536u);
        for (const ISLogEntry& entry : log)
            EXPECT_EQ(std::string::npos, entry.text.find("memory")) << entry.text;
        // The generic reader finds the natural depth from the header's bytes: libpng
        // parses the chunks once, for the read itself.
        EXPECT_EQ(1, atChunk);
    }
}

TEST(OutsideImages, SmallFilesDeclaringHugeImagesAreRefusedByTheOutputCap)
{
    for (const char* name : {"png_decompression_bomb.png", "tiff_decompression_bomb.tif"}) {
        SCOPED_TRACE(name);
        for (int mode : {0, 1, 2}) {
            const Decoded got = ReadImageMemory(File(name), mode, 0);
            EXPECT_EQ(1, got.error) << mode;
            EXPECT_FALSE(got.returned) << mode;
        }
    }
}
