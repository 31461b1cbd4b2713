// The TIFF LZW strip decoder. Every string in the table is a stretch of the output
// already written: a new entry is the previous code's string followed by the first byte
// of the current one, which is exactly where the two stand next to each other in the
// output. So an entry is a start and a length and decoding a code is one copy from
// earlier in the output, instead of a walk along a chain of table entries.
//
// Most codes go through a short loop written for the common code, whose string is a few
// bytes long and already in the table: a code is taken with one 4-byte load from the
// data, and its string copied in 16-byte groups that may run past its end (the codes
// that follow write over the surplus). The loop runs only where none of that needs a
// look: while the codes' 4 bytes are in the data, below the entry at which the codes
// widen (or the table is full), and while the string and the surplus of its copy fit in
// the output. It has one copy for each code width, with the shifts as constants, and
// each code costs one test of its length and one of where its string ends: every code
// that is not an entry has length 0 in the table (the clear and end codes, and the
// entries not yet defined, which a clear empties again), so the test of the length
// sends them all aside. The rest (clear codes, the code being defined, the codes at
// which the width changes, those near the end of the data or of the strip) is taken one
// code at a time by the careful step after the loop, which checks everything.
//
// The decoder's state lives in local variables, the output position as a count: the
// output is written through a byte pointer, which the compiler must assume may point at
// any object in memory.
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
constexpr UINT kFirstFree = kEnd + 1;
constexpr UINT kMaxBits = 12;
constexpr UINT kTableSize = 1u << kMaxBits;
// A string copy writes whole groups: up to kGroup - 1 bytes beyond the string's end.
constexpr size_t kGroup = 16;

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

// One group of bytes from `from` to `to`, loaded whole before it is stored: the source
// may run into the bytes the copy writes (past the string's end, or, for a source at
// least a group behind its target, bytes this copy has already written).
inline void CopyGroup(BYTE* to, const BYTE* from)
{
    BYTE group[kGroup];
    std::memcpy(group, from, kGroup);
    std::memcpy(to, group, kGroup);
}

// The table: where each entry's string starts and its length, 0 for a code that is no
// entry. Slot kTableSize takes the entries defined while the table is full, and the one
// the first code after a clear defines.
struct Table {
    const BYTE* starts[kTableSize + 1];
    uint16_t lengths[kTableSize + 1];
};

// Where decoding stands: bits taken, bytes written, the entry the next code defines, and
// the previous code's string.
struct Run {
    size_t at;
    size_t done;
    UINT next;
    const BYTE* previous;
    size_t previousLength;
};

// Common codes of `width` bits, for entries `run.next` up to `stop` at most, while each
// is an entry and its string and the surplus of its group copy end before `groupsEnd`;
// the caller has checked that the 4 bytes of each of these codes are in the data. The
// width is a constant here: each loop has its shifts in the instructions. A string of
// one group needs no look at the room: the loop stops before more codes than there are
// groups in the room, and a longer string looks and takes its share.
template <UINT width>
Run CommonCodes(Table& table, Run run, const BYTE* data, BYTE* out, size_t groupsEnd, UINT stop)
{
    const auto groupsLeft = [&](size_t done) {
        return static_cast<UINT>(std::min<size_t>(done <= groupsEnd ? (groupsEnd - done) / kGroup : 0, stop - run.next));
    };
    UINT fit = run.next + groupsLeft(run.done);
    while (run.next < fit) {
        const UINT code = CodeAt(data, run.at, 32 - width);
        const size_t length = table.lengths[code];
        if (length == 0)
            break;
        const BYTE* const from = table.starts[code];
        BYTE* const to = out + run.done;
        if (length > kGroup) {
            if (run.done + length > groupsEnd)
                break;
            fit = run.next + groupsLeft(run.done + length);
            for (size_t i = kGroup; i < length; i += kGroup)
                CopyGroup(to + i, from + i);
        }
        CopyGroup(to, from);
        run.at += width;
        table.starts[run.next] = run.previous;
        table.lengths[run.next] = static_cast<uint16_t>(run.previousLength + 1);
        ++run.next;
        run.previous = to;
        run.previousLength = length;
        run.done += length;
    }
    return run;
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

    Table table;
    const BYTE** const starts = table.starts;
    uint16_t* const lengths = table.lengths;
    std::memset(lengths, 0, sizeof table.lengths);
    for (UINT i = 0; i < 256; ++i) {
        starts[i] = kLiterals.bytes + i;
        lengths[i] = 1;
    }
    // Up to here a string can be copied in whole groups without a look at its length.
    const size_t groupsEnd = size > kGroup ? size - kGroup : 0;
    size_t at = 9;                  // bits taken
    size_t done = 0;                // bytes written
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
        if (next == limit) [[unlikely]] {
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

        // The common codes, up to the next entry that needs a look or the last code
        // whose 4 bytes are in the data.
        if (at < fastBits) {
            const UINT stop = next + static_cast<UINT>(std::min<size_t>((fastBits - at) / width, limit - next));
            Run run = {at, done, next, previous, previousLength};
            switch (width) {
            case 9: run = CommonCodes<9>(table, run, data, out, groupsEnd, stop); break;
            case 10: run = CommonCodes<10>(table, run, data, out, groupsEnd, stop); break;
            case 11: run = CommonCodes<11>(table, run, data, out, groupsEnd, stop); break;
            default: run = CommonCodes<12>(table, run, data, out, groupsEnd, stop); break;
            }
            at = run.at;
            done = run.done;
            next = run.next;
            previous = run.previous;
            previousLength = run.previousLength;
            if (next == limit)
                continue;
        }

        // One code, the careful way.
        if (at >= fastBits) {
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
        BYTE* const to = out + done;
        const size_t room = size - done;
        size_t length = lengths[code];
        if (length == 0) {
            // Not an entry: a clear, the entry about to be defined (the previous string
            // and its own first byte), or a code that makes the stream libtiff's: a
            // clear right after a clear, the end code before the strip is full, a
            // string code right after a clear, a code not in the table.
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
            // A copy from `previousLength` bytes back whose last byte is its own first:
            // in groups when they stand a whole group behind their target, else byte
            // by byte.
            length = std::min(previousLength + 1, room);
            if (previousLength >= kGroup && length + kGroup <= room) {
                for (size_t i = 0; i < length; i += kGroup)
                    CopyGroup(to + i, previous + i);
            } else {
                for (size_t i = 0; i < length; ++i)
                    to[i] = previous[i];
            }
        } else {
            // The string ends before this one starts.
            const BYTE* from = starts[code];
            starts[next] = previous;
            lengths[next] = static_cast<uint16_t>(previousLength + 1);
            length = std::min(length, room);
            std::memcpy(to, from, length);
        }
        ++next;
        previous = to;
        previousLength = length;
        done += length;
        if (done == size)
            return true;
    }
}

} // namespace VevArevoz
