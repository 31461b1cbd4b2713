#include "imaging/Errors.h"
#include "imaging/base/Platform.h"
#include "imaging/metadata/RawEXIFParse.h"

#include "tests/imaging/EXIFBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

using namespace VevArevoz;
using Field = ExifBlock::Field;
using Ifd = ExifBlock::Ifd;

namespace {

struct Parsed {
    ISEXIFDirectory directories[kISEXIFDirCount];
    bool ok = false;
    int error = -1;
    bool bigEndian = false;

    std::string Text(int directory, WORD tag, bool decimal = false) const
    {
        std::string out = "<none>";
        directories[directory].Format(tag, out, decimal);
        return out;
    }
};

std::unique_ptr<Parsed> Parse(const Bytes& block, bool makerNote = false, int onlyTag = -1)
{
    auto p = std::make_unique<Parsed>();
    CISRawEXIFParse parse(p->directories);
    parse.SetOnlyTag(onlyTag);
    p->ok = parse.Parse(block.data(), static_cast<DWORD>(block.size()), makerNote);
    p->error = parse.Error();
    p->bigEndian = parse.IsBigEndian();
    return p;
}

TEST(RawEXIFParse, EveryTypeInBothByteOrders)
{
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        const ExifBlock b(big);
        const struct {
            Field field;
            const char* typeName;
            const char* text;
        } cases[] = {
            {b.Raw(0xC001, 1, 3, {1, 0x10, 0xFE}), "U8", "x01, x10, xfe"},
            {b.Raw(0xC002, 1, 6, {1, 2, 3, 4, 5, 6}), "U8", "x01, x02, x03, x04, x05, x06"},
            {b.Ascii(0xC003, "Cam"), "A", "Cam"},
            {b.Ascii(0xC004, "Quorvel camera"), "A", "Quorvel camera"},
            {b.Short(0xC005, {6}), "U16", "6"},
            {b.Short(0xC006, {1, 65535, 3}), "U16", "1, 65535, 3"},
            {b.Long(0xC007, {4000000000u}), "U32", "4000000000"},
            {b.Long(0xC008, {1, 2}), "U32", "1, 2"},
            {b.Rational(0xC009, 5, {{72, 1}, {1, 3}}), "UR", "72/1, 1/3"},
            {b.Raw(0xC00A, 6, 2, {0xFF, 0x7F}), "I8", "-1, 127"},
            {b.Raw(0xC00B, 7, 5, {'a', 'b', 'c', 'd', 'e'}), "U8", "x61, x62, x63, x64, x65"},
            {b.Raw(0xC00C, 8, 2, Bytes(b.U16(0xFFFE)) + b.U16(300)), "I16", "-2, 300"},
            {b.Raw(0xC00D, 9, 1, b.U32(0xFFFEEB10)), "I32", "-70896"},
            {b.Rational(0xC00E, 10, {{0xFFFFFFFF, 3}}), "SR", "-1/3"},
            {b.Raw(0xC00F, 11, 2, Bytes(b.U32(0x3FC00000)) + b.U32(0xC1080000)), "R4", "1.50000, -8.50000"},
            // The last value ends with the block.
            {b.Raw(0xC010, 12, 1, Bytes(b.U32(0xC0020000)) + b.U32(0)), "R8", "-2.25000"},
        };
        Ifd ifd0;
        for (const auto& c : cases) {
            Field f = c.field;
            if (f.type == 12 && !big) // the 64-bit value's halves swap with the order
                f.value = Bytes(f.value.begin() + 4, f.value.end()) + Bytes(f.value.begin(), f.value.begin() + 4);
            ifd0.fields.push_back(f);
        }
        const auto p = Parse(b.Build(ifd0));
        ASSERT_TRUE(p->ok);
        EXPECT_EQ(big, p->bigEndian);
        ASSERT_EQ(std::size(cases), p->directories[kISEXIFDirIFD0].Count());
        for (size_t i = 0; i < std::size(cases); ++i) {
            const CISEXIFData::CEXIFTagBase* tag = p->directories[kISEXIFDirIFD0].At(i);
            SCOPED_TRACE(tag->tag);
            EXPECT_EQ(cases[i].field.tag, tag->tag);
            EXPECT_STREQ(cases[i].typeName, tag->typeName);
            EXPECT_EQ(cases[i].text, tag->ToText(false));
            EXPECT_EQ(cases[i].field.count, tag->count);
            EXPECT_EQ(static_cast<int>(ExifBlock::Ifd0Entry(i)), tag->entryPosition);
            EXPECT_EQ(10, tag->offsetBase);
            EXPECT_EQ(big ? 1 : 0, tag->bigEndian);
            char name[32];
            std::snprintf(name, sizeof name, " Unknown Tag 0x%04X", tag->tag);
            EXPECT_EQ(name, tag->name);
        }
    }
}

