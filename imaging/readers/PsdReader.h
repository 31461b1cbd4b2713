// CISPSDReader: reads the merged image of version-1 PSD files from a data source, with
// 1-, 8- or 16-bit channels in bitmap, gray, indexed, RGB, CMYK and duotone modes
// (layers are not read): dimensions and print resolution, palette, and pixels as
// 8-bit indices, R, G, B, raw CMYK, 16-bit samples or a packed DIB. Rows are top-down
// and unpadded. Dimension and palette queries read from the source's current position,
// which must be the file's first byte; so do reads.
// Error-first operation object (see ImgOp.h); it raises the thread's nesting depth
// while it lives.
//
// ISImageResourceParser parses the "8BIM" image-resource records of a PSD file.
#pragma once

#include "imaging/BaseTypes.h"
#include "imaging/base/Resolution.h"
#include "imaging/io/ReaderLayout.h"

#include <string>
#include <vector>

namespace VevArevoz {

class CISIO;

constexpr DWORD kISPSDRawCMYK = 4; // read flag: CMYK samples as stored, not as R, G, B

// One image-resource record: its ID, the bytes from the signature to the data, a copy
// of the whole record (header and data, zeroed when the record goes) and its name (an
// even-length name keeps its pad byte as a last character).
struct ISImageResource {
    ISImageResource() = default;
    ~ISImageResource();
    ISImageResource(ISImageResource&&) = default;
    ISImageResource& operator=(ISImageResource&&) = default;

    WORD id = 0;
    UINT headerLength = 0;
    std::vector<BYTE> record;
    std::string name;
};

class ISImageResourceParser {
public:
    int error = 0;
    std::vector<WORD> filter; // IDs to keep; empty: every record
    std::vector<ISImageResource> records;

    // Parses an image-resource section; with `keepNone` no record is kept. False with
    // 5 for null data, 67 when no valid record was found.
    bool Parse(const BYTE* data, UINT length, bool keepNone);
    // The first record of `id`; null with 5 when there is none.
    const ISImageResource* Find(WORD id);
};

struct ISPSDHeader {
    WORD channels;
    DWORD height;
    DWORD width;
    WORD depth; // bits per channel
    WORD mode;  // 0 bitmap, 1 gray, 2 indexed, 3 RGB, 4 CMYK, 8 duotone
};

class CISPSDReader {
public:
    CISPSDReader();
    ~CISPSDReader();
    CISPSDReader(const CISPSDReader&) = delete;
    CISPSDReader& operator=(const CISPSDReader&) = delete;

    int error = 0;

    // Width, height, bits per channel and colour mode; with a resolution record also
    // the print resolution (unit 1 inches, 2 centimetres, 0 unknown). A resource
    // section without a valid record leaves 67 recorded and still succeeds.
    BOOL GetDims(CISIO* source, int* width, int* height, int* depth, int* mode, ISResolution* resolution);
    // The palette of bitmap, gray, indexed and duotone images of 1 or 8 bits.
    BOOL GetPalette(CISIO* source, UINT* colourCount, RGBQUAD* palette);
    // Depth 8 (indices, with the palette), 24 (R, G, B) or 32 (R, G, B, A, the alpha
    // from the first channel after the colour ones, 255 without one), from 8-bit
    // channels or the high bytes of 16-bit ones; CMYK as stored, 4 bytes a pixel, with
    // flag 4 at 24 or 32 bits), 48 or 64 (each
    // pixel's 16-bit samples of every channel, CMYK as R, G, B without flag 4; refused
    // with 47 when the pixel has fewer samples than the depth asks for); flag 2 a DIB.
    BYTE* Read(CISIO* source, int* width, int* height, UINT depth, RGBQUAD* palette, DWORD flags);

private:
    // The pixel data of the read's planes, from the compression word on. The sink gets
    // (channel, row, stored row bytes) of channels [0, channels) in file order.
    template <typename Sink>
    bool ReadPlanes(CISIO* source, const ISPSDHeader& header, UINT channels, Sink sink);

    bool ReadHeader(CISIO* source, ISPSDHeader& header);
    // The colour mode data as a palette; the source then stands after the section.
    bool ReadColourModeData(CISIO* source, WORD mode, RGBQUAD* palette);
    // Skips a section of 4 length bytes and its data.
    bool SkipSection(CISIO* source);
    // Header, colour mode data, resources and layers: the source at the image data.
    bool ReadToImageData(CISIO* source, ISPSDHeader& header, RGBQUAD* palette, int* width, int* height);

    BYTE* Read8(CISIO* source, int* width, int* height, RGBQUAD* palette);
    // R, G, B, or with `alpha` R, G, B, A.
    BYTE* ReadRGB(CISIO* source, int* width, int* height, DWORD flags, bool alpha);
    BYTE* Read16(CISIO* source, int* width, int* height, UINT depth, DWORD flags);
    BYTE* ReadDIB(CISIO* source, int* width, int* height, DWORD flags);

    // Plane readers into `target`: the bitmap plane as 0 and 1 bytes, channel 0 as
    // bytes (with `alpha`, channel 1 as every fourth byte of `alpha` from byte 3), the
    // first `planes` channels into pixels of `pixelBytes` (R, G, B and maybe A), and
    // every channel interleaved (bytes, or 16-bit samples in the machine's order).
    bool ReadBitmapPlane(CISIO* source, const ISPSDHeader& header, BYTE* target);
    bool ReadSinglePlane(CISIO* source, const ISPSDHeader& header, BYTE* target, BYTE* alpha = nullptr);
    bool ReadRGBPlanes(CISIO* source, const ISPSDHeader& header, BYTE* target, UINT planes, UINT pixelBytes);
    bool ReadAllPlanes8(CISIO* source, const ISPSDHeader& header, BYTE* target);
    bool ReadAllPlanes16(CISIO* source, const ISPSDHeader& header, BYTE* target);

    int m_compression = 0;
};

} // namespace VevArevoz
