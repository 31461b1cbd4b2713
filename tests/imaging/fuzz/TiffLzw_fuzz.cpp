// Fuzz target of the TIFF LZW strip decoder, checked against a plain model of the same
// format kept here (a table of strings): a stream the model decodes must decode to the
// same bytes, and a stream the model refuses must be refused, so that the fuzzer finds
// wrong output besides reads and writes out of bounds.
//
// Input: bytes 0 and 1 the strip size (little-endian, 1 to 8192), then the stream.
#include "imaging/readers/TiffLzw.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace VevArevoz;

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The model: false where the decoder leaves the stream to libtiff.
bool Model(const uint8_t* data, size_t size, size_t strip, std::string& out)
{
    if (size < 2 || (data[0] == 0 && (data[1] & 1)))
        return false;
    size_t bit = 0;
    unsigned width = 9;
    auto next = [&](unsigned& code) {
        if (bit + width > size * 8)
            return false;
        code = 0;
        for (unsigned i = 0; i < width; ++i, ++bit)
            code = code << 1 | ((data[bit / 8] >> (7 - bit % 8)) & 1);
        return true;
    };
    std::vector<std::string> table;
    unsigned code = 0;
    if (!next(code) || code != 256)
        return false;
    auto reset = [&] {
        table.assign(258, std::string());
        for (unsigned i = 0; i < 256; ++i)
            table[i] = std::string(1, static_cast<char>(i));
        width = 9;
    };
    reset();
    std::string previous;
    while (out.size() < strip) {
        if (!next(code) || code == 257)
            return false;
        if (code == 256) {
            if (previous.empty())
                return false;
            reset();
            previous.clear();
            continue;
        }
        std::string current;
        if (previous.empty()) {
            if (code > 255)
                return false;
            current = table[code];
        } else {
            if (code > table.size() || code >= 4096)
                return false;
            current = code < table.size() ? table[code] : previous + previous[0];
            table.push_back(previous + current[0]);
            if (table.size() > (1u << width) - 2 && width < 12)
                ++width;
        }
        out += current.substr(0, strip - out.size());
        previous = current;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t strip = (data[0] | data[1] << 8) % 8192 + 1;
    std::vector<BYTE> out(strip, 0xA5);
    const bool decoded = ISTIFFDecodeLZW(data + 2, size - 2, out.data(), strip);
    std::string expected;
    const bool modelled = Model(data + 2, size - 2, strip, expected);
    Check(decoded == modelled);
    if (decoded)
        Check(std::memcmp(out.data(), expected.data(), strip) == 0);
    return 0;
}
