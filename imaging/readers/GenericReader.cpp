// The generic reader: format detection, the natural depth of each format, and the
// reads at 1, 8, 24 and 32 bits and as a packed DIB through the format table
// (GenericFormats.cpp), with the conversions between depths that a format's reader
// does not make itself.
#include "imaging/readers/GenericReader.h"

#include "imaging/Errors.h"
#include "imaging/ImgApi.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/Platform.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"
#include "imaging/io/OutBufAllocator.h"
#include "imaging/io/ReaderLayout.h"
#include "imaging/convert/ImgUtil.h"
#include "imaging/convert/ThresholdRules.h"
#include "imaging/readers/FileType.h"
#include "imaging/readers/GenericFormats.h"

#include <cstring>
#include <strings.h>

namespace VevArevoz {

namespace {

// The generic code of a detector code; -1 for the codes that fall back on the name.
int GenericType(int sniffed)
{
    switch (sniffed) {
    case kISTypeBMP:
        return kISGenericBMP;
    case kISTypeGIF:
        return kISGenericGIF;
    case kISTypeJPEG:
        return kISGenericJPEG;
    case kISTypePNG:
        return kISGenericPNG;
    case kISTypePCX:
        return kISGenericPCX;
    case kISTypeTIFF:
        return kISGenericTIFF;
    case kISTypeWMF:
        return kISGenericWMF;
    case kISTypeEMF:
        return kISGenericEMF;
    case kISTypePSD:
        return kISGenericPSD;
    case kISTypeTLAVersion1:
        return kISGenericTLAVersion1;
    case kISTypeTLA:
        return kISGenericTLA;
    case kISTypeWBMP:
        return kISGenericWBMP;
    case kISTypeTGA:
        return kISGenericTGA;
    case kISTypePCD:
        return kISGenericPCD;
    case kISTypePBM:
        return kISGenericPBM;
    case kISTypePGM:
        return kISGenericPGM;
    case kISTypePPM:
        return kISGenericPPM;
    default:
        return -1;
    }
}

} // namespace

int ISFileTypeFromExtension(const char* extension)
{
    static const struct {
        const char* extension;
        int type;
    } table[] = {{".bmp", kISGenericBMP},  {".wbmp", kISGenericWBMP}, {".wbm", kISGenericWBMP},
                 {".pcd", kISGenericPCD},  {".gif", kISGenericGIF},   {".tga", kISGenericTGA},
                 {".jpeg", kISGenericJPEG}, {".jpg", kISGenericJPEG}, {".tif", kISGenericTIFF},
                 {".tiff", kISGenericTIFF}, {".pcx", kISGenericPCX},  {".psd", kISGenericPSD},
                 {".tla", kISGenericTLA},  {".png", kISGenericPNG},   {".wmf", kISGenericWMF},
                 {".emf", kISGenericEMF},  {".pbm", kISGenericPBM},   {".pgm", kISGenericPGM},
                 {".ppm", kISGenericPPM}};
    if (extension && *extension == '.')
        for (const auto& entry : table)
            if (strcasecmp(extension, entry.extension) == 0)
                return entry.type;
    return kISGenericUnknown;
}

ISSavedOutBufCallbacks::ISSavedOutBufCallbacks()
{
    if (CISThreadState* state = ISThreadStates().GetThreadState()) {
        m_saved = state->outBufCallbacks;
        state->outBufCallbacks = {};
    }
}

void ISSavedOutBufCallbacks::Restore()
{
    if (CISThreadState* state = ISThreadStates().GetThreadState())
        state->outBufCallbacks = m_saved;
}

CISGenericReadBase::CISGenericReadBase() = default;

void CISGenericReadBase::Clear()
{
    // Pixels still held here are an intermediate of a conversion, or an image nobody
    // took: zeroed before they are released.
    const uint64_t rows = pixels && width > 0 && height > 0 ? static_cast<uint64_t>(height) : 0;
    ISWipeAndFreeBlock(pixels, rows * ((static_cast<uint64_t>(width) * bitsPerPixel + 7) / 8));
    pixels = nullptr;
    bitsPerPixel = width = height = 0;
}

int CISGenericReadBase::Took(BYTE* read, int readWidth, int readHeight, int bits, int result)
{
    pixels = read;
    if (read) {
        width = readWidth;
        height = readHeight;
        bitsPerPixel = bits;
    }
    return result;
}

int CISGenericReadBase::DetectFormat(CISIO* source, int& type, int& naturalDepth)
{
    type = kISGenericUnknown;
    naturalDepth = 24;
    m_format = nullptr;
    if (!source->Seek(0, kISSeekStart))
        return ISErrRead;
    type = GenericType(img_GuessFileType(source));
    if (type < 0) {
        const char* name = source->Name();
        type = ISFileTypeFromExtension(name ? strrchr(name, '.') : nullptr);
    }
    // Unknown formats, the first TLA version and formats without a reader here.
    m_format = ISFindGenericFormat(type);
    if (!m_format)
        return ISErrBadParam;
    if (!source->Seek(0, kISSeekStart))
        return ISErrRead;
    if (m_format->naturalDepth)
        if (int result = m_format->naturalDepth(source, naturalDepth))
            return result;
    return source->Seek(0, kISSeekStart) ? ISErrNone : ISErrRead;
}

ISGenericReadArgs CISGenericReadBase::Args(CISIO* source, int* readWidth, int* readHeight, int naturalDepth)
{
    return {source, readWidth, readHeight, palette, jpegOrientation != 0, naturalDepth};
}

int CISGenericReadBase::Read(CISIO* source, int depth)
{
    Clear();
    if (!source)
        return ISErrBadParam;
    int type = 0, natural = 0;
    if (int result = DetectFormat(source, type, natural))
        return result;
    if (depth == 0)
        depth = natural;
    if (depth == 1)
        return Read1Bit(source);
    if (depth >= 2 && depth <= 8)
        return Read8Bit(source);
    if (depth == 32)
        return Read32Bit(source);
    return Read24Bit(source);
}

int CISGenericReadBase::Read1Bit(CISIO* source)
{
    Clear();
    std::memset(palette, 0, sizeof palette);
    if (!m_format->isOneBit || !m_format->read1 || !m_format->isOneBit(source))
        return ReadThresholded1Bit(source);
    int w = 0, h = 0, result = 0;
    BYTE* read = m_format->read1(Args(source, &w, &h), result);
    std::memset(palette + 2, 0, sizeof palette - 2 * sizeof(RGBQUAD));
    return Took(read, w, h, 1, result);
}

int CISGenericReadBase::ReadThresholded1Bit(CISIO* source)
{
    // A read that stopped early still hands on its rows, in the layout asked for.
    const int result = Read24Bit(source);
    if (!pixels || width <= 0 || height <= 0)
        return result;
    const UINT w = static_cast<UINT>(width), h = static_cast<UINT>(height);
    const uint64_t stride = (w + 7ull) / 8;
    CISScratchBytes gray;
    CISOutBufAllocator bits;
    if (static_cast<uint64_t>(w) * h > kISMaxOutputBytes || !gray.Resize(w * h) || !bits.Alloc(stride * h)) {
        Clear();
        return ISErrNoMemory;
    }
    CISImgUtilT<unsigned char> util;
    CISImgOp threshold;
    const bool done = util.RGBToGray(pixels, w, h, 3, 3 * w, w, 0, gray.Data()) &&
                      threshold.ISThresholdTo1Bit(gray.Data(), bits.Data(), w, h, w, static_cast<UINT>(stride),
                                                  kISThresholdOtsu, 0, 0, 0, nullptr);
    // The 24-bit pixels are not needed once the 1-bit rows exist.
    Clear();
    if (!done) {
        ISWipe(bits.Data(), stride * h);
        bits.Free();
        return util.error ? util.error : threshold.error;
    }
    return Took(bits.Data(), static_cast<int>(w), static_cast<int>(h), 1, result);
}

int CISGenericReadBase::Read8Bit(CISIO* source)
{
    Clear();
    if (!m_format->read8)
        return ISErrUnsupported;
    int w = 0, h = 0, result = 0;
    BYTE* read = m_format->read8(Args(source, &w, &h), result);
    return Took(read, w, h, 8, result);
}

int CISGenericReadBase::Read24Bit(CISIO* source)
{
    Clear();
    int w = 0, h = 0, result = 0;
    if (m_format->read24) {
        BYTE* read = m_format->read24(Args(source, &w, &h), result);
        return Took(read, w, h, 24, result);
    }
    if (!m_format->read8)
        return ISErrUnsupported;
    // Indices through their palette.
    BYTE* indices = m_format->read8(Args(source, &w, &h), result);
    if (!indices)
        return result;
    const uint64_t bytes = 3ull * static_cast<UINT>(w) * static_cast<UINT>(h);
    CISOutBufAllocator rgb;
    CISImgOp expand;
    if (w <= 0 || h <= 0 || bytes > kISMaxOutputBytes || !rgb.Alloc(bytes)) {
        ISWipeAndFreeBlock(indices, bytes / 3);
        return ISErrNoMemory;
    }
    expand.ISPaletteToRGB(indices, rgb.Data(), static_cast<UINT>(w), static_cast<UINT>(h), static_cast<UINT>(w),
                          3 * static_cast<UINT>(w), 256, palette, 0);
    ISWipeAndFreeBlock(indices, bytes / 3);
    return Took(rgb.Data(), w, h, 24, result);
}

int CISGenericReadBase::Read32Bit(CISIO* source)
{
    Clear();
    int w = 0, h = 0, result = 0;
    if (m_format->read32) {
        BYTE* read = m_format->read32(Args(source, &w, &h), result);
        return Took(read, w, h, 32, result);
    }
    // A read that stopped early still hands on its rows, in the layout asked for.
    result = Read24Bit(source);
    if (!pixels)
        return result;
    const uint64_t count = static_cast<uint64_t>(width) * height;
    CISOutBufAllocator rgba;
    if (4 * count > kISMaxOutputBytes || !rgba.Alloc(4 * count)) {
        Clear();
        return ISErrNoMemory;
    }
    CISImgOp expand;
    expand.ISRGBToRGBA(pixels, static_cast<UINT>(width), static_cast<UINT>(height), 3 * static_cast<UINT>(width),
                       4 * static_cast<UINT>(width), 255, rgba.Data());
    w = width;
    h = height;
    Clear();
    return Took(rgba.Data(), w, h, 32, result);
}

BYTE* CISGenericReadBase::ReadInto(CISIO* source, int depth, int* outWidth, int* outHeight)
{
    if (!source || !outWidth || !outHeight) {
        error = ISErrBadParam;
        return nullptr;
    }
    if (!source->IsValid()) {
        error = ISErrSourceInvalid;
        return nullptr;
    }
    CISGenericReadBase reader;
    reader.jpegOrientation = jpegOrientation;
    error = reader.Read(source, depth);
    *outWidth = reader.width;
    *outHeight = reader.height;
    return reader.pixels;
}

BYTE* CISGenericReadBase::ReadImageRGB(CISIO* source, int* outWidth, int* outHeight)
{
    return ReadInto(source, 24, outWidth, outHeight);
}

BYTE* CISGenericReadBase::ReadImageRGBA(CISIO* source, int* outWidth, int* outHeight)
{
    return ReadInto(source, 32, outWidth, outHeight);
}

BYTE* CISGenericReadBase::ReadImage1Bit(CISIO* source, int* outWidth, int* outHeight)
{
    return ReadInto(source, 1, outWidth, outHeight);
}

BYTE* CISGenericReadBase::ReadImageDIB(CISIO* source, int* outWidth, int* outHeight)
{
    if (!source) {
        error = ISErrBadParam;
        return nullptr;
    }
    if (!source->IsValid()) {
        error = ISErrSourceInvalid;
        return nullptr;
    }
    int type = 0, natural = 0;
    error = DetectFormat(source, type, natural);
    if (error)
        return nullptr;
    if (!m_format->readDIB) {
        error = ISErrBadParam;
        return nullptr;
    }
    int w = 0, h = 0;
    BYTE* dib = m_format->readDIB(Args(source, &w, &h, natural), error);
    if (dib && outWidth && outHeight) {
        BITMAPINFOHEADER header;
        std::memcpy(&header, dib, sizeof header);
        *outWidth = header.biWidth;
        *outHeight = header.biHeight;
    }
    return dib;
}

} // namespace VevArevoz
