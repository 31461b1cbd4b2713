// The GIF decoder's LZW stage: codes of 3 to 12 bits taken least significant bit
// first from the data sub-blocks, the string table of 4096 prefix and suffix entries,
// and the rows filled in sequential or interlaced order.
#include "imaging/readers/GifDecoder.h"

#include "imaging/Errors.h"
#include "imaging/base/ThreadState.h"
#include "imaging/io/DataSource.h"

#include <cstring>
#include <new>

namespace VevArevoz {

namespace {

constexpr int kTableSize = 4096;
constexpr UINT kStackSize = 4097;

} // namespace

bool ISGIFDecoder::StartLZW(CISIO* source)
{
    if (!m_prefix) {
        m_prefix = new (std::nothrow) WORD[kTableSize];
        m_suffix = new (std::nothrow) BYTE[kTableSize];
        m_stack = new (std::nothrow) BYTE[kStackSize];
        if (!m_prefix || !m_suffix || !m_stack) {
            error = ISErrNoMemory;
            return false;
        }
    }
    BYTE size = 0;
    if (!source->ReadExact(&size, 1)) {
        error = ISErrRead;
        return false;
    }
    // Above 11 the first code after the table's literals would not fit 12 bits.
    if (size > 11) {
        error = ISErrBadGIF;
        return false;
    }
    m_minCodeSize = size;
    m_clearCode = 1 << size;
    m_endCode = m_clearCode + 1;
    m_nextFree = m_clearCode + 2;
    m_codeSize = size + 1;
    m_codeLimit = 2 * m_clearCode;
    std::memset(m_prefix, 0, kTableSize * sizeof(WORD));
    std::memset(m_suffix, 0, kTableSize);
    for (int i = 0; i < m_clearCode; ++i)
        m_suffix[i] = static_cast<BYTE>(i);
    m_stackCount = 0;
    m_bitPos = 0;
    m_bitCount = 0;
    m_endOfData = false;
    m_freshStart = true;
    m_firstAfterClear = false;
    return true;
}

int ISGIFDecoder::GetCode(CISIO* source)
{
    const UINT bits = static_cast<UINT>(m_codeSize);
    while (m_bitCount - m_bitPos < bits) {
        if (m_endOfData)
            return m_bitPos < m_bitCount ? -1 : 0;
        // Fewer than 16 bits are left unread: keep the last two bytes in front of the
        // next sub-block.
        const UINT bytes = m_bitCount / 8;
        if (bytes >= 2) {
            m_window[0] = m_window[bytes - 2];
            m_window[1] = m_window[bytes - 1];
        }
        BYTE length = 0;
        if (!source->ReadExact(&length, 1) || length == 0 || !source->ReadExact(m_window + 2, length)) {
            m_endOfData = true;
            continue;
        }
        m_bitPos = m_bitPos + 16 - m_bitCount;
        m_bitCount = (2u + length) * 8;
    }
    // A code of up to 12 bits spans at most three bytes; the window has spare bytes
    // behind its end for the third.
    const BYTE* at = m_window + (m_bitPos >> 3);
    const uint32_t word = at[0] | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16;
    const int code = static_cast<int>((word >> (m_bitPos & 7)) & ((1u << bits) - 1));
    m_bitPos += bits;
    return code;
}

bool ISGIFDecoder::Push(BYTE value)
{
    if (m_stackCount >= kStackSize)
        return false;
    m_stack[m_stackCount++] = value;
    return true;
}

int ISGIFDecoder::NextPixel(CISIO* source)
{
    if (m_freshStart) {
        m_freshStart = false;
        int code = 0;
        do
            code = GetCode(source);
        while (code == m_clearCode);
        if (code < 0)
            return -1;
        if (code == m_endCode)
            return -2;
        m_previous = code;
        m_firstChar = m_suffix[code];
        return m_firstChar;
    }
    if (m_stackCount > 0)
        return m_stack[--m_stackCount];
    for (;;) {
        int code = GetCode(source);
        if (code < 0)
            return -1;
        if (code == m_clearCode) {
            m_codeSize = m_minCodeSize + 1;
            m_nextFree = m_clearCode + 2;
            m_codeLimit = 2 * m_clearCode;
            m_firstAfterClear = true;
            continue;
        }
        if (code == m_endCode)
            return -2;
        if (m_firstAfterClear) {
            m_firstAfterClear = false;
            m_previous = code;
            m_firstChar = m_suffix[code];
            return m_firstChar;
        }
        const int read = code;
        // A code not yet in the table is the previous string plus its own first byte.
        if (code >= m_nextFree) {
            if (!Push(m_firstChar))
                return -1;
            code = m_previous;
        }
        // Damaged data can chain entries into a loop; the stack's size ends it.
        while (code >= m_clearCode) {
            if (m_prefix[code] == code || !Push(m_suffix[code]))
                return -1;
            code = m_prefix[code];
        }
        m_firstChar = m_suffix[code];
        if (!Push(m_firstChar))
            return -1;
        // A full table stays as it is until the next clear code.
        if (m_nextFree < kTableSize) {
            m_prefix[m_nextFree] = static_cast<WORD>(m_previous);
            m_suffix[m_nextFree] = m_firstChar;
            ++m_nextFree;
            if (m_nextFree >= m_codeLimit && m_codeLimit < kTableSize) {
                ++m_codeSize;
                m_codeLimit *= 2;
            }
        }
        m_previous = read;
        return m_stack[--m_stackCount];
    }
}

bool ISGIFDecoder::Decode(CISIO* source, BYTE* pixels, UINT width, UINT height, uint64_t stride, bool interlaced,
                          bool bottomUp, UINT tableCount)
{
    if (!StartLZW(source))
        return false;
    // Interlaced rows come in four passes: every 8th row from 0, every 8th from 4,
    // every 4th from 2, every 2nd from 1.
    static const UINT passStart[4] = {0, 4, 2, 1};
    static const UINT passStep[4] = {8, 8, 4, 2};
    const bool progress = ISHasProgressCallback();
    UINT row = 0, pass = 0;
    bool ended = false;
    for (UINT done = 0; done < height && row < height && !ended;) {
        BYTE* line = pixels + static_cast<uint64_t>(bottomUp ? height - 1 - row : row) * stride;
        for (UINT x = 0; x < width; ++x) {
            // Once the data has ended exactly on a code boundary every further pixel
            // decodes as index 0, which the pixels already hold: the rows are only
            // counted.
            if (m_endOfData && m_bitPos >= m_bitCount && m_stackCount == 0)
                break;
            const int pixel = NextPixel(source);
            if (pixel < 0) {
                // The end code or the data's end: the rest stays index 0.
                ended = true;
                break;
            }
            if (tableCount && static_cast<UINT>(pixel) >= tableCount)
                error = ISErrBadGIF;
            line[x] = static_cast<BYTE>(pixel);
        }
        if (ended)
            break;
        ++done;
        if (!ISReportProgress(progress, done, height)) {
            error = ISErrCancelled;
            return false;
        }
        if (!interlaced) {
            ++row;
            continue;
        }
        row += passStep[pass];
        while (row >= height && pass < 3)
            row = passStart[++pass];
    }
    // The end code usually sits in the last sub-block; whatever follows it up to the
    // terminator is not image data.
    if (!m_endOfData)
        SkipSubBlocks(source);
    return true;
}

} // namespace VevArevoz
