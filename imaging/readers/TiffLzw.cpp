// The TIFF LZW strip decoder. Every string in the table is a stretch of the output
// already written: a new entry is the previous code's string followed by the first byte
// of the current one, which is exactly where the two stand next to each other in the
// output. So an entry is an (offset, length) pair and decoding a code is one copy from
// earlier in the output, instead of a walk along a chain of table entries.
#include "imaging/readers/TiffLzw.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace VevArevoz {

namespace {

constexpr UINT kClear = 256;
constexpr UINT kEnd = 257;
constexpr UINT kFirstFree = 258;
constexpr UINT kMaxBits = 12;
constexpr UINT kTableSize = 1u << kMaxBits;

// A string of the table: where it stands (in the output, or in the byte table for the
// 256 single bytes) and its length.
struct Entry {
    const BYTE* start;
    uint32_t length;
};

// The 256 single-byte strings, with room to read eight bytes from any of them.
struct Literals {
    BYTE bytes[256 + 8];
    constexpr Literals() : bytes()
    {
        for (int i = 0; i < 256; ++i)
            bytes[i] = static_cast<BYTE>(i);
    }
};
constexpr Literals kLiterals;

// Codes of the current width, most significant bit first, taken from a 64-bit store
// refilled four bytes at a time.
class CCodeReader {
public:
    CCodeReader(const BYTE* data, size_t size) : m_at(data), m_end(data + size) {}

    // False when the data ends before the code does.
    bool Next(UINT width, UINT mask, UINT& code)
    {
        if (m_held < width && !Refill(width))
            return false;
        m_held -= width;
        code = static_cast<UINT>(m_bits >> m_held) & mask;
        return true;
    }

private:
    bool Refill(UINT width)
    {
        if (m_end - m_at >= 4) {
            m_bits = m_bits << 32 | uint32_t{m_at[0]} << 24 | uint32_t{m_at[1]} << 16 | uint32_t{m_at[2]} << 8 | m_at[3];
            m_at += 4;
            m_held += 32;
            return true;
        }
        while (m_held < width) {
            if (m_at == m_end)
                return false;
            m_bits = m_bits << 8 | *m_at++;
            m_held += 8;
        }
        return true;
    }

    const BYTE* m_at;
    const BYTE* m_end;
    uint64_t m_bits = 0; // the low m_held bits are unread
    UINT m_held = 0;
};

} // namespace

bool ISTIFFDecodeLZW(const BYTE* data, size_t dataSize, BYTE* out, size_t size)
{
    // Files of the old bit order start with a zero byte and an odd one; those and data
    // without a clear code first are libtiff's to read.
    if (dataSize < 2 || (data[0] == 0 && (data[1] & 1)) || size > UINT32_MAX)
        return false;
    Entry table[kTableSize]; // entries below `next` only are read
    for (UINT i = 0; i < 256; ++i)
        table[i] = {kLiterals.bytes + i, 1};
    CCodeReader codes(data, dataSize);
    UINT width = 9, mask = 511, next = kFirstFree, code = 0;
    if (!codes.Next(width, mask, code) || code != kClear)
        return false;
    size_t written = 0;
    bool afterClear = true;
    size_t previous = 0;           // where the previous code's string starts in the output
    uint32_t previousLength = 0;
    while (written < size) {
        if (!codes.Next(width, mask, code))
            return false;
        if (code == kClear || code == kEnd) {
            if (code == kEnd || afterClear)
                return false;
            width = 9;
            mask = 511;
            next = kFirstFree;
            afterClear = true;
            continue;
        }
        if (afterClear) {
            if (code > 255)
                return false;
            afterClear = false;
            previous = written;
            previousLength = 1;
            out[written++] = static_cast<BYTE>(code);
            continue;
        }
        size_t length;
        if (code >= next) {
            // The code about to be defined: the previous string and its own first
            // byte, which overlaps the copy and goes byte by byte.
            if (code != next || code >= kTableSize)
                return false;
            table[next] = {out + previous, previousLength + 1};
            length = std::min<size_t>(previousLength + 1, size - written);
            for (size_t i = 0; i < length; ++i)
                out[written + i] = out[previous + i];
        } else {
            const Entry string = table[code];
            // The new entry: the previous string and this one's first byte, as they
            // stand in the output.
            if (next < kTableSize)
                table[next] = {out + previous, previousLength + 1};
            length = std::min<size_t>(string.length, size - written);
            BYTE* to = out + written;
            if (written + length + 8 <= size) {
                // Eight bytes at a time, each group loaded before it is stored: the
                // source may end fewer than eight bytes before `to`, and the bytes
                // past the string are written again by the codes that follow.
                for (size_t i = 0; i < length; i += 8) {
                    uint64_t group;
                    std::memcpy(&group, string.start + i, 8);
                    std::memcpy(to + i, &group, 8);
                }
            } else {
                std::memcpy(to, string.start, length);
            }
        }
        ++next;
        if (next > mask - 1 && width < kMaxBits) {
            ++width;
            mask = mask << 1 | 1;
        }
        previous = written;
        previousLength = static_cast<uint32_t>(length);
        written += length;
    }
    return true;
}

} // namespace VevArevoz
