#include "imaging/metadata/EXIFTagNames.h"

#include <gtest/gtest.h>

using namespace VevArevoz;

namespace {

TEST(EXIFTagNames, TablesAreSortedAndComplete)
{
    const struct {
        int kind, maker;
        size_t rows;
        const char* prefix;
    } tables[] = {
        {kISEXIFKindIFD0, 0, 111, ""},
        {kISEXIFKindGPS, 0, 31, "GPS"},
        {kISEXIFKindMakerNote, kISEXIFMakerCanon, 42, "Canon"},
        {kISEXIFKindMakerNote, kISEXIFMakerNikon, 8, "Nikon"},
        {kISEXIFKindMakerNote, kISEXIFMakerNikonNew, 65, "Nikon"},
        {kISEXIFKindMakerNote, kISEXIFMakerFuji, 31, "Fuji"},
        {kISEXIFKindMakerNote, kISEXIFMakerOlympus, 70, "Olympus"},
        {kISEXIFKindMakerNote, kISEXIFMakerCasio, 17, "Casio"},
        {kISEXIFKindMakerNote, kISEXIFMakerCasioNew, 35, "Casio"},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.prefix);
        const ISEXIFTagNameTable* table = ISEXIFNameTable(t.kind, t.maker);
        ASSERT_TRUE(table);
        EXPECT_EQ(t.rows, table->count);
        EXPECT_STREQ(t.prefix, table->unknownPrefix);
        // Lookups search the rows: they must be in strictly ascending order.
        for (size_t i = 1; i < table->count; ++i)
            EXPECT_LT(table->rows[i - 1].tag, table->rows[i].tag) << i;
        for (size_t i = 0; i < table->count; ++i)
            EXPECT_EQ(table->rows[i].name, ISEXIFTagName(table->rows[i].tag, t.kind, t.maker));
    }
    for (int kind : {kISEXIFKindIFD1, kISEXIFKindExif, kISEXIFKindInterop})
        EXPECT_EQ(ISEXIFNameTable(kISEXIFKindIFD0, 0), ISEXIFNameTable(kind, kISEXIFMakerCanon));
    EXPECT_EQ(nullptr, ISEXIFNameTable(kISEXIFKindMakerNote, kISEXIFMakerNone));
    EXPECT_EQ(nullptr, ISEXIFNameTable(kISEXIFKindMakerNote, 5));
}

TEST(EXIFTagNames, NamesByDirectoryAndMaker)
{
    const struct {
        WORD tag;
        int kind, maker;
        const char* name;
    } cases[] = {
        {0x0112, kISEXIFKindIFD0, 0, "Orientation"},
        {0x0112, kISEXIFKindMakerNote, kISEXIFMakerCanon, "Canon Unknown Tag 0x0112"},
        {0x0004, kISEXIFKindGPS, 0, "GPSLongitude"},
        {0x0004, kISEXIFKindIFD0, 0, " Unknown Tag 0x0004"},
        {0x0117, kISEXIFKindIFD1, 0, "StripByteConunts"},
        {0x9000, kISEXIFKindExif, 0, "ExifVersion"},
        {0x0001, kISEXIFKindInterop, 0, "InteroperabilityIndex"},
        {0x920B, kISEXIFKindExif, 0, "FlashEnergy"},
        {0xA20B, kISEXIFKindExif, 0, "FlashEnergy"},
        {0xA302, kISEXIFKindExif, 0, "CFAPattern"},
        {0xC000, kISEXIFKindIFD0, 0, " Unknown Tag 0xC000"},
        {0x001E, kISEXIFKindGPS, 0, "GPSDifferential"},
        {0x001F, kISEXIFKindGPS, 0, "GPS Unknown Tag 0x001F"},
        {0x00AB, kISEXIFKindMakerNote, kISEXIFMakerCanon, "Canon Unknown Tag 0x00AB"},
        {0x000F, kISEXIFKindMakerNote, kISEXIFMakerCanon, "CustomFunctions1D"},
        {0x0090, kISEXIFKindMakerNote, kISEXIFMakerCanon, "CustomFunctions1D"},
        {0x4003, kISEXIFKindMakerNote, kISEXIFMakerCanon, "ColorInfo"},
        {0x0002, kISEXIFKindMakerNote, kISEXIFMakerNikonNew, "ISO"},
        {0x0003, kISEXIFKindMakerNote, kISEXIFMakerNikon, "Quality"},
        {0x0002, kISEXIFKindMakerNote, kISEXIFMakerNikon, "Nikon Unknown Tag 0x0002"},
        {0x0E0E, kISEXIFKindMakerNote, kISEXIFMakerNikonNew, "NikonCaptureOffsets"},
        {0x8003, kISEXIFKindMakerNote, kISEXIFMakerFuji, "FrameNumber"},
        {0x0F, kISEXIFKindMakerNote, kISEXIFMakerFuji, "Fuji Unknown Tag 0x000F"},
        {0x103C, kISEXIFKindMakerNote, kISEXIFMakerOlympus, "NearLensStep"},
        {0x1234, kISEXIFKindMakerNote, kISEXIFMakerOlympus, "Olympus Unknown Tag 0x1234"},
        {0x0E00, kISEXIFKindMakerNote, kISEXIFMakerCasio, "Print Image Matching"},
        {0x3020, kISEXIFKindMakerNote, kISEXIFMakerCasioNew, "ImageStabilization"},
        {0x0001, kISEXIFKindMakerNote, kISEXIFMakerCasioNew, "Casio Unknown Tag 0x0001"},
        {0xFFFF, kISEXIFKindIFD0, 0, " Unknown Tag 0xFFFF"},
        {0x0112, kISEXIFKindMakerNote, kISEXIFMakerNone, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.name, ISEXIFTagName(c.tag, c.kind, c.maker)) << std::hex << c.tag << " " << c.maker;
}

} // namespace
