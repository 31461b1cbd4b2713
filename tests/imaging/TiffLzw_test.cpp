// The TIFF LZW strip decoder on hand-packed code streams: strings copied from earlier
// output, the code being defined, the width growing one code early, the table cleared,
// and every stream it leaves to libtiff (which reads real files' strips in the TIFF
// reader's tests); and on the streams of an encoder that writes as libtiff does, for
// long strings, a table that fills up, and strips that end inside a string.
#include "imaging/readers/TiffLzw.h"

#include "tests/imaging/TestBytes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace VevArevoz;

namespace {

// Codes of the given widths, most significant bit first.
Bytes Pack(const std::vector<std::pair<unsigned, unsigned>>& codes)
{
    Bytes out;
    uint32_t bits = 0;
    unsigned held = 0;
    for (const auto& [code, width] : codes) {
        bits = bits << width | code;
        for (held += width; held >= 8; held -= 8)
            out.push_back(static_cast<BYTE>(bits >> (held - 8)));
    }
    if (held)
        out.push_back(static_cast<BYTE>(bits << (8 - held)));
    return out;
}

// The codes of `data` as libtiff's encoder writes them: a clear first; each code
// defines an entry, and the width grows once the entry just defined needs the next
// width; a clear whenever the table is full (with `clearWhenFull`; else the entries stop
// at 4095), and the end code last.
Bytes Encode(const Bytes& data, bool clearWhenFull)
{
    std::vector<std::pair<unsigned, unsigned>> codes = {{256, 9}};
    std::map<std::pair<unsigned, unsigned char>, unsigned> table;
    unsigned width = 9, next = 258;
    unsigned current = data.empty() ? 257 : data[0];
    for (size_t i = 1; i < data.size(); ++i) {
        const auto found = table.find({current, data[i]});
        if (found != table.end()) {
            current = found->second;
            continue;
        }
        codes.push_back({current, width});
        current = data[i];
        if (next < 4096)
            table[{codes.back().first, data[i]}] = next++;
        if (clearWhenFull && next == 4094) {
            codes.push_back({256, width});
            table.clear();
            width = 9;
            next = 258;
        } else if (next == 1u << width && width < 12) {
            ++width;
        }
    }
    if (!data.empty()) {
        codes.push_back({current, width});
        if (++next == 1u << width && width < 12)
            ++width;
    }
    codes.push_back({257, width});
    return Pack(codes);
}

std::string Decode(const Bytes& stream, size_t size, bool& ok)
{
    std::string out(size, '\0');
    ok = ISTIFFDecodeLZW(stream.data(), stream.size(), reinterpret_cast<BYTE*>(out.data()), size);
    return out;
}

} // namespace

TEST(TiffLzw, Strings)
{
    const struct {
        const char* what;
        Bytes stream;
        std::string expected;
    } cases[] = {
        // a, then 258 = "aa" and 259 = "aaa", each the code being defined.
        {"codes being defined", Pack({{256, 9}, {'a', 9}, {258, 9}, {259, 9}, {257, 9}}), "aaaaaa"},
        // a, b, then 258 = "ab" and 259 = "ba" from the table.
        {"strings from the table", Pack({{256, 9}, {'a', 9}, {'b', 9}, {258, 9}, {259, 9}, {257, 9}}), "ababba"},
        {"a clear in the middle", Pack({{256, 9}, {'x', 9}, {'y', 9}, {256, 9}, {'z', 9}, {258, 9}, {257, 9}}),
         "xyzzz"},
        {"the strip full before the end code", Pack({{256, 9}, {'q', 9}, {258, 9}, {259, 9}}), "qqq"},
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(c.expected, Decode(c.stream, c.expected.size(), ok)) << c.what;
        EXPECT_TRUE(ok) << c.what;
    }
}

TEST(TiffLzw, CodesWidenOneEarly)
{
    // 253 literals after the first define entries 258 to 510; with entry 510 defined the
    // next code is 511 and the codes are 10 bits wide from there on.
    std::vector<std::pair<unsigned, unsigned>> codes = {{256, 9}};
    std::string expected;
    for (unsigned i = 0; i < 254; ++i) {
        codes.push_back({i, 9});
        expected += static_cast<char>(i);
    }
    codes.push_back({258, 10}); // "\0\1"
    expected += std::string("\0\1", 2);
    codes.push_back({257, 10});
    bool ok = false;
    EXPECT_EQ(expected, Decode(Pack(codes), expected.size(), ok));
    EXPECT_TRUE(ok);
}

TEST(TiffLzw, StreamsLeftToLibtiff)
{
    const struct {
        const char* what;
        Bytes stream;
    } cases[] = {
        {"old bit order", {0x00, 0x01, 0x02, 0x03}},
        {"no clear code first", Pack({{'a', 9}, {'b', 9}, {257, 9}})},
        {"a code beyond the table", Pack({{256, 9}, {'a', 9}, {300, 9}, {257, 9}})},
        {"a string code right after a clear", Pack({{256, 9}, {258, 9}, {257, 9}})},
        {"two clears", Pack({{256, 9}, {256, 9}, {'a', 9}})},
        {"the end before the strip is full", Pack({{256, 9}, {'a', 9}, {257, 9}})},
        {"the data before the strip is full", Pack({{256, 9}, {'a', 9}})},
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        bool ok = true;
        Decode(c.stream, 4, ok);
        EXPECT_FALSE(ok) << c.what;
    }
}

TEST(TiffLzw, EncodedStreams)
{
    Bytes run(20000, 'a');
    Bytes noise = RandomRow(200000, 7);
    // Sixteen values: strings of a few bytes, the table full long before the end.
    Bytes few = RandomRow(300000, 8);
    for (unsigned char& b : few)
        b &= 15;
    const struct {
        const char* what;
        const Bytes& data;
        bool clearWhenFull;
    } cases[] = {
        {"a run: strings far longer than a copy step", run, true},
        {"noise: 12-bit codes, the table cleared when full", noise, true},
        {"a table that fills up and is not cleared", few, false},
        {"a table cleared when full", few, true},
    };
    for (const auto& c : cases) {
        const Bytes stream = Encode(c.data, c.clearWhenFull);
        const std::string expected(c.data.begin(), c.data.end());
        bool ok = false;
        EXPECT_EQ(expected, Decode(stream, expected.size(), ok)) << c.what;
        EXPECT_TRUE(ok) << c.what;
        // A strip that ends inside a string, and one that ends a byte in.
        for (size_t size : {expected.size() - 3, size_t{1}}) {
            EXPECT_EQ(expected.substr(0, size), Decode(stream, size, ok)) << c.what << ", " << size;
            EXPECT_TRUE(ok) << c.what << ", " << size;
        }
    }
    // Three bytes of data: a clear and a single byte, without the end code.
    bool ok = false;
    EXPECT_EQ("x", Decode(Pack({{256, 9}, {'x', 9}}), 1, ok));
    EXPECT_TRUE(ok);
}
