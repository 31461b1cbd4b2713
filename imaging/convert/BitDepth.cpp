// Bit-depth conversions of pixel rows: unpacking 1- to 8-bit pixels into bytes,
// packing bytes into bit rows, and widening palette, 16-, 24- and 32-bit rows to RGB.
#include "imaging/base/ImgOp.h"

#include "imaging/Errors.h"
#include "imaging/base/Bytes.h"
#include "imaging/base/LookupTables.h"
#include "imaging/base/ThreadState.h"
#include "imaging/convert/RowUtils.h"

#include <cstring>

namespace VevArevoz {

namespace {

// Pixel i of an MSB-first row of `bits`-bit pixels (1 to 8); a pixel may straddle two
// bytes.
UINT PixelAt(const BYTE* row, UINT i, UINT bits)
{
    const size_t bit = static_cast<size_t>(i) * bits;
    const UINT offset = bit % 8;
    const UINT mask = (1u << bits) - 1;
    if (offset + bits <= 8)
        return (row[bit / 8] >> (8 - offset - bits)) & mask;
    const UINT pair = (static_cast<UINT>(row[bit / 8]) << 8) | row[bit / 8 + 1];
    return (pair >> (16 - offset - bits)) & mask;
}

void UnpackRow(const BYTE* source, UINT width, UINT bits, BYTE* target)
{
    if (bits == 8) {
        std::memcpy(target, source, width);
    } else if (bits == 1) {
        const UINT whole = width / 8;
        for (UINT i = 0; i < whole; ++i)
            std::memcpy(target + 8 * static_cast<size_t>(i), g_isLookup.unpack[source[i]], 8);
        if (width % 8)
            std::memcpy(target + 8 * static_cast<size_t>(whole), g_isLookup.unpack[source[whole]], width % 8);
    } else {
        for (UINT i = 0; i < width; ++i)
            target[i] = static_cast<BYTE>(PixelAt(source, i, bits));
    }
}

// Appends the low bits of samples to an MSB-first bit stream.
class CBitWriter {
public:
    explicit CBitWriter(BYTE* target) : m_out(target) {}

    void Put(const BYTE* samples, UINT count, UINT bits)
    {
        UINT i = 0;
        if (bits == 1) {
            for (; m_pending == 0 && i + 8 <= count; i += 8) {
                UINT byte = 0;
                for (UINT k = 0; k < 8; ++k)
                    byte = (byte << 1) | (samples[i + k] & 1);
                *m_out++ = static_cast<BYTE>(byte);
            }
        }
        const UINT mask = (1u << bits) - 1;
        for (; i < count; ++i) {
            m_value = (m_value << bits) | (samples[i] & mask);
            m_pending += bits;
            if (m_pending >= 8) {
                m_pending -= 8;
                *m_out++ = static_cast<BYTE>(m_value >> m_pending);
                m_value &= (1u << m_pending) - 1;
            }
        }
    }

