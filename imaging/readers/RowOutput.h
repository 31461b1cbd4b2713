// What the PCX, TGA, WBMP, PNM and PSD readers share: a buffered byte reader over a
// data source (their decoders take one byte at a time), and the output block they
// fill row by row, top-down or as a packed DIB whose header and colour table come
// first and whose rows run bottom-up.
#pragma once

#include "imaging/BaseTypes.h"
#include "imaging/io/OutBufAllocator.h"
#include "imaging/io/ReaderLayout.h"

namespace VevArevoz {

class CISIO;

// Reads a source through a small buffer from its current position on. The bytes held
// are zeroed when the reader goes (they may be a decrypted file's).
class CISByteReader {
public:
    explicit CISByteReader(CISIO* source) : m_source(source) {}
    ~CISByteReader();
    CISByteReader(const CISByteReader&) = delete;
    CISByteReader& operator=(const CISByteReader&) = delete;

    // The next byte, or -1 at the end of the source.
    int Next()
    {
        if (m_pos == m_end && !Fill())
            return -1;
        return m_buffer[m_pos++];
    }
    // Copies up to `count` bytes; the number copied.
    DWORD Read(BYTE* target, DWORD count);
    bool ReadExact(BYTE* target, DWORD count) { return Read(target, count) == count; }
    // Moves the source to `offset` from its start and drops what the buffer held.
    bool SeekTo(DWORD offset);

private:
    bool Fill();

    CISIO* m_source;
    BYTE m_buffer[4096];
    DWORD m_pos = 0;
    DWORD m_end = 0;
};

// A reader's output block: `layout.height` rows of `layout.stride` bytes after
// `headerBytes` bytes of DIB header and colour table.
class CISRowOutput {
public:
    // Takes the block (error 1 when it cannot be had). With `bottomUp` row i of the
    // image is stored as the block's last row minus i (the DIB order).
    bool Alloc(const ISRowLayout& layout, UINT headerBytes, bool bottomUp, int& error);
    // Writes the 40-byte header of an uncompressed DIB of `bits` per pixel and its
    // `colours` table entries at the block's start.
    void PutDIBHeader(UINT bits, UINT colours, const RGBQUAD* palette);
    BYTE* Row(UINT i) const
    {
        const UINT row = m_bottomUp ? m_layout.height - 1 - i : i;
        return m_block.Data() + m_headerBytes + row * m_layout.stride;
    }
    // Frees the block (nothing has been written to it yet).
    void Discard() { m_block.Free(); }
    // The block, which belongs to the caller from here on.
    BYTE* Data() const { return m_block.Data(); }

private:
    CISOutBufAllocator m_block;
    ISRowLayout m_layout = {};
    UINT m_headerBytes = 0;
    bool m_bottomUp = false;
};

} // namespace VevArevoz
