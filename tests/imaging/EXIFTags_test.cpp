#include "imaging/base/ISException.h"
#include "imaging/base/Platform.h"
#include "imaging/metadata/EXIFTags.h"

#include "tests/imaging/TestBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace VevArevoz;
using namespace VevArevoz::CISEXIFData;

namespace {

template <class Tag, typename T>
std::unique_ptr<CEXIFTagBase> Make(std::initializer_list<T> values)
{
    auto tag = std::make_unique<Tag>();
    tag->AppendValues(values.begin(), static_cast<UINT>(values.size()));
    return tag;
}

std::unique_ptr<CEXIFTagBase> Ascii(std::initializer_list<const char*> strings)
{
    auto tag = std::make_unique<CEXIFTagASCII>();
    for (const char* s : strings)
        tag->AppendValues(s, static_cast<UINT>(std::strlen(s) + 1));
    return tag;
}

struct TextCase {
    const char* name;
    std::function<std::unique_ptr<CEXIFTagBase>()> make;
    WORD type;
    const char* typeName;
    const char* text;
    const char* decimalText;
    UINT dataSize;
};

TEST(EXIFTags, TextTypeAndSizeOfEveryClass)
{
    const TextCase cases[] = {
        {"U8", [] { return Make<CEXIFTagU8, BYTE>({0x05, 0x10, 0xA0}); }, 1, "U8", "x05, x10, xa0", "x05, x10, xa0", 0},
        {"U8 x5", [] { return Make<CEXIFTagU8, BYTE>({0, 1, 2, 3, 0xFF}); }, 1, "U8", "x00, x01, x02, x03, xff",
         "x00, x01, x02, x03, xff", 5},
        {"I8", [] { return Make<CEXIFTagI8, signed char>({-5, 7}); }, 6, "I8", "-5, 7", "-5, 7", 2},
        {"A", [] { return Ascii({"Canon"}); }, 2, "A", "Canon", "Canon", 6},
        {"A short", [] { return Ascii({"abc"}); }, 2, "A", "abc", "abc", 4},
        {"A two", [] { return Ascii({"Canon", "EOS"}); }, 2, "A", "Canon, EOS", "Canon, EOS", 10},
        {"U16 x2", [] { return Make<CEXIFTagU16, WORD>({6, 65535}); }, 3, "U16", "6, 65535", "6, 65535", 0},
        {"U16 x3", [] { return Make<CEXIFTagU16, WORD>({1, 2, 3}); }, 3, "U16", "1, 2, 3", "1, 2, 3", 6},
        {"I16", [] { return Make<CEXIFTagI16, short>({-2}); }, 8, "I16", "-2", "-2", 0},
        {"U32", [] { return Make<CEXIFTagU32, DWORD>({4000000000u}); }, 4, "U32", "4000000000", "4000000000", 0},
        {"I32 x2", [] { return Make<CEXIFTagI32, LONG>({-70000, 3}); }, 9, "I32", "-70000, 3", "-70000, 3", 8},
        {"UR", [] { return Make<CEXIFTagURat, ISEXIFURational>({{1, 3}, {5, 0}}); }, 5, "UR", "1/3, 5/0",
         "0.33333, 0.0", 16},
        {"UR large", [] { return Make<CEXIFTagURat, ISEXIFURational>({{4000000000u, 1}}); }, 5, "UR",
         "4000000000/1", "4000000000.00000", 8},
        {"SR", [] { return Make<CEXIFTagSRat, ISEXIFSRational>({{-1, 3}, {7, 0}}); }, 10, "SR", "-1/3, 7/0",
         "-0.33333, 0.0", 16},
        {"R4", [] { return Make<CEXIFTagR4, float>({1.5f}); }, 11, "R4", "1.50000", "1.50000", 0},
        {"R8", [] { return Make<CEXIFTagR8, double>({-2.25}); }, 12, "R8", "-2.25000", "-2.25000", 8},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tag = c.make();
        EXPECT_EQ(c.type, tag->type);
        EXPECT_STREQ(c.typeName, tag->typeName);
        EXPECT_EQ(c.text, tag->ToText(false));
        EXPECT_EQ(c.decimalText, tag->ToText(true));
        EXPECT_EQ(c.dataSize, tag->DataSize());
    }
}

TEST(EXIFTags, VeryLargeDoubleIsWrittenInFull)
{
    const auto tag = Make<CEXIFTagR8, double>({1e300});
    const std::string text = tag->ToText(false);
    EXPECT_EQ(301u + 6u, text.size());
    EXPECT_EQ("1", text.substr(0, 1));
    EXPECT_EQ(".00000", text.substr(text.size() - 6));
}

TEST(EXIFTags, AppendRawSwapsEachValueOrEachHalf)
{
    const struct {
        const char* name;
        WORD type;
        Bytes raw;
        UINT count;
        const char* swapped;
        const char* unswapped;
    } cases[] = {
        {"U16", 3, {0x00, 0x06}, 1, "6", "1536"},
        {"I16", 8, {0xFF, 0xFE, 0x00, 0x01}, 2, "-2, 1", "-257, 256"},
        {"U32", 4, {0x00, 0x00, 0x01, 0x02}, 1, "258", "33619968"},
        {"I32", 9, {0xFF, 0xFF, 0xFF, 0xFE}, 1, "-2", "-16777217"},
        {"UR", 5, {0, 0, 0, 1, 0, 0, 0, 3}, 1, "1/3", "16777216/50331648"},
        {"SR", 10, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2}, 1, "-1/2", "-1/33554432"},
        {"R4", 11, {0x3F, 0xC0, 0, 0}, 1, "1.50000", "0.00000"},
        {"R8", 12, {0xC0, 0x02, 0, 0, 0, 0, 0, 0}, 1, "-2.25000", "0.00000"},
        // Bytes and strings have no byte order.
        {"U8", 1, {0x01, 0x02}, 2, "x01, x02", "x01, x02"},
        {"undefined", 7, {'0', '2'}, 2, "x30, x32", "x30, x32"},
        {"I8", 6, {0xFF}, 1, "-1", "-1"},
        {"A", 2, {'a', 'b', 0, 'c'}, 4, "ab", "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool swap : {true, false}) {
            auto tag = NewTagForType(c.type);
            ASSERT_TRUE(tag);
            tag->AppendRaw(c.raw.data(), c.count, swap);
            EXPECT_EQ(swap ? c.swapped : c.unswapped, tag->ToText(false));
        }
    }
    EXPECT_FALSE(NewTagForType(0));
    EXPECT_FALSE(NewTagForType(13));
}

