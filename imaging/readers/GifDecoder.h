// ISGIFDecoder: reads GIF 87a and 89a files from a data source. It parses the header,
// the screen descriptor with its global colour table, the extensions (graphic control,
// the looping application block; every other one is skipped) and the image
// descriptors, and decodes an image's variable-length LZW codes (at most 12 bits) into
// one byte per pixel, in sequential or interlaced row order. Its cores are the
// dimension query and the read of the file's first image; the animation parse
// (GifAnimation.h) drives the same object over every image of the file.
//
// Everything read comes from outside: sub-block lengths bound every copy, codes index
// fixed 4096-entry tables, a prefix chain that loops or overruns the output stack ends
// the image, and colour tables are read into 256-entry planes. A truncated code stream
// leaves the remaining pixels at index 0 and counts as read.
//
// Error-first operation object (see ImgOp.h): the code stays in `error` (3 read
// failure, 8 bad version (animation), 12 bad GIF, 14 cancelled, 1 no memory). It
// raises the thread's nesting depth while it lives, so row progress is reported when
// an img_ call is the outermost operation. Its tables and bit window are zeroed when
// it is destroyed.
#pragma once

#include "imaging/BaseTypes.h"
#include "imaging/readers/GenericFormats.h"

namespace VevArevoz {

class CISIO;

constexpr DWORD kISGIFDIB = 2;     // read flag: a bottom-up packed DIB with its colour table
constexpr DWORD kISGIFPadRows = 8; // read flag: rows padded to a multiple of 4 bytes

// Block introducers.
constexpr int kISGIFExtension = 0x21;
constexpr int kISGIFImage = 0x2C;
constexpr int kISGIFTrailer = 0x3B;

// One image descriptor.
struct ISGIFImageDesc {
    UINT left;
    UINT top;
    UINT width;
    UINT height;
    bool localTable;
    bool interlaced;
    UINT localCount; // entries of the local table when present
};

// A colour table as three planes.
struct ISGIFColourTable {
    BYTE red[256];
    BYTE green[256];
    BYTE blue[256];
    UINT count; // 0 when the file has no such table
};

class ISGIFDecoder {
public:
    ISGIFDecoder();
    ~ISGIFDecoder();
    ISGIFDecoder(const ISGIFDecoder&) = delete;
    ISGIFDecoder& operator=(const ISGIFDecoder&) = delete;

    int error = 0;
    UINT screenWidth = 0;
    UINT screenHeight = 0;
    BYTE screenPacked = 0;
    ISGIFColourTable global = {};
    BYTE background = 0;
    BYTE aspect = 0;

    // The graphic control settings waiting for the next image.
    int transparentIndex = 0;
    bool transparency = false;
    UINT delay = 0;
    BYTE userInput = 0;
    BYTE disposal = 0;
    UINT loopCount = 0; // from the looping application block; 0 repeats for ever

    // The dimension query: the first image's size (screen size with `screenSize`), the
    // bits per pixel of the screen's table, its background index, the transparent
    // index of a control block before the first image (-1 none), the palette of the
    // table in use (zeros without one; may be null) and the interlaced flag.
    BOOL GetDims(CISIO* source, bool screenSize, int* width, int* height, int* bitsPerPixel, int* backgroundIndex,
                 int* transparent, RGBQUAD* palette, int* interlaced);
    // The first image as one index byte per pixel, top-down (flags: kISGIFDIB,
    // kISGIFPadRows); the palette goes to `palette`, or into the DIB. A decode that
    // stops after the block exists returns the block with the error recorded.
    BYTE* ReadImage(CISIO* source, int* width, int* height, int* transparent, RGBQUAD* palette, DWORD flags);

    // ---- Steps shared with the animation parse ----
    // The header and screen descriptor with the global table. `badVersion` is the code
    // of a version other than 87a and 89a, `unreadable` that of a short header;
    // `checkSize` refuses a zero screen size with 12.
    bool ReadHeader(CISIO* source, int badVersion, int unreadable, bool checkSize);
    // The next block introducer (0x2C, or 0x3B when `stopAtTrailer`), handling the
    // extensions on the way and skipping stray bytes; -1 with 3 at the source's end.
    int NextBlock(CISIO* source, bool stopAtTrailer);
    // The image descriptor after its introducer, and its local table when present
    // (read into `local`).
    bool ReadImageDesc(CISIO* source, ISGIFImageDesc& desc, ISGIFColourTable& local);
    // Decodes the image's LZW data into `height` zero-filled rows of `stride` bytes (row
    // r at line height - 1 - r with `bottomUp`). `tableCount` is the entry count of the table in
    // use: a larger index records 12 and decoding goes on (0: nothing to check). The
    // data sub-blocks are consumed to their terminator. False on cancel or a missing
    // code size byte.
    bool Decode(CISIO* source, BYTE* pixels, UINT width, UINT height, uint64_t stride, bool interlaced,
                bool bottomUp, UINT tableCount);
    // Clears the control settings after an image has taken them.
    void ClearPending();

private:
    void ReadExtension(CISIO* source);
    // Skips data sub-blocks up to and including the zero-length terminator.
    void SkipSubBlocks(CISIO* source);
    bool ReadTable(CISIO* source, UINT count, ISGIFColourTable& table);

    // ---- LZW (GifLzw.cpp) ----
    bool StartLZW(CISIO* source);
    int GetCode(CISIO* source);
    int NextPixel(CISIO* source);
    bool Push(BYTE value);

    int m_codeSize = 0;
    int m_minCodeSize = 0;
    int m_clearCode = 0;
    int m_endCode = 0;
    int m_nextFree = 0;
    int m_codeLimit = 0;
    BYTE m_firstChar = 0;
    int m_previous = 0;
    bool m_freshStart = true;
    bool m_endOfData = false;
    bool m_firstAfterClear = false;
    // The bit window: the last two bytes of the previous sub-block, then the current
    // one, and two spare bytes; bits are taken least significant first.
    BYTE m_window[2 + 255 + 2] = {};
    UINT m_bitPos = 0;
    UINT m_bitCount = 0;
    WORD* m_prefix = nullptr; // 4096 entries
    BYTE* m_suffix = nullptr; // 4096 entries
    BYTE* m_stack = nullptr;  // 4097 entries
    UINT m_stackCount = 0;
};

// The output palette of a colour table, all 256 entries: blue, green, red (zeros past
// the table's entries), and alpha 0 for the transparent entry (-1: none), 255 for
// every other.
void ISGIFOutputPalette(const ISGIFColourTable& table, int transparent, RGBQUAD* palette);

// The generic reader's GIF calls (GifApi.cpp): the natural depth is 8; 8 bits are the
// indices with the palette; 32 bits take alpha 0 for the transparent index; the DIB is
// the 8-bit DIB of img_ReadGIF.
int ISGIFNaturalDepth(CISIO* source, int& depth);
BYTE* ISGIFGenericRead8(const ISGenericReadArgs& args, int& error);
BYTE* ISGIFGenericRead32(const ISGenericReadArgs& args, int& error);
BYTE* ISGIFGenericReadDIB(const ISGenericReadArgs& args, int& error);

} // namespace VevArevoz
