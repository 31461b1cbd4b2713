// CISJPGReader: reads JPEG (JFIF and EXIF) images through libjpeg: the header values,
// the pixels as 8-bit gray, 24-bit RGB, 32-bit CMYK or a packed DIB, and the comment
// and application markers the EXIF reader needs. It adds what libjpeg does not do: the
// choice and check of the output depth per colour space, gray-to-RGB and CMYK-to-RGB
// conversion, DCT scaling taken from the calling thread, progressive display passes,
// a bound on the scans of a file, and error codes for libjpeg's fatal errors.
// Error-first operation object (see ImgOp.h) that raises the thread's nesting depth
// while it lives.
#pragma once

#include "imaging/base/Array.h"
#include "imaging/base/FileDataTag.h"
#include "imaging/base/Resolution.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/ReaderLayout.h"
#include "imaging/readers/JpegSource.h"

namespace VevArevoz {

class CISIO;

// Read options (the flags of img_ReadJPG).
enum ISJPGOption : DWORD {
    kISJPGKeepCMYK = 1,         // CMYK and YCCK as 32-bit CMYK (their only depth-32 form)
    kISJPGDIB = 2,              // a packed DIB: 8-bit gray or 24-bit
    kISJPGKeepYCbCr = 4,        // YCbCr samples left unconverted, at 24 bits
    kISJPGPadRows = 8,          // rows padded to 4 bytes, RGB stored blue first
    kISJPGSeekBack = 16,        // the source ends right after the bytes the image used
    kISJPGProgressive = 32,     // display passes through the thread's JPEG pass callback
    kISJPGOrientation = 64,     // apply the EXIF orientation
};

// The colour code of an image and the output code of its rows, in one numbering.
enum ISJPGColour : int {
    kISJPGGray = 1,
    kISJPGRGB = 2,
    kISJPGCMYK = 3,
    kISJPGYCCK = 4,
    kISJPGYCbCr = 5,
};

// A file with more scans than this is refused (error 9): every scan costs a pass over
// the whole image, so a small file of many scans would take hours.
constexpr int kISMaxJPEGScans = 1000;

// The state of one decompression.
struct ISJPGContext {
    jpeg_decompress_struct decompress;
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress; // watches the scan count
    CISIO* source = nullptr;
    int colourCode = 0;
    int outputCode = 0;
    UINT depth = 0;
    bool progressiveDisplay = false;
    CISScratchBytes scratch; // output width x components x 2 bytes
};

// The comment and application markers of a file, in file order.
struct ISJPGMarkerSet {
    // identifier 254, the text with a NUL after it
    ISPtrVector<CFileDataTag> comments;
    // identifier 225 to 238 (APP1 to APP14); the marker bytes FF xx, the two length
    // bytes, then the data
    ISPtrVector<CFileDataTag> markers;
};

class CISJPGReader {
public:
    CISJPGReader();
    ~CISJPGReader();
    CISJPGReader(const CISJPGReader&) = delete;
    CISJPGReader& operator=(const CISJPGReader&) = delete;

    int error = 0;

    // The stored size, the bits per pixel of libjpeg's default output, the JFIF density
    // (unit 0 none, 1 per inch, 2 per centimetre), libjpeg's colour space and flags 1
    // for a progressive file plus 2 for arithmetic coding. Width and height are
    // required; the other outputs may be null.
    BOOL GetDims(CISIO* source, int* width, int* height, int* bitsPerPixel, int* colourSpace, int* fileFlags,
                 ISResolution* resolution);
    // Depth 8, 24 or 32 with the options above; the size after DCT scaling.
    BYTE* Read(CISIO* source, int* width, int* height, UINT depth, DWORD flags);
    BOOL ReadMarkers(CISIO* source, ISJPGMarkerSet& markers);

    // Set-up for Read: libjpeg started on the source with the thread's scaling, the
    // colour and output codes chosen. Null with the error set.
    ISJPGContext* OpenDecompress(CISIO* source, UINT depth, DWORD flags);
    // Finishes and frees the decompression; its error counts only when none came before.
    void CloseDecompress(ISJPGContext*& context);
    // The next output row, converted to the output code.
    BOOL ReadScanline(ISJPGContext* context, BYTE* row);

private:
    // Error handler, source and scan watch on a fresh decompression object.
    void CreateDecompress(ISJPGContext& context, CISIO* source, bool seekBack);
    // Decodes every row of the output into `pixels`, pass by pass in progressive display.
    void DecodeRows(ISJPGContext& context, BYTE* pixels, uint64_t stride, DWORD flags);
};

// CMYK pixels as libjpeg delivers them (inverted: 255 is no ink) as R, G, B:
// red = c x k / 255 and so on, truncated.
void ISCMYKToRGBRow(const BYTE* cmyk, BYTE* rgb, UINT count);
void ISGrayToRGBRow(const BYTE* gray, BYTE* rgb, UINT count);

// ---- EXIF orientation (JpegOrientation.cpp) ----
enum ISQuarterTurn : int {
    kISTurnNone = 0,
    kISTurnClockwise = 1,
    kISTurnCounterClockwise = 2,
};
// What shows an image of an EXIF orientation upright, in this order: a quarter turn,
// then upside down, then mirrored left to right. Values other than 2 to 8 need nothing.
struct ISOrientationSteps {
    ISQuarterTurn turn;
    bool upsideDown;
    bool mirror;
};
ISOrientationSteps ISOrientationToTransforms(int orientation);
// The orientation tag of the first image directory of the file's EXIF segment, -1
// when there is none; the source is read from its start and left moved.
int ISJPEGReadEXIFOrientation(CISIO* source);
// Applies the orientation's steps to packed rows in place; a quarter turn exchanges
// width and height. Failures (no memory for the turn) leave the pixels as they are.
void ISApplyOrientation(BYTE* pixels, UINT& width, UINT& height, UINT bytesPerPixel, int orientation);

} // namespace VevArevoz