TEST(EXIFTags, CountFieldFollowsTheValuesHeld)
{
    auto bytes = NewTagForType(7);
    const BYTE b[] = {1, 2, 3};
    bytes->AppendRaw(b, 3, false);
    bytes->AppendRaw(b, 2, false);
    EXPECT_EQ(5u, bytes->count);
    EXPECT_EQ("x01, x02, x03, x01, x02", bytes->ToText(false));
    bytes->Clear();
    EXPECT_EQ(5u, bytes->count);
    EXPECT_EQ("", bytes->ToText(false));

    auto text = Ascii({"Canon"});
    EXPECT_EQ(5u, text->count);
    const char* name = "Hello";
    text->AppendValues(name, 3);
    EXPECT_EQ(3u, text->count);
    EXPECT_EQ("Canon, Hel", text->ToText(false));
}

// Writes the tag as an entry with its values in either byte order, then reads the
// values back from where the entry says they are.
TEST(EXIFTags, WriteAndReadBackEveryClassInBothOrders)
{
    const std::function<std::unique_ptr<CEXIFTagBase>()> makers[] = {
        [] { return Make<CEXIFTagU8, BYTE>({1, 2, 3, 4, 5, 6}); },
        [] { return Make<CEXIFTagU8, BYTE>({9}); },
        [] { return Make<CEXIFTagI8, signed char>({-1, -2, 3}); },
        [] { return Ascii({"Quorvel"}); },
        [] { return Ascii({"ab"}); },
        [] { return Make<CEXIFTagU16, WORD>({0x1234}); },
        [] { return Make<CEXIFTagU16, WORD>({1, 0x8000, 0xFFFF}); },
        [] { return Make<CEXIFTagI16, short>({-300, 300}); },
        [] { return Make<CEXIFTagU32, DWORD>({0x01020304}); },
        [] { return Make<CEXIFTagI32, LONG>({-1, 0x7FFFFFFF}); },
        [] { return Make<CEXIFTagURat, ISEXIFURational>({{72, 1}, {0x01020304, 0x0A0B0C0D}}); },
        [] { return Make<CEXIFTagSRat, ISEXIFSRational>({{-3, 7}}); },
        [] { return Make<CEXIFTagR4, float>({0.25f, -8.5f}); },
        [] { return Make<CEXIFTagR8, double>({3.125}); },
    };
    for (const auto& make : makers) {
        for (bool swap : {false, true}) {
            auto tag = make();
            tag->tag = 0x0112;
            tag->count = tag->ValueCount();
            SCOPED_TRACE(std::string(tag->typeName) + (swap ? " swapped" : ""));
            Bytes buffer(64, 0xEE);
            UINT dataSize = 99;
            const UINT used = tag->Write(buffer.data(), 4, 20, static_cast<UINT>(buffer.size()), dataSize, swap);
            EXPECT_EQ(dataSize + 12, used);
            EXPECT_EQ(tag->DataSize() < 5 ? 0u : tag->DataSize(), dataSize);

            auto get = [&](size_t at, int size) {
                uint32_t v = 0;
                for (int i = 0; i < size; ++i)
                    v |= uint32_t(buffer[at + (swap ? size - 1 - i : i)]) << (8 * i);
                return v;
            };
            EXPECT_EQ(0x0112u, get(4, 2));
            EXPECT_EQ(tag->type, get(6, 2));
            EXPECT_EQ(tag->count, get(8, 4));
            const size_t at = dataSize == 0 ? 12 : get(12, 4);
            if (dataSize != 0) {
                EXPECT_EQ(20u, at);
            }
            EXPECT_EQ(0xEE, buffer[3]);
            EXPECT_EQ(0xEE, buffer[16]);

            auto back = NewTagForType(tag->type);
            back->AppendRaw(&buffer[at], tag->type == 2 ? tag->DataSize() : tag->ValueCount(), swap);
            EXPECT_EQ(tag->ToText(false), back->ToText(false));
        }
    }
}