    // Writes a partial last byte, left-aligned.
    void Flush()
    {
        if (m_pending)
            *m_out++ = static_cast<BYTE>(m_value << (8 - m_pending));
        m_pending = 0;
        m_value = 0;
    }

private:
    BYTE* m_out;
    UINT m_value = 0;
    UINT m_pending = 0;
};

// One field of a bit-field pixel: where its run of set bits starts and the largest
// value the run holds (2^n - 1; 0 for an empty mask).
class CFieldScale {
public:
    explicit CFieldScale(DWORD mask)
    {
        if (!mask)
            return;
        while (!((mask >> m_shift) & 1))
            ++m_shift;
        for (DWORD run = mask >> m_shift; run & 1; run >>= 1)
            m_top = m_top << 1 | 1;
    }
    // The field of `pixel` on 0-255: 255 for a full field at every width.
    BYTE Of(uint32_t pixel) const
    {
        return m_top ? static_cast<BYTE>(uint64_t{(pixel >> m_shift) & m_top} * 255 / m_top) : 0;
    }

private:
    UINT m_shift = 0;
    uint32_t m_top = 0;
};

} // namespace

BOOL CISImgOp::ISUnpackNBitTo8Bit(const BYTE* source, UINT width, UINT height, UINT sourceStride, UINT bits,
                                  BYTE* target, UINT targetStride)
{
    error = ISErrNone;
    CISCallScope scope;
    if (!source || !target || bits < 1 || bits > 8) {
        error = ISErrBadParam;
        return FALSE;
    }
    for (UINT y = 0; y < height; ++y)
        UnpackRow(source + static_cast<size_t>(y) * sourceStride, width, bits,
                  target + static_cast<size_t>(y) * targetStride);
    return TRUE;
}

BOOL CISImgOp::ISUnpackNBitRowTo8Bit(const BYTE* source, UINT width, UINT, UINT bits, BYTE* target)
{
    return ISUnpackNBitTo8Bit(source, width, 1, 0, bits, target, 0);
}

BOOL CISImgOp::ISPackBits(const BYTE* source, UINT width, UINT rows, UINT sourceStride, BYTE* target, UINT bits)
{
    error = ISErrNone;
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    if (!source || !target || bits < 1 || bits > 8) {
        error = ISErrBadParam;
        return FALSE;
    }
    CBitWriter writer(target);
    for (UINT y = 0; y < rows; ++y) {
        writer.Put(source + static_cast<size_t>(y) * sourceStride, width, bits);
        if (!ISReportProgress(progress, y, rows)) {
            error = ISErrCancelled;
            return FALSE;
        }
    }
    writer.Flush();
    return TRUE;
}

BOOL CISImgOp::ISPackBitsRows(const BYTE* source, UINT width, UINT rows, UINT sourceStride, BYTE* target, UINT bits,
                              BOOL perRow, UINT targetStride)
{
    if (!perRow)
        return ISPackBits(source, width, rows, sourceStride, target, bits);
    error = ISErrNone;
    CISCallScope scope;
    if (!source || !target || bits < 1 || bits > 8) {
        error = ISErrBadParam;
        return FALSE;
    }
    for (UINT y = 0; y < rows; ++y)
        if (!ISPackBits(source + static_cast<size_t>(y) * sourceStride, width, 1, 0,
                        target + static_cast<size_t>(y) * targetStride, bits))
            return FALSE;
    return TRUE;
}

void CISImgOp::ISExpandRowToRGB(const BYTE* source, BYTE* target, UINT count, UINT bits, const RGBQUAD* palette,
                                const DWORD* masks, BOOL rgba, BYTE alpha, BOOL keepOrder)
{
    CISCallScope scope;
    const UINT step = rgba ? 4 : 3;
    auto put = [&](UINT i, BYTE r, BYTE g, BYTE b, BYTE a) {
        BYTE* out = target + static_cast<size_t>(i) * step;
        out[0] = r;
        out[1] = g;
        out[2] = b;
        if (rgba)
            out[3] = a;
    };
    switch (bits) {
    case 1:
    case 4:
    case 8:
        if (!palette)
            return;
        for (UINT i = 0; i < count; ++i) {
            const RGBQUAD& entry = palette[PixelAt(source, i, bits)];
            put(i, entry.rgbRed, entry.rgbGreen, entry.rgbBlue, alpha);
        }
        break;
    case 16:
        // Each mask's low 16 bits; without masks 5-5-5.
        ISExpandBitFieldRow(source, target, count, 16,
                            masks ? ISBitFieldMasks{masks[0] & 0xFFFF, masks[1] & 0xFFFF, masks[2] & 0xFFFF, 0}
                                  : kISMasks555,
                            rgba, alpha, FALSE);
        break;
    case 24:
    case 32: {
        if (bits == 32 && masks) {
            ISExpandBitFieldRow(source, target, count, 32, {masks[0], masks[1], masks[2], 0}, rgba, alpha, keepOrder);
            break;
        }
        const UINT size = bits / 8;
        for (UINT i = 0; i < count; ++i) {
            const BYTE* in = source + static_cast<size_t>(i) * size;
            const BYTE a = bits == 32 ? in[3] : alpha;
            if (keepOrder)
                put(i, in[0], in[1], in[2], a);
            else
                put(i, in[2], in[1], in[0], a);
        }
        break;
    }
    default:
        break;
    }
}

void ISExpandBitFieldRow(const BYTE* source, BYTE* target, UINT count, UINT bits, const ISBitFieldMasks& masks,
                         BOOL rgba, BYTE alpha, BOOL keepOrder)
{
    if (bits != 16 && bits != 32)
        return;
    const CFieldScale red(masks.red), green(masks.green), blue(masks.blue), alphaField(masks.alpha);
    const UINT size = bits / 8, step = rgba ? 4 : 3;
    const UINT first = keepOrder ? 2 : 0, last = keepOrder ? 0 : 2;
    for (UINT i = 0; i < count; ++i) {
        const BYTE* in = source + static_cast<size_t>(i) * size;
        const uint32_t pixel = size == 2 ? ISLoad16LE(in) : ISLoad32LE(in);
        BYTE* out = target + static_cast<size_t>(i) * step;
        out[first] = red.Of(pixel);
        out[1] = green.Of(pixel);
        out[last] = blue.Of(pixel);
        if (rgba)
            out[3] = masks.alpha ? alphaField.Of(pixel) : alpha;
    }
}

int ISBitFieldShifts(const DWORD* masks, ISBitField* fields)
{
    if (!masks || !fields)
        return 0;
    for (int c = 0; c < 3; ++c) {
        const DWORD mask = masks[c] & 0xFFFF;
        int low = 0;
        while (low < 16 && !(mask & (1u << low)))
            ++low;
        int end = low;
        while (end < 16 && (mask & (1u << end)))
            ++end;
        const int high = end - 1 < low ? 15 : end - 1;
        fields[c] = {low, high, end - low, high > 7 ? high - 7 : 0, high > 7 ? 0 : 7 - high};
    }
    return 1;
}

void ISExpandIndexRow(const BYTE* source, BYTE* target, UINT count, UINT bits)
{
    if (bits != 1 && bits != 4 && bits != 8)
        return;
    for (UINT i = 0; i < count; ++i)
        target[i] = static_cast<BYTE>(PixelAt(source, i, bits));
}

void ISConvert2BitRowTo4Bit(const BYTE* source, BYTE* target, UINT bits, UINT count)
{
    if (bits == 4) {
        // count pixels of 4 bits are (count + 1) / 2 bytes
        std::memcpy(target, source, (static_cast<size_t>(count) + 1) / 2);
    } else if (bits == 2) {
        for (UINT i = 0; i < count; i += 2) {
            UINT byte = PixelAt(source, i, 2) << 4;
            if (i + 1 < count)
                byte |= PixelAt(source, i + 1, 2);
            target[i / 2] = static_cast<BYTE>(byte);
        }
    }
}

} // namespace VevArevoz
