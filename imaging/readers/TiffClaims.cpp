// The TIFF reader's check of a page's claims against its source, before any block is
// sized from them. A page's size and its strips or tiles are only what the directory
// says: a few bytes of file can claim a picture of gigabytes, tiles of gigabytes or byte
// counts that run to the end of the file for every strip. Here each strip or tile is
// measured against the bytes the source holds for it:
// - its byte count is lowered to those bytes and to the most its codec stores for its
//   decoded size, in libtiff's own directory, so that no read of it (libtiff's or the
//   reader's) takes more than the strip or tile can need;
// - it must be able to give its decoded bytes: an uncompressed one is there whole, a
//   compressed one within its codec's largest expansion of the bytes present. A page
//   with a strip or tile that cannot is refused.
#include "imaging/readers/TiffInternal.h"

#include "imaging/io/DataSource.h"

#include <algorithm>
#include <cstdint>

namespace VevArevoz {

namespace {

bool IsCCITT(uint16_t compression)
{
    return compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
           compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLEW;
}

// One strip or tile: what it decodes to.
struct Chunk {
    uint64_t decoded; // bytes
    uint64_t rows;
    uint64_t pixels;
};

// The most an LZW stream of `bytes` bytes decodes to. Every code takes at least 9 bits.
// The string of the k-th code after the table was last reset is at most k + 1 bytes
// long (each new entry is one byte longer than the string before it), and no string is
// longer than the table's 4096 entries.
uint64_t LzwMost(uint64_t bytes)
{
    const uint64_t codes = bytes * 8 / 9 + 1;
    constexpr uint64_t kLongest = 4096;
    if (codes < kLongest)
        return codes * (codes + 3) / 2; // the sum of k + 1 for k = 1 .. codes
    return (kLongest - 1) * (kLongest + 2) / 2 + (codes - (kLongest - 1)) * kLongest;
}

// The most any encoder that does not pad its stream stores for a chunk: uncompressed
// it is the decoded bytes; LZW stores a byte in at most 12 bits and Deflate in at most
// 15, and three bytes a byte leave room for every clear code and block header an
// encoder adds; PackBits at most two (a literal of one byte); CCITT at most seven bits
// a pixel and an end of line a row. For the other codecs (JPEG's headers and tables may
// come with every strip) the reading keeps libtiff's own limit for large counts: ten
// times the decoded bytes and 4 KB.
uint64_t MostStored(uint16_t compression, const Chunk& chunk)
{
    const uint64_t d = chunk.decoded;
    switch (compression) {
    case COMPRESSION_NONE:
        return d;
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return 3 * d + 64;
    case COMPRESSION_PACKBITS:
        return 2 * d + 16;
    default:
        if (IsCCITT(compression))
            return 8 * d + 4 * chunk.rows + 16;
        return 10 * d + 4096;
    }
}

// The JPEG stream of a chunk is arithmetic-coded: its frame header (SOF9 to SOF15) says
// so. Arithmetic coding has no useful bound (a flat picture of megapixels takes a
// hundred bytes); Huffman coding spends at least one bit on every block. Found by
// walking the markers from the stream's start (at most 64 of them); a stream whose
// frame header is not found there counts as arithmetic-coded, so that no picture is
// refused on a guess.
bool ArithmeticJpeg(CISIO* source, uint64_t at, uint64_t bytes)
{
    const auto read = [&](uint64_t offset, BYTE* to, DWORD count) {
        return offset + count <= bytes && at + offset <= 0x7FFFFFFF &&
               source->Seek(static_cast<LONG>(at + offset), kISSeekStart) && source->ReadExact(to, count);
    };
    BYTE mark[4];
    if (!read(0, mark, 2) || mark[0] != 0xFF || mark[1] != 0xD8)
        return false; // not a JPEG stream: libjpeg refuses it
    uint64_t offset = 2;
    for (int markers = 0; markers < 64; ++markers) {
        if (!read(offset, mark, 2) || mark[0] != 0xFF)
            return true;
        const BYTE marker = mark[1];
        if (marker == 0xFF) { // a fill byte before the marker
            ++offset;
            continue;
        }
        if (marker >= 0xC9 && marker <= 0xCF && marker != 0xCC)
            return true;
        if ((marker >= 0xC0 && marker <= 0xC7 && marker != 0xC4) || marker == 0xDA || marker == 0xD9)
            return false; // Huffman-coded, or scan data without a frame header
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            offset += 2;
            continue;
        }
        if (!read(offset + 2, mark + 2, 2))
            return true;
        const uint64_t length = static_cast<uint64_t>(mark[2]) << 8 | mark[3];
        if (length < 2)
            return false;
        offset += 2 + length;
    }
    return true;
}

// Whether `stored` bytes of the codec's stream at `at` can give the chunk's decoded
// bytes.
bool CanGive(uint16_t compression, const Chunk& chunk, uint64_t stored, CISIO* source, uint64_t at)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return stored >= chunk.decoded;
    case COMPRESSION_LZW:
        return LzwMost(stored) >= chunk.decoded;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        // A length of 258 bytes and its distance take two bits at the least.
        return 1032 * (stored + 1) >= chunk.decoded;
    case COMPRESSION_PACKBITS:
        // Two bytes repeat a byte 128 times.
        return 64 * (stored + 1) >= chunk.decoded;
    case COMPRESSION_JPEG:
        // One bit a block of 8 x 8 samples, whose pixels are at most 4 x 4 times as
        // many when the other components are subsampled.
        return stored * 8 * 1024 >= chunk.pixels || ArithmeticJpeg(source, at, stored);
    default:
        // One bit a row at the least.
        if (IsCCITT(compression))
            return stored * 8 + 1 >= chunk.rows;
        // The codecs without a useful bound.
        return true;
    }
}

} // namespace

