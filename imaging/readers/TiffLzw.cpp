// The TIFF LZW strip decoder. Every string in the table is a stretch of the output
// already written: a new entry is the previous code's string followed by the first byte
// of the current one, which is exactly where the two stand next to each other in the
// output. So an entry is a start and a length and decoding a code is one copy from
// earlier in the output, instead of a walk along a chain of table entries.
//
// Written for the common code, whose string is a few bytes long and already in the
// table. A code is taken with one 4-byte load from the data (its last bytes are first
// copied to a buffer with zeros after them), and its string copied in 8-byte groups
// that may run past its end where the strip has room (the codes that follow write over
// the surplus). Every code that is not an entry has length 0 in the table (the clear and
// end codes, and the entries not yet defined, which a clear empties again), so that one
// test of the length sends them all aside. The lengths stand apart from the starts,
// small enough to stay in the first-level cache.
//
// The decoder's state lives in local variables: the output is written through a byte
// pointer, which the compiler must assume may point at any object in memory.
#include "imaging/readers/TiffLzw.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace VevArevoz {

namespace {

constexpr UINT kClear = 256;
constexpr UINT kEnd = 257;
constexpr UINT kFirstFree = 258;
constexpr UINT kMaxBits = 12;
constexpr UINT kTableSize = 1u << kMaxBits;
// A string copy writes whole groups: up to kGroup - 1 bytes beyond the string's end.
constexpr size_t kGroup = 8;

// The 256 single-byte strings, with room to read a group from any of them.
struct Literals {
    BYTE bytes[256 + kGroup];
    constexpr Literals() : bytes()
    {
        for (int i = 0; i < 256; ++i)
            bytes[i] = static_cast<BYTE>(i);
    }
};
constexpr Literals kLiterals;

// The code of `width` bits at bit `at`, most significant bit first, from the 4 bytes at
// its first bit (a code of at most 12 bits starts within the first of them), `shift` =
// 32 - `width`.
inline UINT CodeAt(const BYTE* data, size_t at, UINT shift)
{
    static_assert(std::endian::native == std::endian::little, "the 4 bytes are loaded little-endian");
    uint32_t word;
    std::memcpy(&word, data + (at >> 3), 4);
    return __builtin_bswap32(word) << (at & 7) >> shift;
}

} // namespace

bool ISTIFFDecodeLZW(const BYTE* data, size_t dataSize, BYTE* out, size_t size)
{
    // Files of the old bit order start with a zero byte and an odd one; those and data
    // without a clear code first are libtiff's to read, as is data too large for its
    // bits to be counted in a size_t.
    if (dataSize < 2 || (data[0] == 0 && (data[1] & 1)) || size > UINT32_MAX ||
        dataSize > std::numeric_limits<size_t>::max() / 8 - 32)
        return false;
    // The last bytes of the data, from the one where the code that needs them starts,
    // followed by zeros: from there on codes are taken from here.
    BYTE last[8] = {};
    size_t dataBits = dataSize * 8;
    // Below this, the 4 bytes at a code's first bit are in the data.
    size_t fastBits = dataSize >= 4 ? (dataSize - 3) * 8 : 0;
    if (dataSize < 4) {
        std::memcpy(last, data, dataSize);
        data = last;
    }
    if (CodeAt(data, 0, 32 - 9) != kClear)
        return false;
    if (size == 0)
        return true;

    // Slot kTableSize takes the entries defined while the table is full, and the one
    // the first code after a clear defines.
    const BYTE* starts[kTableSize + 1];
    uint16_t lengths[kTableSize + 1] = {};
    for (UINT i = 0; i < 256; ++i) {
        starts[i] = kLiterals.bytes + i;
        lengths[i] = 1;
    }
    BYTE* const end = out + size;
    size_t at = 9;                  // bits taken
    BYTE* to = out;                 // where the next string goes
    const BYTE* previous = out;     // where the previous code's string starts
    size_t previousLength = 0;
    // Right after a clear: 9-bit codes, and a first code that must be a single byte
    // and defines no entry: it defines the spare slot, and then `next` reaches `limit`
    // and becomes the first free entry.
    UINT width = 9, shift = 32 - 9;
    UINT next = kTableSize;         // the entry the next code defines
    UINT limit = kTableSize + 1;    // the value of `next` that needs a look
    bool cleared = true;
    for (;;) {
        if (at >= fastBits) [[unlikely]] {
            if (data != last) {
                const size_t first = at >> 3;
                std::memcpy(last, data + first, dataSize - first);
                data = last;
                at -= first * 8;
                dataBits -= first * 8;
                fastBits = 0;
            }
            if (at + width > dataBits)
                return false;
        }
        const UINT code = CodeAt(data, at, shift);
        at += width;
        size_t length = lengths[code];
        if (length == 0) [[unlikely]] {
            // Not an entry: a clear, the entry about to be defined (the previous string
            // and its own first byte, which overlaps the copy and goes byte by byte), or
            // a code that makes the stream libtiff's: a clear right after a clear, the
            // end code before the strip is full, a string code right after a clear, a
            // code not in the table.
            if (code == kClear && !cleared) {
                std::memset(lengths + kFirstFree, 0, (next - kFirstFree) * sizeof lengths[0]);
                width = 9;
                shift = 32 - 9;
                next = kTableSize;
                limit = kTableSize + 1;
                cleared = true;
                continue;
            }
            if (code != next || next >= kTableSize)
                return false;
            starts[next] = previous;
            lengths[next] = static_cast<uint16_t>(previousLength + 1);
            length = std::min<size_t>(previousLength + 1, static_cast<size_t>(end - to));
            for (size_t i = 0; i < length; ++i)
                to[i] = previous[i];
        } else {
            const BYTE* from = starts[code];
            // The new entry: the previous string and this one's first byte, as they
            // stand in the output.
            starts[next] = previous;
            lengths[next] = static_cast<uint16_t>(previousLength + 1);
            if (length + kGroup <= static_cast<size_t>(end - to)) [[likely]] {
                // Each group is loaded before it is stored: a group's source may run
                // into the bytes this copy has just written (past the string's end, so
                // none that matters).
                size_t i = 0;
                do {
                    uint64_t group;
                    std::memcpy(&group, from + i, kGroup);
                    std::memcpy(to + i, &group, kGroup);
                    i += kGroup;
                } while (i < length);
            } else {
                length = std::min(length, static_cast<size_t>(end - to));
                std::memcpy(to, from, length);
            }
        }
        if (++next == limit) [[unlikely]] {
            if (cleared) {
                cleared = false;
                next = kFirstFree;
                limit = 511;
            } else if (next > kTableSize) {
                // The table is full: entries are no longer defined.
                next = kTableSize;
            } else {
                // Writers widen the codes one code early: when the next entry would be
                // the last the current width can name.
                ++width;
                shift = 32 - width;
                limit = width < kMaxBits ? (1u << width) - 1 : kTableSize + 1;
            }
        }
        previous = to;
        previousLength = length;
        to += length;
        if (to == end)
            return true;
    }
}

} // namespace VevArevoz
