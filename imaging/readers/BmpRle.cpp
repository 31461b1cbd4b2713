// The bitmap reader's RLE8 and RLE4 decoder: it reads the compressed stream from the
// source a byte at a time (through a small buffer) and writes each run where the
// stream's position is, into an output cleared to the background.
#include "imaging/readers/BmpReader.h"

#include "imaging/Errors.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/ThreadState.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"
#include "imaging/io/OutBufAllocator.h"
#include "imaging/io/ReaderLayout.h"

#include <algorithm>
#include <cstring>

namespace VevArevoz {

namespace {

// The source's bytes one at a time, numbered from 1 in the order they are read.
class CByteStream {
public:
    explicit CByteStream(CISIO* source) : m_source(source) {}

    bool Next(BYTE& value)
    {
        if (m_at == m_have) {
            m_have = m_source->Read(m_buffer, sizeof m_buffer);
            m_at = 0;
            if (m_have == 0)
                return false;
        }
        value = m_buffer[m_at++];
        ++m_number;
        return true;
    }
    uint64_t Number() const { return m_number; }

private:
    CISIO* m_source;
    BYTE m_buffer[4096];
    DWORD m_have = 0;
    DWORD m_at = 0;
    uint64_t m_number = 0;
};

} // namespace

BYTE* CISBMPReader::ISBMPDecodeRLE(CISIO* source, int* width, int* height, UINT depth, DWORD flags)
{
    if (depth != 8 && depth != 24 && depth != 32) {
        error = ISErrBadDepthRequest;
        return nullptr;
    }
    *width = *height = 0;
    ISBMPHeaders headers;
    if (!ReadHeaders(source, headers))
        return nullptr;
    const BITMAPINFOHEADER& info = headers.info;
    const bool fourBit = info.biCompression == BI_RLE4;
    if (headers.core || !((fourBit && info.biBitCount == 4) || (info.biCompression == BI_RLE8 && info.biBitCount == 8))) {
        error = ISErrBadBMP;
        return nullptr;
    }
    const uint64_t colours = info.biClrUsed ? info.biClrUsed : 1u << info.biBitCount;
    RGBQUAD palette[256] = {};
    if (!source->ReadExact(palette, 4 * static_cast<DWORD>(std::min<uint64_t>(colours, 256))) ||
        !ISBMPSeekToBits(source, headers.offBits, headers.TableStart() + 4 * colours)) {
        error = ISErrRead;
        return nullptr;
    }
    ISRowLayout layout;
    if (!ISImageLayout(info.biWidth, info.biHeight, depth, flags & kISReadPadRows, layout, error))
        return nullptr;
    CISOutBufAllocator output;
    CISScratchBytes run(256);
    if (run.IsEmpty() || !output.Alloc(layout.stride * layout.height)) {
        error = ISErrNoMemory;
        return nullptr;
    }
    // The reported height is the number of rows delivered: a negative (top-down) height
    // names its magnitude of rows, all of them background, since the stream runs
    // bottom-up from row height - 1.
    *width = static_cast<int>(layout.width);
    *height = static_cast<int>(layout.height);

    BYTE* pixels = output.Data();
    const UINT step = depth / 8;
    std::memset(pixels, 0, static_cast<size_t>(layout.stride * layout.height));
    if (depth != 8) {
        // Padded rows keep the file's blue, green, red order.
        const RGBQUAD& entry = palette[0];
        const bool keepOrder = flags & kISReadPadRows;
        const BYTE background[4] = {keepOrder ? entry.rgbBlue : entry.rgbRed, entry.rgbGreen,
                                    keepOrder ? entry.rgbRed : entry.rgbBlue, 255};
        for (UINT y = 0; y < layout.height; ++y)
            for (UINT x = 0; x < layout.width; ++x)
                std::memcpy(pixels + y * layout.stride + x * step, background, step);
    }

    const int64_t rows = info.biHeight;
    const bool progress = ISHasProgressCallback() && rows > 0;
    CISImgOp expand;
    int64_t row = rows - 1;
    uint64_t column = 0;
    // Writes `count` pixels of the run buffer at the current position, clipped to the
    // row, and moves on. Output rows are top-down and the stream starts at the bottom
    // row, so the current row is the output row.
    auto put = [&](UINT count) {
        if (row >= 0 && column < layout.width) {
            const UINT visible = static_cast<UINT>(std::min<uint64_t>(count, layout.width - column));
            BYTE* out = pixels + static_cast<uint64_t>(row) * layout.stride + column * step;
            if (depth == 8)
                std::memcpy(out, run.Data(), visible);
            else
                expand.ISExpandRowToRGB(run.Data(), out, visible, 8, palette, nullptr, depth == 32, 255,
                                        (flags & kISReadPadRows) != 0);
        }
        column += count;
    };
    auto rowChanged = [&]() {
        if (!ISReportProgress(progress, static_cast<UINT>(std::clamp<int64_t>(rows - row - 1, 0, rows)),
                              static_cast<UINT>(rows))) {
            error = ISErrCancelled;
            return false;
        }
        return true;
    };

    CByteStream stream(source);
    BYTE count, code;
    while (stream.Next(count)) {
        if (count != 0) {
            BYTE value;
            if (!stream.Next(value))
                break;
            for (UINT i = 0; i < count; ++i)
                run[i] = fourBit ? (i % 2 ? value & 0x0F : value >> 4) : value;
            put(count);
            continue;
        }
        // A zero count at an even byte number is out of step with the stream: skipped.
        if (stream.Number() % 2 == 0)
            continue;
        if (!stream.Next(code))
            break;
        if (code == 0) { // end of line
            --row;
            column = 0;
            if (!rowChanged())
                return pixels;
        } else if (code == 1) { // end of bitmap
            return pixels;
        } else if (code == 2) { // delta: right, then up
            BYTE right, up;
            if (!stream.Next(right) || !stream.Next(up))
                break;
            column += right;
            row -= up;
            if (up && !rowChanged())
                return pixels;
        } else { // absolute: `code` pixels as they are, padded to a 16-bit boundary
            const UINT bytes = fourBit ? (code + 1u) / 2 : code;
            bool complete = true;
            for (UINT i = 0; i < bytes && complete; ++i) {
                BYTE value;
                complete = stream.Next(value);
                if (!complete)
                    break;
                if (!fourBit) {
                    run[i] = value;
                } else {
                    run[2 * i] = value >> 4;
                    if (2 * i + 1 < code)
                        run[2 * i + 1] = value & 0x0F;
                }
            }
            BYTE pad;
            if (!complete || (bytes % 2 && !stream.Next(pad)))
                break;
            put(code);
        }
    }
    // The data ended before the end-of-bitmap code: the rows so far, with the error.
    error = ISErrRead;
    return pixels;
}

} // namespace VevArevoz
