// The TLA decoder: chunks, key, row blocks, filters and the output conversion.
#include "imaging/readers/TlaReader.h"

#include "imaging/Errors.h"
#include "imaging/base/Bytes.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/ThreadState.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace VevArevoz {

namespace {

constexpr UINT kChunkHeaderBytes = 7;
constexpr DWORD kAnyLength = ~0u;

// Grows `buffer` to at least `count` bytes, zeroing what it held first.
bool Grow(CISScratchBytes& buffer, uint64_t count)
{
    if (count <= buffer.Count())
        return true;
    if (count > kISMaxOutputBytes)
        return false;
    ISWipe(buffer.Data(), buffer.Count());
    return buffer.Resize(static_cast<UINT>(count));
}

// zlib's own state holds inflated rows in its window: its blocks carry their size in
// front so that they can be zeroed before they are freed.
voidpf WipingAlloc(voidpf, uInt items, uInt size)
{
    const uint64_t bytes = static_cast<uint64_t>(items) * size;
    if (bytes > kISMaxOutputBytes)
        return Z_NULL;
    auto* block = static_cast<uint64_t*>(std::malloc(static_cast<size_t>(bytes) + 16));
    if (!block)
        return Z_NULL;
    block[0] = bytes;
    return block + 2;
}

void WipingFree(voidpf, voidpf address)
{
    uint64_t* block = static_cast<uint64_t*>(address) - 2;
    ISWipe(address, block[0]);
    std::free(block);
}

BYTE Paeth(int a, int u, int c)
{
    const int pa = std::abs(u - c), pb = std::abs(a - c), pc = std::abs(a + u - 2 * c);
    if (pa <= pb && pa <= pc)
        return static_cast<BYTE>(a);
    return static_cast<BYTE>(pb <= pc ? u : c);
}

} // namespace

ISTLADecoder::~ISTLADecoder()
{
    if (m_zlibStarted)
        inflateEnd(&m_zlib);
    ISWipe(m_key, sizeof m_key);
    ISWipe(palette, sizeof palette);
}

bool ISTLADecoder::Available(CISIO* source, uint64_t count)
{
    DWORD size = 0, position = 0;
    if (!source->GetSize(size) || !source->GetPos(position) || position > size || count > size - position) {
        error = ISErrRead;
        return false;
    }
    return true;
}

bool ISTLADecoder::ReadEnciphered(CISIO* source, BYTE* buffer, DWORD count)
{
    if (!source->ReadExact(buffer, count)) {
        error = ISErrRead;
        return false;
    }
    if (m_hasKey) {
        ISSapphire cipher;
        cipher.SetKey(m_key, sizeof m_key);
        cipher.Decipher(buffer, count);
    }
    return true;
}

bool ISTLADecoder::ReadAnyChunkHeader(CISIO* source, UINT& id, DWORD& bodyLength)
{
    BYTE header[kChunkHeaderBytes];
    if (!ReadEnciphered(source, header, sizeof header))
        return false;
    id = ISLoad16LE(header + 1);
    bodyLength = ISLoad32LE(header + 3);
    return true;
}

bool ISTLADecoder::ReadChunkHeader(CISIO* source, UINT id, DWORD length, DWORD& bodyLength)
{
    UINT read = 0;
    if (!ReadAnyChunkHeader(source, read, bodyLength))
        return false;
    if (read != id || (length != kAnyLength && bodyLength != length)) {
        error = ISErrBadTLA;
        return false;
    }
    return true;
}

bool ISTLADecoder::Skip(CISIO* source, DWORD count)
{
    if (count == 0)
        return true;
    // Checked first: a seek takes a signed offset.
    if (!Available(source, count))
        return false;
    if (!source->Seek(static_cast<LONG>(count), kISSeekCurrent)) {
        error = ISErrRead;
        return false;
    }
    return true;
}

bool ISTLADecoder::ReadHeader(CISIO* source, const char* password)
{
    BYTE magic[4];
    if (!source->ReadExact(magic, sizeof magic)) {
        error = ISErrRead;
        return false;
    }
    const bool enciphered = std::memcmp(magic, "TLA\x01", 4) == 0;
    if (!enciphered && std::memcmp(magic, "TLAU", 4) != 0) {
        error = ISErrBadTLA;
        return false;
    }
    m_hasKey = enciphered && password && *password;
    if (m_hasKey) {
        ISSapphire::HashPassword(password, m_key);
        m_rowCipher.SetKey(m_key, sizeof m_key);
    }

    BYTE body[8];
    DWORD length = 0;
    if (!ReadChunkHeader(source, 100, 2, length) || !ReadEnciphered(source, body, 2))
        return false;
    if (ISLoad16LE(body) != 1) {
        error = ISErrBadTLA;
        return false;
    }
    if (!ReadChunkHeader(source, 101, 8, length) || !ReadEnciphered(source, body, 8))
        return false;
    width = ISLoad16LE(body);
    height = ISLoad16LE(body + 2);
    bytesPerPixel = ISLoad16LE(body + 4);
    colourCount = ISLoad16LE(body + 6);
    if (bytesPerPixel == 0 || bytesPerPixel > 4) {
        error = ISErrBadTLA;
        return false;
    }

    if (!ReadChunkHeader(source, 104, kAnyLength, length))
        return false;
    if (bytesPerPixel == 1) {
        // The palette has room for 256 entries; a larger count takes the first 256.
        const DWORD entries = colourCount < 256 ? colourCount : 256;
        if (length < entries * 4) {
            error = ISErrBadTLA;
            return false;
        }
        if (!ReadEnciphered(source, palette, entries * 4))
            return false;
        length -= entries * 4;
    }
    if (!Skip(source, length))
        return false;
    return ReadTags(source);
}

