// CISGenericReadBase: reads an image from a data source without being told its format
// (img_ReadImage). It names the format from the first bytes, falling back on the
// extension of the source's name, works out the image's natural bit depth, asks that
// format's reader for the depth the caller wants (1, 8, 24 or 32 bits, or a packed
// DIB) and converts where the reader cannot deliver that depth. Nothing is quantised:
// a colour image asked for at 8 bits fails with its reader's error.
//
// While an object exists the calling thread's output-buffer hooks are off, so every
// buffer of a generic read, the one handed to the caller included, is plain global
// memory; they are back when the object is destroyed. Rows are top-down and packed.
#pragma once

#include "imaging/BaseTypes.h"
#include "imaging/base/ThreadState.h"
#include "imaging/readers/GenericFormats.h"

namespace VevArevoz {

class CISIO;

// The generic reader's own format codes (not the detector's).
enum ISGenericType : int {
    kISGenericJPEG = 0,
    kISGenericBMP = 1,
    kISGenericGIF = 2,
    kISGenericPCX = 3,
    kISGenericPNG = 4,
    kISGenericTIFF = 5,
    kISGenericTGA = 6,
    kISGenericWMF = 7,
    kISGenericEMF = 8,
    kISGenericPSD = 9,
    kISGenericWBMP = 10,
    kISGenericTLA = 11,
    kISGenericTLAVersion1 = 12, // never read
    kISGenericPCD = 13,
    kISGenericPBM = 14,
    kISGenericPGM = 15,
    kISGenericPPM = 16,
    kISGenericUnknown = 17,
};

// The generic code of an extension (from the last '.' on, the '.' included), compared
// without regard to case; 17 for any other text.
int ISFileTypeFromExtension(const char* extension);

// The thread's output-buffer hooks, taken out of the thread state while this lives.
class ISSavedOutBufCallbacks {
public:
    ISSavedOutBufCallbacks();
    ~ISSavedOutBufCallbacks() { Restore(); }
    ISSavedOutBufCallbacks(const ISSavedOutBufCallbacks&) = delete;
    ISSavedOutBufCallbacks& operator=(const ISSavedOutBufCallbacks&) = delete;
    void Restore();

private:
    ISOutBufCallbacks m_saved = {};
};

class CISGenericReadBase {
public:
    CISGenericReadBase();
    virtual ~CISGenericReadBase() = default; // the pixels are not freed: they are the caller's
    CISGenericReadBase(const CISGenericReadBase&) = delete;
    CISGenericReadBase& operator=(const CISGenericReadBase&) = delete;

    int error = 0;
    BYTE* pixels = nullptr;
    int bitsPerPixel = 0; // 1, 8, 24 or 32 after a read
    int height = 0;
    int width = 0;
    RGBQUAD palette[256] = {};
    BYTE jpegOrientation = 1; // read JPEG files with their EXIF orientation applied

    // The modes of img_ReadImage: the pixels, width and height go to the caller and
    // the result to `error`. 5 for a null source, 38 for an invalid one.
    BYTE* ReadImageRGB(CISIO* source, int* width, int* height);
    BYTE* ReadImageRGBA(CISIO* source, int* width, int* height);
    BYTE* ReadImage1Bit(CISIO* source, int* width, int* height);
    BYTE* ReadImageDIB(CISIO* source, int* width, int* height);

    // Reads at `depth` (0: the natural depth) into this object; returns the error.
    int Read(CISIO* source, int depth);
    // The format and its natural depth; the source is at its start afterwards. 5 for
    // an unknown format or one no reader here takes.
    int DetectFormat(CISIO* source, int& type, int& naturalDepth);
    // Frees the pixels held and forgets the image.
    void Clear();

private:
    BYTE* ReadInto(CISIO* source, int depth, int* width, int* height);
    // The depth paths, over the format DetectFormat found.
    int Read1Bit(CISIO* source);
    int ReadThresholded1Bit(CISIO* source);
    int Read8Bit(CISIO* source);
    int Read24Bit(CISIO* source);
    int Read32Bit(CISIO* source);
    ISGenericReadArgs Args(CISIO* source, int* width, int* height, int naturalDepth = 0);
    // Takes a reader's pixels, their size and depth; returns `result`.
    int Took(BYTE* read, int readWidth, int readHeight, int bits, int result);

    const ISGenericFormat* m_format = nullptr;
    ISSavedOutBufCallbacks m_callbacks;
};

} // namespace VevArevoz
