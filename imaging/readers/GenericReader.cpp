// The generic reader: format detection, the natural depth of each format, and the
// reads at 1, 8, 24 and 32 bits and as a packed DIB through the format readers. The
// readers are reached through their img_ entries, whose result is the thread's last
// error right after the call.
//
// The library reads BMP, JPEG and PNG here, and Windows metafiles in the Windows build
// (they are played through GDI). Every other format the detector names is refused
// like an unknown one, with 5.
#include "imaging/readers/GenericReader.h"

#include "imaging/Array.h"
#include "imaging/DataSource.h"
#include "imaging/Errors.h"
#include "imaging/FileSource.h"
#include "imaging/ImgApi.h"
#include "imaging/ImgBuf.h"
#include "imaging/ImgOp.h"
#include "imaging/ImgUtil.h"
#include "imaging/LookupTables.h"
#include "imaging/OutBufAllocator.h"
#include "imaging/Platform.h"
#include "imaging/readers/FileType.h"
#include "imaging/readers/JpegReader.h"
#include "imaging/readers/ReaderLayout.h"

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

// The formats this library has a reader for.
bool Readable(int type)
{
    switch (type) {
    case kISGenericJPEG:
    case kISGenericBMP:
    case kISGenericPNG:
        return true;
#ifdef _WIN32
    case kISGenericWMF:
    case kISGenericEMF:
        return true;
#endif
    default:
        return false;
    }
}

DWORD JPEGOptions(BYTE orientation)
{
    return orientation ? kISJPGOrientation : 0;
}

#ifdef _WIN32
// Only a file source has a file to play.
CISIO_File* MetafileSource(CISIO* source)
{
    return source->kind == kISSourceFile ? dynamic_cast<CISIO_File*>(source) : nullptr;
}

// Plays a metafile at the thread's metafile size and background (flags as
// img_ReadMetafile's), opening it by the name the source was opened with.
BYTE* ReadMetafile(CISIO_File* file, int* width, int* height, DWORD flags)
{
    CISThreadState* state = ISThreadStates().GetThreadState();
    if (!state)
        return nullptr;
    const auto background = static_cast<COLORREF>(state->metafileBackground);
    if (*file->WideName())
        return img_ReadMetafileW(file->WideName(), width, height, state->metafileWidth, state->metafileHeight,
                                 background, flags);
    return img_ReadMetafile(file->Name(), width, height, state->metafileWidth, state->metafileHeight, background,
                            flags);
}
#endif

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
    if (pixels)
        ISGlobalFreeBlock(pixels);
    pixels = nullptr;
    bitsPerPixel = width = height = 0;
}

int CISGenericReadBase::Took(BYTE* read, int readWidth, int readHeight, int bits)
{
    pixels = read;
    if (read) {
        width = readWidth;
        height = readHeight;
        bitsPerPixel = bits;
    }
    return img_LastError();
}

int CISGenericReadBase::DetectFormat(CISIO* source, int& type, int& naturalDepth)
{
    type = kISGenericUnknown;
    naturalDepth = 24;
    if (!source->Seek(0, kISSeekStart))
        return ISErrRead;
    type = GenericType(img_GuessFileType(source));
    if (type < 0) {
        const char* name = source->Name();
        type = ISFileTypeFromExtension(name ? strrchr(name, '.') : nullptr);
    }
    if (!Readable(type))
        return ISErrBadParam;
    if (!source->Seek(0, kISSeekStart))
        return ISErrRead;
    int w = 0, h = 0, bits = 0;
    switch (type) {
    case kISGenericJPEG:
        if (img_GetJPGDims(source, &w, &h, &bits, nullptr, nullptr, nullptr, 0) && bits <= 8)
            naturalDepth = 8;
        break;
    case kISGenericBMP:
        if (img_GetBMPDims(source, &w, &h, &bits, nullptr, 0) && (bits <= 8 || bits == 32))
            naturalDepth = bits;
        break;
    case kISGenericPNG: {
        int colourType = 0, interlace = 0, red, green, blue, gray;
        if (!img_GetPNGDims(source, &w, &h, &bits, &colourType, &interlace, nullptr, &red, &green, &blue, &gray,
                            nullptr, 0))
            break;
        if (colourType == 3)
            naturalDepth = bits == 1 ? 1 : bits == 8 ? 8 : 4;
        else if (bits == 8 && colourType == 6)
            naturalDepth = 32;
        else if (bits == 1)
            naturalDepth = 1;
        break;
    }
    default: // metafiles
        break;
    }
    return source->Seek(0, kISSeekStart) ? ISErrNone : ISErrRead;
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
        return Read1Bit(source, type);
    if (depth >= 2 && depth <= 8)
        return Read8Bit(source, type);
    if (depth == 32)
        return Read32Bit(source, type);
    return Read24Bit(source, type);
}