TEST(RawEXIFParse, OrientationEntryKeepsItsPositionAndName)
{
    const ExifBlock b(true);
    const Bytes block = b.Build({{b.Ascii(271, "Canon"), b.Short(274, {6})}});
    const auto p = Parse(block);
    ASSERT_TRUE(p->ok);
    const CISEXIFData::CEXIFTagBase* tag = p->directories[kISEXIFDirIFD0].Find(274);
    ASSERT_TRUE(dynamic_cast<const CISEXIFData::CEXIFTagU16*>(tag));
    EXPECT_EQ("Orientation", tag->name);
    EXPECT_EQ("6", tag->ToText(false));
    EXPECT_EQ(1u, tag->count);
    EXPECT_EQ(6u << 16, tag->rawValue);
    EXPECT_EQ(static_cast<int>(ExifBlock::Ifd0Entry(1)), tag->entryPosition);
    EXPECT_EQ(0x01, block[tag->entryPosition]);
    EXPECT_EQ(0x12, block[tag->entryPosition + 1]);
    EXPECT_EQ("Make", p->directories[kISEXIFDirIFD0].Find(271)->name);
}

TEST(RawEXIFParse, HeaderChecks)
{
    const ExifBlock b(false);
    const Bytes good = b.Build({{b.Short(274, {6})}});
    const struct {
        const char* name;
        std::function<void(Bytes&)> change;
        bool ok;
    } cases[] = {
        // IFD0's next-IFD offset is the block's last four bytes.
        {"valid", [](Bytes&) {}, true},
        {"42 in the other order", [](Bytes& x) { std::swap(x[12], x[13]); }, true},
        {"no Exif", [](Bytes& x) { x[4] = 'e'; }, false},
        {"unknown byte order", [](Bytes& x) { x[10] = x[11] = 'X'; }, false},
        {"mixed byte order", [](Bytes& x) { x[11] = 'M'; }, false},
        {"not 42", [](Bytes& x) { x[12] = 43; }, false},
        {"IFD0 beyond the block", [](Bytes& x) { Put32(x, 14, false, 0xFFFFFFF0); }, false},
        {"IFD0 count beyond the block", [](Bytes& x) { Put32(x, 14, false, uint32_t(x.size()) - 11); }, false},
        {"entries beyond the block", [](Bytes& x) { Put16(x, 18, false, 3); }, false},
        {"next offset cut off", [](Bytes& x) { x.resize(x.size() - 1); }, false},
        {"header only", [](Bytes& x) { x.resize(11); }, false},
        {"empty", [](Bytes& x) { x.clear(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes block = good;
        c.change(block);
        const auto p = Parse(block);
        EXPECT_EQ(c.ok, p->ok);
        EXPECT_EQ(c.ok ? ISErrNone : ISErrBadEXIF, p->error);
        if (c.ok) {
            EXPECT_EQ("6", p->Text(kISEXIFDirIFD0, 274));
        }
    }
}

TEST(RawEXIFParse, DamagedEntriesAreDroppedOneByOne)
{
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        const ExifBlock b(big);
        const Ifd ifd0 = {{
            b.Short(0x0100, {1}),
            b.Rational(0x011A, 5, {{72, 1}}), // 1: offset moved to 4 bytes before the end
            b.Raw(0x0102, 13, 1, {0, 0, 0, 0}), // unknown type
            b.Raw(0x0103, 1, 0x80000000u, {0, 0, 0, 0}), // negative count
            b.Long(0x0106, {1, 2}), // 4: offset near 2^32, would wrap in 32 bits
            b.Raw(0x0107, 3, 1000, {0, 0, 0, 0}), // count at or beyond the block size
            b.Ascii(0x010E, "damaged"), // 6: count reaching past the block
            b.Short(0x0112, {3}),
        }};
        Bytes block = b.Build(ifd0);
        Put32(block, ExifBlock::Ifd0Entry(1) + 8, big, uint32_t(block.size() - 4 - 10));
        Put32(block, ExifBlock::Ifd0Entry(4) + 8, big, 0xFFFFFFFC);
        Put32(block, ExifBlock::Ifd0Entry(6) + 4, big, uint32_t(block.size() - 20));
        const auto p = Parse(block);
        ASSERT_TRUE(p->ok);
        const ISEXIFDirectory& d = p->directories[kISEXIFDirIFD0];
        ASSERT_EQ(2u, d.Count());
        EXPECT_EQ(0x0100, d.At(0)->tag);
        EXPECT_EQ("3", p->Text(kISEXIFDirIFD0, 0x0112));
    }
}

TEST(RawEXIFParse, LinkedDirectoriesAndIFD1)
{
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        const ExifBlock b(big);
        Ifd interop = {{b.Ascii(0x0001, "R98"), b.Raw(0x0002, 7, 4, {'0', '1', '0', '0'})}};
        Ifd exif = {{b.Raw(36864, 7, 4, {'0', '2', '2', '0'}), b.Raw(41728, 7, 1, {3, 9, 9, 9}),
                     b.Raw(41729, 7, 1, {1, 0, 0, 0}), b.Raw(37510, 7, 12, Bytes(12, 'c')),
                     b.Rational(33434, 5, {{1, 250}})},
                    {{40965, interop}}};
        Ifd gps = {{b.Raw(0x0000, 1, 4, {2, 3, 0, 0}), b.Ascii(0x0001, "N"),
                    b.Rational(0x0004, 5, {{12, 1}, {30, 1}, {0, 1}}), b.Raw(0x0002, 7, 8, Bytes(8, 'g'))}};
        Ifd ifd0 = {{b.Short(0x0004, {9})}, {{34665, exif}, {34853, gps}}};
        Ifd ifd1 = {{b.Short(0x0103, {6})}};
        const auto p = Parse(b.Build(ifd0, ifd1));
        ASSERT_TRUE(p->ok);
        EXPECT_EQ(3u, p->directories[kISEXIFDirIFD0].Count());
        EXPECT_EQ(" Unknown Tag 0x0004", p->directories[kISEXIFDirIFD0].Find(4)->name);
        EXPECT_EQ("EXIFOffset", p->directories[kISEXIFDirIFD0].Find(34665)->name);
        EXPECT_EQ("x30, x32, x32, x30", p->Text(kISEXIFDirExif, 36864));
        EXPECT_EQ("x03", p->Text(kISEXIFDirExif, 41728));
        EXPECT_EQ("x01", p->Text(kISEXIFDirExif, 41729));
        EXPECT_EQ(12u, p->directories[kISEXIFDirExif].Find(37510)->ValueCount());
        EXPECT_EQ("0.00400", p->Text(kISEXIFDirExif, 33434, true));
        EXPECT_EQ("ExposureTime", p->directories[kISEXIFDirExif].Find(33434)->name);
        EXPECT_EQ("R98", p->Text(kISEXIFDirInterop, 1));
        EXPECT_EQ("x30, x31, x30, x30", p->Text(kISEXIFDirInterop, 2));
        EXPECT_EQ("InteroperabilityVersion", p->directories[kISEXIFDirInterop].Find(2)->name);
        EXPECT_EQ("GPSLongitude", p->directories[kISEXIFDirGPS].Find(4)->name);
        EXPECT_EQ("12/1, 30/1, 0/1", p->Text(kISEXIFDirGPS, 4));
        EXPECT_EQ("x02, x03, x00, x00", p->Text(kISEXIFDirGPS, 0));
        // In the GPS directory an undefined tag 2 is read by its count, not as a version.
        EXPECT_EQ(8u, p->directories[kISEXIFDirGPS].Find(2)->ValueCount());
        EXPECT_EQ("6", p->Text(kISEXIFDirIFD1, 0x0103));
        EXPECT_EQ("Compression", p->directories[kISEXIFDirIFD1].Find(0x0103)->name);
    }
}

TEST(RawEXIFParse, BadLinksLeaveTheirDirectoryEmpty)
{
    const ExifBlock b(true);
    const Ifd exif = {{b.Short(0xA001, {1})}};
    const Ifd ifd0 = {{b.Short(274, {1})}, {{34665, exif}}};
    const Ifd ifd1 = {{b.Short(0x0103, {6})}};
    const Bytes good = b.Build(ifd0, ifd1);
    const size_t nextAt = ExifBlock::Ifd0Entry(2);
    const size_t exifLinkAt = ExifBlock::Ifd0Entry(1) + 8;
    const size_t ifd1At = 10 + (size_t(good[nextAt + 2]) << 8 | good[nextAt + 3]);
    const struct {
        const char* name;
        std::function<void(Bytes&)> change;
        size_t exifTags, ifd1Tags;
    } cases[] = {
        {"valid", [](Bytes&) {}, 1, 1},
        {"IFD1 offset 0", [&](Bytes& x) { Put32(x, nextAt, true, 0); }, 1, 0},
        {"IFD1 beyond the block", [&](Bytes& x) { Put32(x, nextAt, true, uint32_t(x.size())); }, 1, 0},
        {"IFD1 count cut off", [&](Bytes& x) { Put32(x, nextAt, true, uint32_t(x.size() - 11)); }, 1, 0},
        // The entries before the first one that is cut off stay.
        {"IFD1 entries cut off", [&](Bytes& x) { Put16(x, ifd1At, true, 5); }, 1, 1},
        {"Exif beyond the block", [&](Bytes& x) { Put32(x, exifLinkAt, true, 0xFFFFFFFF); }, 0, 1},
        {"Exif count cut off", [&](Bytes& x) { Put32(x, exifLinkAt, true, uint32_t(x.size() - 11)); }, 0, 1},
        // A link back to IFD0 reads IFD0's entries once more into the Exif directory, and
        // stops there: links are followed one level deep only.
        {"Exif is IFD0", [&](Bytes& x) { Put32(x, exifLinkAt, true, 8); }, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes block = good;
        c.change(block);
        const auto p = Parse(block);
        ASSERT_TRUE(p->ok);
        EXPECT_EQ(c.exifTags, p->directories[kISEXIFDirExif].Count());
        EXPECT_EQ(c.ifd1Tags, p->directories[kISEXIFDirIFD1].Count());
        EXPECT_EQ(2u, p->directories[kISEXIFDirIFD0].Count());
    }
}

TEST(RawEXIFParse, OnlyTagFilterDecodesOneEntry)
{
    const ExifBlock b(false);
    const Ifd exif = {{b.Rational(33434, 5, {{1, 250}})}};
    const Ifd ifd0 = {{b.Ascii(271, "Canon"), b.Ascii(272, "X"), b.Short(274, {8}), b.Short(274, {2})},
                      {{34665, exif}}};
    const Ifd ifd1 = {{b.Short(274, {5})}};
    const Bytes block = b.Build(ifd0, ifd1);

    auto p = Parse(block, false, 274);
    ASSERT_TRUE(p->ok);
    EXPECT_EQ(1u, p->directories[kISEXIFDirIFD0].Count());
    EXPECT_EQ("8", p->Text(kISEXIFDirIFD0, 274));
    for (int d = 1; d < kISEXIFDirCount; ++d)
        EXPECT_EQ(0u, p->directories[d].Count()) << d;

    // A tag of the Exif directory is never reached: its link is filtered out too.
    p = Parse(block, false, 33434);
    ASSERT_TRUE(p->ok);
    for (int d = 0; d < kISEXIFDirCount; ++d)
        EXPECT_EQ(0u, p->directories[d].Count()) << d;

    // IFD1 is searched when IFD0 lacks the tag.
    const Bytes noOrientation = b.Build({{b.Ascii(271, "Canon")}}, ifd1);
    p = Parse(noOrientation, false, 274);
    EXPECT_EQ(0u, p->directories[kISEXIFDirIFD0].Count());
    EXPECT_EQ("5", p->Text(kISEXIFDirIFD1, 274));
}

// Entries built so far as the bytes of a maker note whose first byte lies at `at` in
// the block; the directory holds a SHORT 7 (tag 2) and an ASCII "Quorvel" (tag 9).
using NoteMaker = std::function<Bytes(size_t at, bool blockBig)>;

Bytes NoteDirectory(bool big, size_t ifdAt, size_t base)
{
    const ExifBlock o(big);
    Bytes d = o.U16(2);
    d = d + o.U16(2) + o.U16(3) + o.U32(1) + o.U16(7) + o.U16(0);
    d = d + o.U16(9) + o.U16(2) + o.U32(8) + o.U32(uint32_t(ifdAt + 30 - base));
    d = d + o.U32(0);
    for (char c : std::string("Quorvel\0", 8))
        d.push_back(static_cast<BYTE>(c));
    return d;
}

Bytes WithMakerNote(bool big, const std::string& make, const NoteMaker& note, size_t* noteAt = nullptr)
{
    const ExifBlock b(big);
    const size_t size = note(0, big).size();
    const Ifd exif = {{b.Raw(37500, 7, uint32_t(size), Bytes(size, 0xAB))}};
    Bytes block = b.Build({{b.Ascii(271, make)}, {{34665, exif}}});
    const auto at = std::search_n(block.begin(), block.end(), size, 0xAB) - block.begin();
    const Bytes bytes = note(at, big);
    std::copy(bytes.begin(), bytes.end(), block.begin() + at);
    if (noteAt)
        *noteAt = at;
    return block;
}

TEST(RawEXIFParse, MakerNoteLayouts)
{
    const struct {
        const char* make;
        NoteMaker note;
        bool noteOwnOrder; // the note's order is the opposite of the block's
        bool baseAtNote;   // offsets count from the note (plus `baseShift`)
        size_t baseShift;
        const char* name2;
        const char* name9;
    } cases[] = {
        {"Canon", [](size_t at, bool big) { return NoteDirectory(big, at, 10); }, false, false, 0,
         "CanonFocalLength", "OwnerName"},
        {"NIKON",
         [](size_t at, bool big) {
             const ExifBlock own(!big);
             return Text("Nikon\0\x02\x10\0\0", 10) + Text(big ? "II" : "MM", 2) + own.U16(42) + own.U32(8) +
                    NoteDirectory(!big, at + 18, at + 10);
         },
         true, true, 10, "ISO", "FlashType"},
        {"NIKON CORPORATION",
         [](size_t at, bool big) { return Text("Nikon\0\x01\0", 8) + NoteDirectory(big, at + 8, 10); }, false, false,
         0, "Nikon Unknown Tag 0x0002", "Nikon Unknown Tag 0x0009"},
        {"NIKON", [](size_t at, bool big) { return NoteDirectory(big, at, 10); }, false, false, 0, "ISO", "FlashType"},
        {"FUJIFILM",
         [](size_t at, bool) { return Text("FUJIFILM\x0C\0\0\0", 12) + NoteDirectory(false, at + 12, at); }, false,
         true, 0, "Fuji Unknown Tag 0x0002", "Fuji Unknown Tag 0x0009"},
        {"OLYMPUS IMAGING CORP.  ",
         [](size_t at, bool big) {
             return Text("OLYMPUS\0", 8) + Text(big ? "II\x03\0" : "MM\0\x03", 4) + NoteDirectory(!big, at + 12, at);
         },
         true, true, 0, "Olympus Unknown Tag 0x0002", "Olympus Unknown Tag 0x0009"},
        {"OLYMPUS OPTICAL CO.,LTD",
         [](size_t at, bool big) { return Text("OLYMP\0\x01\0", 8) + NoteDirectory(big, at + 8, 10); }, false, false,
         0, "Olympus Unknown Tag 0x0002", "Olympus Unknown Tag 0x0009"},
        {"CASIO", [](size_t at, bool big) { return NoteDirectory(big, at, 10); }, false, false, 0, "Quality",
         "Casio Unknown Tag 0x0009"},
        {"CASIO COMPUTER CO.,LTD ",
         [](size_t at, bool big) { return Text("QVC\0\0\0", 6) + NoteDirectory(big, at + 6, 10); }, false, false, 0,
         "PreviewImageSize", "CasioImageSize"},
    };
    for (bool big : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.make) + (big ? " MM" : " II"));
            size_t at = 0;
            const Bytes block = WithMakerNote(big, c.make, c.note, &at);
            const auto p = Parse(block, true);
            ASSERT_TRUE(p->ok);
            EXPECT_EQ(0, p->error);
            EXPECT_EQ(big, p->bigEndian); // the block's order is back after the note
            const ISEXIFDirectory& note = p->directories[kISEXIFDirMakerNote];
            ASSERT_EQ(2u, note.Count());
            EXPECT_EQ(c.name2, note.At(0)->name);
            EXPECT_EQ(c.name9, note.At(1)->name);
            EXPECT_EQ("7", note.At(0)->ToText(false));
            EXPECT_EQ("Quorvel", note.At(1)->ToText(false));
            const bool fuji = std::string(c.make) == "FUJIFILM";
            const bool noteBig = fuji ? false : (c.noteOwnOrder ? !big : big);
            EXPECT_EQ(noteBig ? 1 : 0, note.At(0)->bigEndian);
            EXPECT_EQ(c.baseAtNote ? int(at + c.baseShift) : 10, note.At(1)->offsetBase);
            EXPECT_EQ(0u, Parse(block, false)->directories[kISEXIFDirMakerNote].Count());
        }
    }
}

