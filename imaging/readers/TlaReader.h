// The TLA reader: the library's own chunked raster format. A file is a 4-byte magic
// ("TLAU" plain, "TLA" 01 enciphered) and chunks of a 7-byte header (a byte not read,
// a 16-bit ID, a 32-bit body length; little-endian) and a body: version (100), size
// and depth (101), palette (104), text tags (102), start of pixels (103), then row
// blocks (106) whose zlib-compressed rows follow the block header directly. Rows are
// stored after per-block prediction filters (Paeth 4, up 2, sub 1). In an enciphered
// file every chunk header and body is enciphered on its own with a fresh Sapphire II
// cipher keyed by the password's hash, and the compressed rows with one cipher whose
// keystream runs on from block to block. A wrong password is not detected as such:
// the chunk checks fail.
//
// ISTLADecoder is an error-first object (codes in `error`: 1 no memory, 3 a read or
// skip failed, 5 an output the file cannot give, 24 a row after the last, 48 a block
// of no rows, 51 zlib cannot start, 52 not a TLA file this reader takes). Every size
// from the file is checked against the bytes present or the output cap before it is
// used. The key, the cipher states, zlib's state and every pixel buffer are zeroed
// when the decoder is destroyed; the password itself is never copied.
#pragma once

#include "imaging/BaseTypes.h"
#include "imaging/base/FileDataTag.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/ReaderLayout.h"
#include "imaging/readers/GenericFormats.h"
#include "imaging/readers/TlaCipher.h"

#include <zlib.h>

namespace VevArevoz {

class CISIO;

constexpr int ISErrTLAData = 48; // a row block of no rows
constexpr int ISErrTLAZlib = 51; // the zlib stream cannot be started
constexpr int ISErrBadTLA = 52;  // bad or enciphered TLA (a wrong password shows as this)

// Filter flags of a row block.
constexpr UINT kISTLASub = 1;
constexpr UINT kISTLAUp = 2;
constexpr UINT kISTLAPaeth = 4;

class ISTLADecoder {
public:
    ISTLADecoder() = default;
    ~ISTLADecoder();
    ISTLADecoder(const ISTLADecoder&) = delete;
    ISTLADecoder& operator=(const ISTLADecoder&) = delete;

    int error = 0;
    UINT width = 0;
    UINT height = 0;
    UINT bytesPerPixel = 0; // of the file, 1 to 4
    UINT colourCount = 0;   // as stored
    BYTE palette[256 * 4] = {}; // blue, green, red, alpha, zeros past the stored entries
    UINT outputBytesPerPixel = 0;
    ISPtrVector<CFileDataTag> tags;

    // The magic, the key and chunks 100, 101, 104 and 102 (the tags into `tags`). The
    // password counts only for an enciphered file; null or empty: no key.
    bool ReadHeader(CISIO* source, const char* password);
    // The output depth (1 to 4 bytes a pixel; 1 only from a 1-byte file): 5 otherwise.
    bool SetOutput(UINT bytes);
    // Chunk 103 and the zlib stream.
    bool StartPixels(CISIO* source);
    // The next row, converted to the output depth (width x output bytes).
    bool ReadRow(CISIO* source, BYTE* target);

private:
    // Reads `count` bytes and deciphers them with a cipher set up afresh from the key.
    bool ReadEnciphered(CISIO* source, BYTE* buffer, DWORD count);
    // A chunk header; `id` must match, and `length` too unless it is ~0u. The body
    // length goes to `bodyLength`.
    bool ReadChunkHeader(CISIO* source, UINT id, DWORD length, DWORD& bodyLength);
    // The header of a tag chunk, not tested.
    bool ReadAnyChunkHeader(CISIO* source, UINT& id, DWORD& bodyLength);
    // False with 3 when fewer than `count` bytes are left in the source.
    bool Available(CISIO* source, uint64_t count);
    bool Skip(CISIO* source, DWORD count);
    bool ReadTags(CISIO* source);
    bool ReadBlock(CISIO* source);
    // Inflates the block into the rows kept; true when the stream reached its end.
    bool Inflate(BYTE* data, DWORD size, uint64_t rowBytes);
    void Unfilter(UINT rows, UINT flags);
    void ConvertRow(const BYTE* row, BYTE* target) const;

    bool m_hasKey = false;
    BYTE m_key[kISSapphireKeyBytes] = {};
    ISSapphire m_rowCipher;
    z_stream m_zlib = {};
    bool m_zlibStarted = false;
    CISScratchBytes m_compressed;
    CISScratchBytes m_rows; // the kept rows of the current block
    UINT m_blockRows = 0;   // rows of the current block kept in m_rows
    UINT m_nextRow = 0;     // the next of them to hand out
    UINT m_rowsRead = 0;    // rows handed out of the image
};

// An open read of a TLA file: the decoder over its source, from open to close.
class ISTLAReadState {
public:
    explicit ISTLAReadState(CISIO* source) : m_source(source) {}

    // Clears the thread's file-data tags, reads the header, reports the size, moves the
    // text tags into the thread's list and, for 1-byte output, copies the palette
    // (256 entries as stored) into `palette` when one is given. Unless only the
    // dimensions are wanted, sets the output depth and starts the pixel data.
    bool Open(const char* password, UINT outputBytesPerPixel, BYTE* palette, bool dimensionsOnly);
    bool ReadRow(BYTE* target) { return decoder.ReadRow(m_source, target); }

    ISTLADecoder decoder;

private:
    CISIO* m_source;
};

// The generic reader's TLA calls (TlaApi.cpp): the natural depth is 8 for 1-byte
// files, 32 for 2- and 4-byte ones, else 24; 8, 24 and 32 bits read with no password
// at 1, 3 and 4 bytes a pixel; the DIB at the file's own depth.
int ISTLANaturalDepth(CISIO* source, int& depth);
BYTE* ISTLAGenericRead8(const ISGenericReadArgs& args, int& error);
BYTE* ISTLAGenericRead24(const ISGenericReadArgs& args, int& error);
BYTE* ISTLAGenericRead32(const ISGenericReadArgs& args, int& error);
BYTE* ISTLAGenericReadDIB(const ISGenericReadArgs& args, int& error);

} // namespace VevArevoz