int CISGenericReadBase::Read1Bit(CISIO* source, int type)
{
    Clear();
    std::memset(palette, 0, sizeof palette);
    int w = 0, h = 0, bits = 0;
    BYTE* read = nullptr;
    bool direct = false;
    if (type == kISGenericBMP) {
        direct = img_GetBMPDims(source, &w, &h, &bits, nullptr, 0) && source->Seek(0, kISSeekStart) && bits == 1;
        if (direct)
            read = img_ReadBMP(source, &w, &h, 1, palette, 0);
    } else if (type == kISGenericPNG) {
        int colourType = 0, interlace = 0, red, green, blue, gray;
        direct = img_GetPNGDims(source, &w, &h, &bits, &colourType, &interlace, nullptr, &red, &green, &blue, &gray,
                                nullptr, 0) &&
                 source->Seek(0, kISSeekStart) && bits == 1 && colourType == 3;
        if (direct)
            read = img_ReadPNG(source, &w, &h, 1, palette, 0);
    }
    if (!direct)
        return ReadThresholded1Bit(source, type);
    std::memset(palette + 2, 0, sizeof palette - 2 * sizeof(RGBQUAD));
    return Took(read, w, h, 1);
}

int CISGenericReadBase::ReadThresholded1Bit(CISIO* source, int type)
{
    // A read that stopped early still hands on its rows, in the layout asked for.
    const int result = Read24Bit(source, type);
    if (!pixels || width <= 0 || height <= 0)
        return result;
    const UINT w = static_cast<UINT>(width), h = static_cast<UINT>(height);
    const uint64_t stride = (w + 7ull) / 8;
    CISArray<BYTE> gray;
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
        bits.Free();
        return util.error ? util.error : threshold.error;
    }
    pixels = bits.Data();
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    bitsPerPixel = 1;
    return result;
}

int CISGenericReadBase::Read8Bit(CISIO* source, int type)
{
    Clear();
    int w = 0, h = 0;
    switch (type) {
    case kISGenericJPEG:
        std::memcpy(palette, g_isLookup.grayPalette, sizeof palette);
        return Took(img_ReadJPG(source, &w, &h, 8, JPEGOptions(jpegOrientation)), w, h, 8);
    case kISGenericBMP:
        return Took(img_ReadBMP(source, &w, &h, 8, palette, 0), w, h, 8);
    case kISGenericPNG:
        return Took(img_ReadPNG(source, &w, &h, 8, palette, 0), w, h, 8);
    default: // metafiles
        return ISErrUnsupported;
    }
}

int CISGenericReadBase::Read24Bit(CISIO* source, int type)
{
    Clear();
    int w = 0, h = 0;
    switch (type) {
    case kISGenericJPEG:
        return Took(img_ReadJPG(source, &w, &h, 24, JPEGOptions(jpegOrientation)), w, h, 24);
    case kISGenericBMP:
        return Took(img_ReadBMP(source, &w, &h, 24, palette, 0), w, h, 24);
    case kISGenericPNG:
        return Took(img_ReadPNG(source, &w, &h, 24, palette, 0), w, h, 24);
#ifdef _WIN32
    case kISGenericWMF:
    case kISGenericEMF:
        if (CISIO_File* file = MetafileSource(source))
            return Took(ReadMetafile(file, &w, &h, 1), w, h, 24);
        return ISErrBadParam;
#endif
    default:
        return ISErrUnsupported;
    }
}

int CISGenericReadBase::Read32Bit(CISIO* source, int type)
{
    Clear();
    int w = 0, h = 0;
    if (type == kISGenericBMP)
        return Took(img_ReadBMP(source, &w, &h, 32, palette, 0), w, h, 32);
    if (type == kISGenericPNG)
        return Took(img_ReadPNG(source, &w, &h, 32, palette, 0), w, h, 32);
    // A read that stopped early still hands on its rows, in the layout asked for.
    const int result = Read24Bit(source, type);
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
    const int readWidth = width, readHeight = height;
    Clear();
    pixels = rgba.Data();
    width = readWidth;
    height = readHeight;
    bitsPerPixel = 32;
    return result;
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
    int w = 0, h = 0;
    BYTE* dib = nullptr;
    switch (type) {
    case kISGenericJPEG:
        dib = img_ReadJPG(source, &w, &h, 24, kISJPGDIB | JPEGOptions(jpegOrientation));
        break;
    case kISGenericBMP:
        dib = img_ReadBMP(source, &w, &h, 24, nullptr, kISReadDIB);
        break;
    case kISGenericPNG:
        dib = img_ReadPNG(source, &w, &h, static_cast<UINT>(natural), nullptr, kISReadDIB);
        break;
    default: // metafiles
#ifdef _WIN32
        if (CISIO_File* file = MetafileSource(source)) {
            dib = ReadMetafile(file, &w, &h, 3);
            break;
        }
#endif
        error = ISErrBadParam;
        return nullptr;
    }
    error = img_LastError();
    if (dib && outWidth && outHeight) {
        const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
        *outWidth = header->biWidth;
        *outHeight = header->biHeight;
    }
    return dib;
}

} // namespace VevArevoz