TEST(RawEXIFParse, MakerNoteNotReadOrFailing)
{
    const NoteMaker canon = [](size_t at, bool big) { return NoteDirectory(big, at, 10); };
    // The Make text must match whole.
    auto p = Parse(WithMakerNote(false, "Canon ", canon), true);
    EXPECT_TRUE(p->ok);
    EXPECT_EQ(0, p->error);
    EXPECT_EQ(0u, p->directories[kISEXIFDirMakerNote].Count());

    // An embedded header in neither order fails the note, not the block.
    const NoteMaker badHeader = [](size_t at, bool big) {
        return Text("Nikon\0\x02\x10\0\0XX\0\x2A\0\0\0\x08", 18) + NoteDirectory(big, at + 18, at + 10);
    };
    p = Parse(WithMakerNote(true, "NIKON", badHeader), true);
    EXPECT_TRUE(p->ok);
    EXPECT_EQ(ISErrBadEXIF, p->error);
    EXPECT_EQ(0u, p->directories[kISEXIFDirMakerNote].Count());
    EXPECT_TRUE(p->bigEndian);

    // A note whose offset lies beyond the block.
    const ExifBlock b(false);
    const Ifd exif = {{b.Raw(37500, 7, 4, {0xF0, 0xFF, 0xFF, 0x0F})}};
    p = Parse(b.Build({{b.Ascii(271, "Canon")}, {{34665, exif}}}), true);
    EXPECT_TRUE(p->ok);
    EXPECT_EQ(ISErrBadEXIF, p->error);
}