bool ISTLADecoder::ReadTags(CISIO* source)
{
    BYTE body[2];
    DWORD length = 0;
    if (!ReadChunkHeader(source, 102, 2, length) || !ReadEnciphered(source, body, 2))
        return false;
    const UINT count = ISLoad16LE(body);
    for (UINT i = 0; i < count; ++i) {
        UINT id = 0;
        if (!ReadAnyChunkHeader(source, id, length) || !Available(source, length))
            return false;
        auto tag = std::make_unique<CFileDataTag>();
        tag->identifier = static_cast<int>(id);
        if (length && !tag->value.Resize(length)) {
            error = ISErrNoMemory;
            return false;
        }
        if (!ReadEnciphered(source, tag->value.Data(), length))
            return false;
        tags.push_back(std::move(tag));
    }
    return true;
}

bool ISTLADecoder::SetOutput(UINT bytes)
{
    if (bytes == 0 || bytes > 4 || (bytes == 1 && bytesPerPixel != 1)) {
        error = ISErrBadParam;
        return false;
    }
    outputBytesPerPixel = bytes;
    return true;
}

bool ISTLADecoder::StartPixels(CISIO* source)
{
    DWORD length = 0;
    if (!ReadChunkHeader(source, 103, kAnyLength, length) || !Skip(source, length))
        return false;
    m_zlib = {};
    m_zlib.zalloc = WipingAlloc;
    m_zlib.zfree = WipingFree;
    if (inflateInit(&m_zlib) != Z_OK) {
        error = ISErrTLAZlib;
        return false;
    }
    m_zlibStarted = true;
    return true;
}

bool ISTLADecoder::Inflate(BYTE* data, DWORD size, uint64_t rowBytes)
{
    const uint64_t kept = rowBytes * m_blockRows;
    m_zlib.next_in = data;
    m_zlib.avail_in = size;
    m_zlib.next_out = m_rows.Data();
    m_zlib.avail_out = static_cast<uInt>(kept);
    int result = inflate(&m_zlib, Z_FINISH);
    // Rows the stream did not reach are zeros, not what the buffer held before.
    std::memset(m_rows.Data() + (kept - m_zlib.avail_out), 0, m_zlib.avail_out);
    // Rows of the block past the image's last are never handed out and are not kept;
    // they are inflated into scratch only to learn whether the stream ends.
    BYTE discard[4096];
    while (result == Z_BUF_ERROR && m_zlib.avail_out == 0 && m_zlib.avail_in > 0) {
        m_zlib.next_out = discard;
        m_zlib.avail_out = sizeof discard;
        result = inflate(&m_zlib, Z_FINISH);
    }
    ISWipe(discard, sizeof discard);
    inflateReset(&m_zlib);
    return result == Z_STREAM_END;
}

bool ISTLADecoder::ReadBlock(CISIO* source)
{
    BYTE body[8];
    DWORD length = 0;
    if (!ReadChunkHeader(source, 106, 8, length) || !ReadEnciphered(source, body, 8))
        return false;
    const DWORD compressedSize = ISLoad32LE(body);
    const UINT blockRows = ISLoad16LE(body + 4);
    const UINT filters = ISLoad16LE(body + 6);
    if (blockRows == 0) {
        error = ISErrTLAData;
        return false;
    }
    if (!Available(source, compressedSize))
        return false;
    m_blockRows = blockRows < height - m_rowsRead ? blockRows : height - m_rowsRead;
    const uint64_t rowBytes = static_cast<uint64_t>(width) * bytesPerPixel;
    if (!Grow(m_compressed, compressedSize) || !Grow(m_rows, rowBytes * m_blockRows)) {
        error = ISErrNoMemory;
        return false;
    }
    if (!source->ReadExact(m_compressed.Data(), compressedSize)) {
        error = ISErrRead;
        return false;
    }
    if (m_hasKey)
        m_rowCipher.Decipher(m_compressed.Data(), compressedSize);
    // A block that does not inflate to its end keeps its rows unfiltered.
    if (Inflate(m_compressed.Data(), compressedSize, rowBytes))
        Unfilter(m_blockRows, filters);
    ISWipe(m_compressed.Data(), compressedSize);
    m_nextRow = 0;
    return true;
}

