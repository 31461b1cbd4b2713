#include "imaging/Errors.h"
#include "imaging/base/Platform.h"
#include "imaging/io/MemorySource.h"
#include "imaging/metadata/EXIFReader.h"

#include "tests/imaging/EXIFBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VevArevoz;
using Ifd = ExifBlock::Ifd;

namespace {

Bytes Segment(BYTE marker, const Bytes& payload)
{
    Bytes s = {0xFF, marker, BYTE((payload.size() + 2) >> 8), BYTE(payload.size() + 2)};
    return s + payload;
}

// A JPEG stream with `app1` blocks (each from its marker on).
Bytes Jpeg(const std::vector<Bytes>& app1)
{
    Bytes j = {0xFF, 0xD8};
    j = j + Segment(0xE0, Text("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
    for (const Bytes& a : app1)
        j = j + a;
    // A 1 x 1 gray frame, so that the JPEG reader takes the header.
    j = j + Bytes{0xFF, 0xFF} + Segment(0xDB, Bytes(65, 1)) + Segment(0xC0, Bytes{8, 0, 1, 0, 1, 1, 1, 0x11, 1}) +
        Segment(0xDA, Bytes{1, 1, 0, 0, 63, 0}) + Bytes{1, 2, 0xFF, 0xD9};
    return j;
}

Bytes Prefix(const Bytes& bytes, size_t n)
{
    return Bytes(bytes.begin(), bytes.begin() + n);
}

bool Read(CISEXIFReader& reader, const Bytes& bytes, int flags)
{
    CISIO_Memory source;
    source.OpenRead(bytes.data(), DWORD(bytes.size()));
    return reader.ReadFromSource(&source, flags, 0);
}

TEST(EXIFReader, FindsTheFirstEXIFMarkerOfAJPEG)
{
    const ExifBlock b(true);
    const Bytes exif = b.Build({{b.Ascii(271, "Canon"), b.Short(274, {6})}});
    const ExifBlock little(false);
    const Bytes other = little.Build({{little.Short(274, {3})}});
    const Bytes xmp = Segment(0xE1, Text("http://ns.adobe.com/xap/1.0/\0<x/>", 33));

    CISEXIFReader reader;
    reader.SetOnlyTag(274);
    ASSERT_TRUE(Read(reader, Jpeg({xmp, exif, other}), 0));
    EXPECT_EQ(0, reader.Error());
    EXPECT_TRUE(reader.IsBigEndian());
    std::string text;
    EXPECT_TRUE(reader.Lookup(274, 1, text, false));
    EXPECT_EQ("6", text);
    EXPECT_EQ(0, reader.Error());
    EXPECT_FALSE(reader.Lookup(274, 2, text, false));
    EXPECT_EQ(ISErrEXIFTagNotFound, reader.Error());
    EXPECT_EQ("", text);
    EXPECT_EQ(1u, reader.Directory(kISEXIFDirIFD0).Count());

    // Tags are appended to what the reader holds; Clear empties it and the filter.
    ASSERT_TRUE(Read(reader, Jpeg({other}), 0));
    EXPECT_EQ(2u, reader.Directory(kISEXIFDirIFD0).Count());
    EXPECT_TRUE(reader.Lookup(274, 1 | 2, text, false));
    EXPECT_EQ("6", text);
    reader.Clear();
    EXPECT_EQ(0u, reader.Directory(kISEXIFDirIFD0).Count());
    ASSERT_TRUE(Read(reader, Jpeg({exif}), 0));
    EXPECT_EQ(2u, reader.Directory(kISEXIFDirIFD0).Count());
}

TEST(EXIFReader, SourcesWithoutEXIF)
{
    const ExifBlock b(false);
    const Bytes exif = b.Build({{b.Short(274, {6})}});
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    const Bytes tiff = Bytes(exif.begin() + 10, exif.end());
    const struct {
        const char* name;
        Bytes bytes;
        int error;
    } cases[] = {
        {"PNG", png, ISErrBadParam},
        // A TIFF header and directory without an image: libtiff does not open it.
        {"TIFF without an image", tiff, 0},
        {"JPEG without EXIF", Jpeg({}), 0},
        {"JPEG with a damaged EXIF", Jpeg({Bytes(exif.begin(), exif.begin() + 4) + Text("Exit", 4) +
                                           Bytes(exif.begin() + 8, exif.end())}),
         0},
        // The JPEG reader refuses these headers.
        {"JPEG cut inside a marker", Prefix(Jpeg({}), 8), ISErrJPEG},
        {"JPEG whose marker length is below 2", Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0, 1, 0, 0}, ISErrJPEG},
        {"JPEG cut inside the EXIF marker", Prefix(Jpeg({exif}), 40), ISErrJPEG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CISEXIFReader reader;
        EXPECT_FALSE(Read(reader, c.bytes, 0));
        EXPECT_EQ(c.error, reader.Error());
    }
    CISEXIFReader reader;
    EXPECT_FALSE(reader.ReadFromSource(nullptr, 0, 0));
    EXPECT_EQ(ISErrBadParam, reader.Error());
    CISIO_Memory closed;
    EXPECT_FALSE(reader.ReadFromSource(&closed, kISEXIFRawSource, 0));
    EXPECT_EQ(ISErrBadParam, reader.Error());
}

TEST(EXIFReader, RawSourceThumbnailAndUserComment)
{
    Bytes jpeg;
    const Bytes withThumbnail = WithThumbnail(true, &jpeg);
    CISEXIFReader reader;
    ASSERT_TRUE(Read(reader, withThumbnail, kISEXIFRawSource | kISEXIFThumbnail | kISEXIFUserComment));
    EXPECT_EQ(ISErrNoUserComment, reader.Error()); // the parse still succeeds
    ASSERT_EQ(jpeg.size(), reader.ThumbnailSize());
    EXPECT_EQ(jpeg, Bytes((const BYTE*)reader.Thumbnail(), (const BYTE*)reader.Thumbnail() + jpeg.size()));
    UINT size = 1;
    EXPECT_EQ(nullptr, reader.TakeUserComment(size));
    EXPECT_EQ(0u, size);

    const ExifBlock b(false);
    const Bytes comment = Text("UNICODE\0H\0i\0", 12);
    const Bytes withComment = b.Build({{}, {{34665, Ifd{{b.Raw(37510, 7, 12, comment)}}}}});
    ASSERT_TRUE(Read(reader, Jpeg({withComment}), kISEXIFThumbnail | kISEXIFUserComment));
    EXPECT_EQ(ISErrNoEXIFThumbnail, reader.Error());
    EXPECT_EQ(nullptr, reader.Thumbnail());
    void* block = reader.TakeUserComment(size);
    ASSERT_TRUE(block);
    EXPECT_EQ(comment, Bytes((BYTE*)block, (BYTE*)block + size));
    ISGlobalFreeBlock(block);
    EXPECT_EQ(nullptr, reader.TakeUserComment(size));

    // A comment that is not taken is freed with the reader (the leak checker sees it).
    CISEXIFReader keeper;
    ASSERT_TRUE(keeper.ParseBlock(withComment.data(), DWORD(withComment.size()), kISEXIFUserComment));
}

} // namespace
