// The bitmap reader's packed-DIB results: the file's own DIB (header, colour table or
// masks, rows as stored) for the information headers, a longer one given as its first
// 40 bytes with its masks behind them, and an uncompressed DIB made from a core-header
// file.
#include "imaging/readers/BmpReader.h"

#include "imaging/Errors.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"
#include "imaging/io/OutBufAllocator.h"
#include "imaging/dib/Dib.h"

#include <algorithm>
#include <cstring>

namespace VevArevoz {

BYTE* CISBMPReader::ISBMPReadDIB(CISIO* source, const ISBMPHeaders& headers)
{
    BITMAPINFOHEADER info = headers.info;
    info.biSize = kISDIBHeaderSize;
    DWORD sourceSize = 0;
    if (!source->GetSize(sourceSize)) {
        error = ISErrRead;
        return nullptr;
    }
    ISRowLayout layout;
    if (!ISImageLayout(info.biWidth, info.biHeight, 1, false, layout, error))
        return nullptr;
    // Only the bit counts a bitmap can have: a nonsense count in a tiny file would
    // otherwise ask for a block of up to the output cap.
    const UINT bits = info.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        error = ISErrBadBMP;
        return nullptr;
    }
    // The colour table, limited to the entries the bit count can index, or the masks.
    uint64_t colours = 0, tableBytes = 0;
    if (bits == 1 || bits == 4 || bits == 8) {
        colours = std::min<uint64_t>(info.biClrUsed ? info.biClrUsed : 1u << bits, 1u << bits);
        tableBytes = 4 * colours;
        if (info.biClrUsed > colours)
            info.biClrUsed = static_cast<DWORD>(colours);
    } else if ((bits == 15 || bits == 16 || bits == 32) && info.biCompression == BI_BITFIELDS) {
        tableBytes = 12;
    }
    // Room for every row the header declares, and at least the rest of the file.
    const uint64_t stride = ISDIBStride(layout.width, bits);
    if (stride > kISMaxOutputBytes || stride * layout.height > kISMaxOutputBytes) {
        error = ISErrNoMemory;
        return nullptr;
    }
    const uint64_t rowBytes = stride * layout.height;
    CISDIBOp sizes;
    const uint64_t blockBytes = std::max({static_cast<uint64_t>(sourceSize > 40 ? sourceSize - 40 : 0),
                                          sizes.ISDIBSize(layout.width, layout.height, bits, static_cast<UINT>(colours)),
                                          kISDIBHeaderSize + tableBytes + rowBytes});
    CISOutBufAllocator output;
    if (blockBytes > kISMaxOutputBytes || !output.Alloc(blockBytes)) {
        error = ISErrNoMemory;
        return nullptr;
    }
    BYTE* block = output.Data();
    std::memset(block, 0, static_cast<size_t>(blockBytes));
    // Masks that came in a longer header go where a 40-byte header's follow it.
    uint64_t fileTableBytes = tableBytes;
    if (tableBytes == 12 && headers.masksInHeader) {
        const DWORD masks[3] = {headers.masks.red, headers.masks.green, headers.masks.blue};
        std::memcpy(block + kISDIBHeaderSize, masks, sizeof masks);
        fileTableBytes = 0;
    }
    if (source->Read(block + kISDIBHeaderSize, static_cast<DWORD>(fileTableBytes)) != fileTableBytes) {
        output.Free();
        error = ISErrRead;
        return nullptr;
    }
    // Files whose offset names the rows right after the table, or none, read on;
    // otherwise the rows are where the offset says.
    const uint64_t start = headers.TableStart();
    const uint64_t position = start + fileTableBytes;
    const DWORD offBits = headers.offBits;
    if (offBits != position && offBits != start && offBits != 14) {
        if (offBits > sourceSize || !source->Seek(static_cast<LONG>(offBits), kISSeekStart)) {
            output.Free();
            error = offBits > position ? ISErrBadBMP : ISErrRead;
            return nullptr;
        }
    }
    if (info.biSizeImage == 0)
        info.biSizeImage = static_cast<DWORD>(rowBytes);
    std::memcpy(block, &info, kISDIBHeaderSize);
    // A short file leaves the rest of the rows 0.
    const uint64_t rest = blockBytes - kISDIBHeaderSize - tableBytes;
    source->Read(block + kISDIBHeaderSize + tableBytes, static_cast<DWORD>(rest));
    return block;
}

BYTE* CISBMPReader::ISBMPReadCoreDIB(CISIO* source, const ISBMPHeaders& headers)
{
    const UINT bits = headers.info.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
        error = ISErrBadBMP;
        return nullptr;
    }
    ISRowLayout layout;
    if (!ISImageLayout(headers.info.biWidth, headers.info.biHeight, bits, false, layout, error))
        return nullptr;
    const UINT colours = bits <= 8 ? 1u << bits : 0;
    BYTE triples[3 * 256];
    if (!source->ReadExact(triples, 3 * colours)) {
        error = ISErrRead;
        return nullptr;
    }
    if (!CoreSeekToBits(source, headers, headers.TableStart() + 3 * colours))
        return nullptr;
    const uint64_t stride = ISDIBStride(layout.width, bits);
    const uint64_t blockBytes = kISDIBHeaderSize + 4ull * colours + stride * layout.height;
    CISOutBufAllocator output;
    if (blockBytes > kISMaxOutputBytes || !output.Alloc(blockBytes)) {
        error = ISErrNoMemory;
        return nullptr;
    }
    BYTE* block = output.Data();
    std::memset(block, 0, static_cast<size_t>(blockBytes));
    BITMAPINFOHEADER info = ISInfoHeader(layout.width, layout.height, bits, stride * layout.height, colours);
    info.biClrImportant = colours;
    std::memcpy(block, &info, kISDIBHeaderSize);
    auto* table = reinterpret_cast<RGBQUAD*>(block + kISDIBHeaderSize);
    for (UINT i = 0; i < colours; ++i)
        table[i] = {triples[3 * i], triples[3 * i + 1], triples[3 * i + 2], 0};
    BYTE* rows = block + kISDIBHeaderSize + 4 * colours;
    for (UINT y = 0; y < layout.height; ++y) {
        if (!source->ReadExact(rows + y * stride, static_cast<DWORD>(stride))) {
            ISWipe(block, blockBytes);
            output.Free();
            error = ISErrRead;
            return nullptr;
        }
    }
    return block;
}

} // namespace VevArevoz