bool ISTIFFChunksFit(TIFF* tiff, CISIO* source)
{
    uint16_t compression = COMPRESSION_NONE;
    uint32_t width = 0, height = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    DWORD size = 0;
    // A codec this libtiff lacks decodes nothing.
    if (width == 0 || height == 0 || !source->GetSize(size) || !TIFFIsCODECConfigured(compression))
        return false;
    // Old-style JPEG: libtiff finds the data its own way, whatever the strips say.
    if (compression == COMPRESSION_OJPEG)
        return true;
    const bool tiled = TIFFIsTiled(tiff) != 0;
    const uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    // libtiff's own arrays (TIFFGetField hands out the directory's, not a copy).
    const uint64_t* counts = nullptr;
    if (count == 0 || !TIFFGetField(tiff, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) ||
        !counts)
        return false;
    auto* byteCounts = const_cast<uint64_t*>(counts);

    // The chunks' sizes: every tile decodes whole; strips have the rows per strip but
    // the last of each plane, which has what remains.
    Chunk full{}, last{};
    uint32_t stripsPerPlane = 1;
    if (tiled) {
        uint32_t tileWidth = 0, tileLength = 0;
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength);
        full = {TIFFTileSize64(tiff), tileLength, uint64_t{tileWidth} * tileLength};
        last = full;
    } else {
        uint32_t rows = 0;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
        if (rows == 0 || rows > height)
            rows = height;
        stripsPerPlane = static_cast<uint32_t>((uint64_t{height} + rows - 1) / rows);
        const uint32_t remaining = height - (stripsPerPlane - 1) * rows;
        full = {TIFFVStripSize64(tiff, rows), rows, uint64_t{rows} * width};
        last = {TIFFVStripSize64(tiff, remaining), remaining, uint64_t{remaining} * width};
    }
    if (full.decoded == 0 || last.decoded == 0)
        return false; // sizes libtiff cannot count (it has said why)

    for (uint32_t i = 0; i < count; ++i) {
        const Chunk& chunk = !tiled && i % stripsPerPlane == stripsPerPlane - 1 ? last : full;
        const uint64_t at = TIFFGetStrileOffset(tiff, i);
        const uint64_t present = at < size ? std::min<uint64_t>(byteCounts[i], size - at) : 0;
        const uint64_t stored = std::min(present, MostStored(compression, chunk));
        if (stored < byteCounts[i])
            byteCounts[i] = stored;
        if (stored == 0 || !CanGive(compression, chunk, stored, source, at))
            return false;
    }
    return true;
}

} // namespace VevArevoz