// The filters are undone in place, top to bottom and left to right, so each predictor
// sees the bytes already restored. The first row of a block has no row above, and
// the first pixel of a row no pixel to its left: the filters that need them skip them.
void ISTLADecoder::Unfilter(UINT rows, UINT flags)
{
    const size_t b = bytesPerPixel, rowBytes = static_cast<size_t>(width) * b;
    BYTE* data = m_rows.Data();
    if (flags & kISTLAPaeth)
        for (UINT r = 1; r < rows; ++r) {
            BYTE* row = data + r * rowBytes;
            const BYTE* above = row - rowBytes;
            for (size_t i = b; i < rowBytes; ++i)
                row[i] = static_cast<BYTE>(row[i] + Paeth(row[i - b], above[i], above[i - b]));
        }
    if (flags & kISTLAUp)
        for (UINT r = 1; r < rows; ++r) {
            BYTE* row = data + r * rowBytes;
            const BYTE* above = row - rowBytes;
            for (size_t i = 0; i < rowBytes; ++i)
                row[i] = static_cast<BYTE>(row[i] + above[i]);
        }
    if (flags & kISTLASub)
        for (UINT r = 0; r < rows; ++r) {
            BYTE* row = data + r * rowBytes;
            for (size_t i = b; i < rowBytes; ++i)
                row[i] = static_cast<BYTE>(row[i] + row[i - b]);
        }
}

// 16-bit pixels hold three 5-bit channels (bits 10-14, 5-9, 0-4) and a 1-bit alpha (15).
void ISTLADecoder::ConvertRow(const BYTE* row, BYTE* target) const
{
    const UINT in = bytesPerPixel, out = outputBytesPerPixel;
    if (in == out) {
        std::memcpy(target, row, static_cast<size_t>(width) * in);
        return;
    }
    for (UINT x = 0; x < width; ++x, row += in, target += out) {
        BYTE r, g, b, a;
        UINT v;
        if (in == 1) {
            const BYTE* p = palette + 4 * row[0];
            r = p[2], g = p[1], b = p[0], a = p[3];
            v = (a > 128 ? 0x8000u : 0) | (r / 8u) << 10 | (g / 8u) << 5 | b / 8u;
        } else if (in == 2) {
            v = ISLoad16LE(row);
            r = static_cast<BYTE>((v >> 7) & 0xF8);
            g = static_cast<BYTE>((v >> 2) & 0xF8);
            b = static_cast<BYTE>((v & 31) * 8);
            a = (v >> 15) ? 255 : 0;
        } else {
            r = row[0], g = row[1], b = row[2];
            a = in == 4 ? row[3] : 255;
            v = (in == 3 || a > 128 ? 0x8000u : 0) | (r / 8u) << 10 | (g / 8u) << 5 | b / 8u;
        }
        if (out == 2) {
            target[0] = static_cast<BYTE>(v);
            target[1] = static_cast<BYTE>(v >> 8);
        } else {
            target[0] = r, target[1] = g, target[2] = b;
            if (out == 4)
                target[3] = a;
        }
    }
}

bool ISTLADecoder::ReadRow(CISIO* source, BYTE* target)
{
    if (m_rowsRead >= height || !m_zlibStarted) {
        error = ISErrNoMoreRows;
        return false;
    }
    if (m_nextRow >= m_blockRows && !ReadBlock(source))
        return false;
    const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    ConvertRow(m_rows.Data() + m_nextRow * rowBytes, target);
    ++m_nextRow;
    ++m_rowsRead;
    return true;
}

bool ISTLAReadState::Open(const char* password, UINT outputBytesPerPixel, BYTE* outPalette, bool dimensionsOnly)
{
    CISThreadState* state = ISThreadStates().GetThreadState();
    if (state)
        state->fileDataTags.clear();
    if (outputBytesPerPixel > 4) {
        decoder.error = ISErrBadParam;
        return false;
    }
    if (!decoder.ReadHeader(m_source, password))
        return false;
    if (state)
        for (auto& tag : decoder.tags)
            state->fileDataTags.push_back(std::move(tag));
    decoder.tags.clear();
    if (outPalette && outputBytesPerPixel <= 1)
        std::memcpy(outPalette, decoder.palette, sizeof decoder.palette);
    if (dimensionsOnly)
        return true;
    return decoder.SetOutput(outputBytesPerPixel) && decoder.StartPixels(m_source);
}

} // namespace VevArevoz