// A block whose entries all point at the same large value cannot make the parse hold
// much more than the block itself.
TEST(RawEXIFParse, SharedValuesAreBounded)
{
    const ExifBlock b(false);
    Ifd ifd0;
    for (int i = 0; i < 400; ++i)
        ifd0.fields.push_back(b.Raw(WORD(0xC000 + i), 7, 5, {1, 2, 3, 4, 5}));
    Bytes block = b.Build(ifd0);
    const uint32_t shared = uint32_t(block.size() - 10);
    block.resize(block.size() + 20000, 0x55);
    for (int i = 0; i < 400; ++i) {
        Put32(block, ExifBlock::Ifd0Entry(i) + 4, false, 20000);
        Put32(block, ExifBlock::Ifd0Entry(i) + 8, false, shared);
    }
    const auto p = Parse(block);
    ASSERT_TRUE(p->ok);
    const ISEXIFDirectory& d = p->directories[kISEXIFDirIFD0];
    size_t held = 0;
    for (size_t i = 0; i < d.Count(); ++i)
        held += d.At(i)->ValueCount();
    EXPECT_GT(d.Count(), 0u);
    EXPECT_LT(d.Count(), 400u);
    EXPECT_LE(held, 4 * block.size() + 4096);
}

TEST(RawEXIFParse, ThumbnailAndUserComment)
{
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        Bytes jpeg;
        const Bytes block = WithThumbnail(big, &jpeg);
        ISEXIFDirectory directories[kISEXIFDirCount];
        CISRawEXIFParse parse(directories);
        void* out = nullptr;
        UINT size = 0;
        EXPECT_EQ(ISErrBadParam, parse.ExtractThumbnail(out, size));
        EXPECT_EQ(ISErrBadParam, parse.CopyUserComment(out, size));
        ASSERT_TRUE(parse.Parse(block.data(), DWORD(block.size()), false));
        ASSERT_EQ(0, parse.ExtractThumbnail(out, size));
        EXPECT_EQ(jpeg, Bytes((BYTE*)out, (BYTE*)out + size));
        ISGlobalFreeBlock(out);
        EXPECT_EQ(ISErrEXIFTagNotFound, parse.CopyUserComment(out, size));
        EXPECT_EQ(nullptr, out);
    }
    const std::function<void(uint32_t&, uint32_t&)> damages[] = {
        [](uint32_t&, uint32_t& length) { ++length; }, // one byte past the block
        [](uint32_t& offset, uint32_t&) { ++offset; },
        [](uint32_t& offset, uint32_t&) { offset = 0; },
        [](uint32_t&, uint32_t& length) { length = 0; },
        [](uint32_t&, uint32_t& length) { length = 0xFFFFFFFF; },
        [](uint32_t& offset, uint32_t&) { offset = 0xFFFFFFF8; },
    };
    for (size_t i = 0; i < std::size(damages); ++i) {
        SCOPED_TRACE(i);
        const Bytes block = WithThumbnail(false, nullptr, damages[i]);
        ISEXIFDirectory directories[kISEXIFDirCount];
        CISRawEXIFParse parse(directories);
        ASSERT_TRUE(parse.Parse(block.data(), DWORD(block.size()), false));
        void* out = nullptr;
        UINT size = 0;
        EXPECT_EQ(ISErrEXIFTagNotFound, parse.ExtractThumbnail(out, size));
        EXPECT_EQ(nullptr, out);
    }

    const ExifBlock b(true);
    const Bytes comment = Text("ASCII\0\0\0Hello", 13);
    const Bytes block = b.Build({{}, {{34665, Ifd{{b.Raw(37510, 7, 13, comment)}}}}});
    ISEXIFDirectory directories[kISEXIFDirCount];
    CISRawEXIFParse parse(directories);
    ASSERT_TRUE(parse.Parse(block.data(), DWORD(block.size()), false));
    void* out = nullptr;
    UINT size = 0;
    ASSERT_EQ(0, parse.CopyUserComment(out, size));
    EXPECT_EQ(comment, Bytes((BYTE*)out, (BYTE*)out + size));
    ISGlobalFreeBlock(out);
}

} // namespace