TEST(EXIFTags, EntryTypeAndValueField)
{
    auto tag = Make<CEXIFTagU8, BYTE>({1, 2, 3, 4, 5});
    tag->tag = 0x9000;
    tag->count = 5;
    tag->writeAsUndefined = 1;
    BYTE entry[12];
    BYTE* data = nullptr;
    UINT dataSize = 0;
    tag->BuildEntry(entry, 100, 0x01020304, data, dataSize, true);
    const Bytes expected = {0x90, 0x00, 0x00, 0x07, 0, 0, 0, 5, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(expected, Bytes(entry, entry + 12));
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(5u, dataSize);

    auto small = Make<CEXIFTagU16, WORD>({7});
    small->BuildEntry(entry, 0, 1000, data, dataSize, false);
    EXPECT_EQ(entry + 8, data);
    EXPECT_EQ(0u, dataSize);
    EXPECT_EQ(0, entry[8] | entry[9] | entry[10] | entry[11]);
}

TEST(EXIFTags, WritesThatDoNotFitThrow)
{
    auto longs = Make<CEXIFTagU32, DWORD>({1, 2});
    Bytes buffer(20);
    UINT dataSize = 0;
    const struct {
        UINT entryPosition, dataPosition, bufferSize;
        const char* message;
    } cases[] = {
        {0, 16, 20, "Out of bounds in EXIF tag write"},
        {0, 13, 20, "Out of bounds in EXIF tag write"},
        {12, 0, 20, "Out of bounds in EXIF tag write"},
        {0, 0, 7, "Tag data size greater than allocated buffer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataPosition);
        try {
            longs->Write(buffer.data(), c.entryPosition, c.dataPosition, c.bufferSize, dataSize, false);
            ADD_FAILURE() << "no exception";
        } catch (const ISException& e) {
            EXPECT_STREQ(c.message, e.what());
            EXPECT_EQ(17, e.Code());
        }
    }
    EXPECT_EQ(20u, longs->Write(buffer.data(), 0, 12, 20, dataSize, false));
}

TEST(EXIFTags, CopyOutAndClone)
{
    void* block = nullptr;
    UINT size = 0;
    auto text = Ascii({"Canon", "EOS"});
    ASSERT_TRUE(text->CopyOut(block, size));
    EXPECT_EQ(Bytes({'C', 'a', 'n', 'o', 'n', 0, 'E', 'O', 'S', 0}), Bytes((BYTE*)block, (BYTE*)block + size));
    ISGlobalFreeBlock(block);

    auto rationals = Make<CEXIFTagURat, ISEXIFURational>({{1, 2}});
    ASSERT_TRUE(rationals->CopyOut(block, size));
    EXPECT_EQ(Bytes({1, 0, 0, 0, 2, 0, 0, 0}), Bytes((BYTE*)block, (BYTE*)block + size));
    ISGlobalFreeBlock(block);

    auto empty = std::make_unique<CEXIFTagU16>();
    EXPECT_FALSE(empty->CopyOut(block, size));
    EXPECT_EQ(nullptr, block);
    EXPECT_EQ(0u, size);

    rationals->name = "XResolution";
    rationals->tag = 282;
    rationals->rawValue = 0x40;
    rationals->entryPosition = 30;
    rationals->offsetBase = 10;
    rationals->bigEndian = 1;
    const auto copy = rationals->Clone();
    ASSERT_TRUE(dynamic_cast<CEXIFTagURat*>(copy.get()));
    EXPECT_EQ("XResolution", copy->name);
    EXPECT_EQ(282, copy->tag);
    EXPECT_EQ(0x40u, copy->rawValue);
    EXPECT_EQ(30, copy->entryPosition);
    EXPECT_EQ(10, copy->offsetBase);
    EXPECT_EQ(1, copy->bigEndian);
    EXPECT_EQ("1/2", copy->ToText(false));
    EXPECT_EQ("Canon, EOS", text->Clone()->ToText(false));
}

TEST(EXIFTags, DirectoryFindsTheFirstTagAndSkipsNulls)
{
    ISEXIFDirectory directory;
    directory.Append(nullptr);
    auto first = Make<CEXIFTagU16, WORD>({6});
    first->tag = 274;
    auto second = Make<CEXIFTagU16, WORD>({3});
    second->tag = 274;
    directory.Append(std::move(first));
    directory.Append(std::move(second));
    std::string out = "old";
    EXPECT_TRUE(directory.Format(274, out, false));
    EXPECT_EQ("6", out);
    EXPECT_FALSE(directory.Format(275, out, false));
    EXPECT_EQ("", out);
    directory.Clear();
    EXPECT_EQ(0u, directory.Count());
    EXPECT_EQ(nullptr, directory.Find(274));
}

} // namespace
