// CISImageEx: recognising image formats and loading pictures from files, memory
// blocks and resources.
#include "viewers/ISImageEx.h"

#include "framework/base/Module.h"
#include "imaging/Errors.h"
#include "imaging/ImgApi.h"
#include "imaging/base/Resolution.h"
#include "imaging/readers/FileType.h"

#include <cstdint>
#include <cwchar>
#include <string>

using VevArevoz::ISErrBadDepthRequest;
using VevArevoz::ISErrBadParam;
using VevArevoz::ISErrNoMemory;
using VevArevoz::ISErrOpen;

using VevArevoz::CISIO;
using VevArevoz::ISResolution;

namespace {

// Closes a data source when it goes out of scope.
struct SourceCloser {
    CISIO* source;
    ~SourceCloser()
    {
        if (source)
            img_CloseSource(source);
    }
};

int TypeFromSniffer(int code)
{
    switch (code) {
    case VevArevoz::kISTypeBMP: return kImgBmp;
    case VevArevoz::kISTypeGIF: return kImgGif;
    case VevArevoz::kISTypeJPEG: return kImgJpeg;
    case VevArevoz::kISTypePNG: return kImgPng;
    case VevArevoz::kISTypePCX: return kImgPcx;
    case VevArevoz::kISTypeTIFF: return kImgTiff;
    case VevArevoz::kISTypeWMF: return kImgWmf;
    case VevArevoz::kISTypeEMF: return kImgEmf;
    case VevArevoz::kISTypePSD: return kImgPsd;
    case VevArevoz::kISTypeWBMP: return kImgWbmp;
    case VevArevoz::kISTypeTGA: return kImgTga;
    case VevArevoz::kISTypePCD: return kImgPcd;
    default: return kImgUnknown;
    }
}

// Whether a palette PNG's palette has a transparent or translucent entry.
bool PngPaletteHasAlpha(CISIO* source)
{
    RGBQUAD palette[256];
    UINT count = 0;
    img_Seek(source, 0, SEEK_SET);
    if (!img_GetPNGPalette(source, &count, palette, 0))
        return false;
    for (UINT i = 0; i < count && i < 256; ++i)
        if (palette[i].rgbReserved != 255)
            return true;
    return false;
}

// A PNG's finer kind. Transparency is kept wherever the file has it: an alpha channel
// (RGB or gray, 8 or 16 bits) or a transparent colour is read at 32 bits, since at 24
// the PNG reader blends it over the file's background colour or black, not over what
// the window shows; a palette with transparent entries is read as indices with the
// palette's alpha, at 1 bit too.
int RefinePng(CISIO* source)
{
    int width = 0, height = 0, bits = 0;
    int colourType = 0, interlace = 0, index = 0, red = 0, green = 0, blue = 0, gray = 0;
    if (!img_GetPNGDims(source, &width, &height, &bits, &colourType, &interlace, &index, &red, &green, &blue, &gray,
                        nullptr, 0))
        return kImgPng;
    const bool transparentColour = (colourType == 0 && gray >= 0) || (colourType == 2 && red >= 0);
    if (colourType == 6 || colourType == 4 || transparentColour)
        return kImgPngAlpha;
    if (bits == 1 && !(colourType == 3 && PngPaletteHasAlpha(source)))
        return kImgPng1;
    if (bits <= 8 && (colourType == 3 || colourType == 0))
        return kImgPng8;
    return kImgPng;
}

// The header's finer kind for the formats whose header query the library offers.
int RefineType(CISIO* source, int type)
{
    int width = 0, height = 0, bits = 0;
    switch (type) {
    case kImgJpeg:
        if (img_GetJPGDims(source, &width, &height, &bits, nullptr, nullptr, nullptr, 0) && bits <= 8)
            return kImgJpegGray;
        break;
    case kImgBmp:
        if (img_GetBMPDims(source, &width, &height, &bits, nullptr, 0)) {
            if (bits == 1)
                return kImgBmp1;
            if (bits <= 8)
                return kImgBmp8;
        }
        break;
    case kImgPng:
        return RefinePng(source);
    case kImgTga:
        if (img_GetTGADims(source, &width, &height, &bits) && bits == 32)
            return kImgTgaAlpha;
        break;
    case kImgTiff: {
        // A page with an alpha channel, associated or unassociated, at any depth: read at
        // 32 bits, where the reader gives it unassociated as the PNG and TGA readers do.
        // The others go on through the generic reader.
        BOOL alpha = FALSE;
        if (img_GetTIFFAlpha(source, 0, &alpha) && alpha)
            return kImgTiffAlpha;
        break;
    }
    default:
        break;
    }
    return type;
}

std::string AnsiPath(const wchar_t* path)
{
    const int size = WideCharToMultiByte(CP_ACP, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string ansi(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, path, -1, ansi.data(), size, nullptr, nullptr);
    ansi.resize(static_cast<size_t>(size) - 1);
    return ansi;
}

} // namespace

int CISImageEx::TypeFromExtension(const wchar_t* name)
{
    const wchar_t* dot = name ? wcsrchr(name, L'.') : nullptr;
    if (!dot)
        return kImgUnknown;
    static const struct {
        const wchar_t* extension;
        int type;
    } table[] = {
        {L".bmp", kImgBmp},  {L".wbmp", kImgWbmp}, {L".wbm", kImgWbmp}, {L".tga", kImgTga}, {L".jpeg", kImgJpeg},
        {L".jpg", kImgJpeg}, {L".tif", kImgTiff},  {L".tiff", kImgTiff}, {L".pcx", kImgPcx}, {L".gif", kImgGif},
        {L".png", kImgPng},  {L".wmf", kImgWmf},   {L".emf", kImgEmf},   {L".psd", kImgPsd},
    };
    for (const auto& entry : table)
        if (_wcsicmp(dot, entry.extension) == 0)
            return entry.type;
    return kImgUnknown;
}

int CISImageEx::GuessTypeFromSource(CISIO* source, const wchar_t* nameHint)
{
    int type = TypeFromSniffer(img_GuessFileType(source));
    if (type == kImgUnknown)
        type = nameHint ? TypeFromExtension(nameHint) : kImgUnknown;
    img_Seek(source, 0, SEEK_SET);
    type = RefineType(source, type);
    img_Seek(source, 0, SEEK_SET);
    return type;
}

int CISImageEx::GuessTypeFromPath(const wchar_t* path)
{
    CISIO* source = img_OpenFileSourceW(path);
    if (!source)
        return kImgUnknown;
    SourceCloser closer{source};
    return GuessTypeFromSource(source, path);
}

int CISImageEx::AlphaTypeFromPath(const wchar_t* path, int type)
{
    // Only the formats whose header tells of alpha: a grey JPEG's finer code, say, would
    // cost its DCT scaling.
    CISIO* source = type == kImgPng || type == kImgTga || type == kImgTiff ? img_OpenFileSourceW(path) : nullptr;
    if (!source)
        return type;
    SourceCloser closer{source};
    return RefineType(source, type);
}

int CISImageEx::SelectJpegScale(UINT width, UINT height) const
{
    const UINT w = m_targetWidth, h = m_targetHeight;
    if (w == 0 || h == 0)
        return 1;
    for (UINT denominator : {8u, 4u, 2u})
        if (w < width / denominator && h < height / denominator)
            return static_cast<int>(denominator);
    return 1;
}

int CISImageEx::AdoptGlobal(BYTE* block, int width, int height, UINT bpp)
{
    const uint64_t rowBytes = bpp == 1 ? (static_cast<uint64_t>(width) + 7) / 8 : static_cast<uint64_t>(width) * (bpp / 8);
    const uint64_t needed = rowBytes * static_cast<uint64_t>(height > 0 ? height : 0);
    if (width <= 0 || height <= 0 || needed > 0x7FFFFFFF || GlobalSize(block) < needed) {
        SecureZeroMemory(block, GlobalSize(block));
        GlobalFree(block);
        return ISErrBadParam;
    }
    // The pointers are replaced without freeing an earlier buffer: the callers that can
    // hold one release it first.
    m_globalPixels = block;
    m_ownPixels = nullptr;
    m_globalBuffer = 1;
    m_width = static_cast<UINT>(width);
    m_height = static_cast<UINT>(height);
    m_bpp = bpp;
    return 0;
}

int CISImageEx::ReadFromSource(CISIO* source, int type, int page)
{
    int width = 0, height = 0;
    UINT bpp = 24;
    int colours = 0;
    BYTE* block = nullptr;
    int result = 0;
    // The palette calls rewind and re-read the header; they do not change the result.
    auto readPalette = [&](BOOL (*query)(CISIO*, UINT*, RGBQUAD*, DWORD)) {
        img_Seek(source, 0, SEEK_SET);
        UINT count = 0;
        if (query(source, &count, m_palette, 0))
            colours = static_cast<int>(count > 256 ? 256 : count);
    };
    switch (type) {
    case kImgJpeg: {
        int fullWidth = 0, fullHeight = 0;
        if (img_GetJPGDims(source, &fullWidth, &fullHeight, nullptr, nullptr, nullptr, nullptr, 0)) {
            m_fullWidth = static_cast<UINT>(fullWidth);
            m_fullHeight = static_cast<UINT>(fullHeight);
        }
        img_Seek(source, 0, SEEK_SET);
        img_SetJPGDCTScaleFactors(1, SelectJpegScale(m_fullWidth, m_fullHeight));
        block = img_ReadJPG(source, &width, &height, 24, 0);
        result = img_LastError();
        break;
    }
    case kImgJpegGray:
        block = img_ReadJPG(source, &width, &height, 8, 0);
        result = img_LastError();
        bpp = 8;
        if (block) {
            SetGrayPalette();
            colours = 256;
        }
        break;
    case kImgBmp:
    case kImgBmp8:
    case kImgBmp1:
        bpp = type == kImgBmp ? 24 : type == kImgBmp8 ? 8 : 1;
        block = img_ReadBMP(source, &width, &height, bpp, m_palette, 0);
        result = img_LastError();
        if (block && bpp <= 8)
            readPalette(img_GetBMPPalette);
        break;
    case kImgPng:
    case kImgPngAlpha:
    case kImgPng8:
    case kImgPng1:
        bpp = type == kImgPng ? 24 : type == kImgPngAlpha ? 32 : type == kImgPng8 ? 8 : 1;
        block = img_ReadPNG(source, &width, &height, bpp, m_palette, 0);
        result = img_LastError();
        if (block && bpp <= 8)
            readPalette(img_GetPNGPalette);
        break;
    case kImgTga:
    case kImgTgaAlpha:
        // Straight to the TGA reader: the generic reader knows a TGA only by its
        // footer or by a file's extension, and most writers leave the footer out, so
        // from memory (a decrypted picture) it would not know one.
        bpp = type == kImgTgaAlpha ? 32 : 24;
        block = img_ReadTGA(source, &width, &height, bpp, nullptr, 0);
        result = img_LastError();
        break;
    case kImgTiffAlpha:
        bpp = 32;
        block = img_ReadTIFF(source, &width, &height, 32, nullptr, page, 0);
        result = img_LastError();
        break;
    case kImgGif:
        // The first image's indices, with the palette whose alpha marks the transparent
        // index. All 256 entries count: the image may use a local colour table larger
        // than the screen's.
        bpp = 8;
        block = img_ReadGIF(source, &width, &height, nullptr, m_palette, 0);
        result = img_LastError();
        colours = 256;
        break;
    case kImgWmf:
    case kImgEmf:
        // Metafiles are played from their file by name; a source cannot hold one.
        return ISErrBadParam;
    case 8:
    case 12:
        // Codes without a reader: nothing is read.
        return 0;
    default:
        if (type < 0 || type >= kImgUnknown)
            return ISErrBadParam;
        // The other formats go through the library's generic reader as RGB.
        block = img_ReadImage(source, &width, &height, 0, 0);
        result = img_LastError();
        break;
    }
    if (!block)
        return result ? result : ISErrBadParam;
    ReadResolution(source, type);
    if (const int adopted = AdoptGlobal(block, width, height, bpp))
        return adopted;
    m_colorsUsed = bpp <= 8 ? colours : 0;
    m_fileType = type;
    // The page selects a TIFF directory; the generic reader that reads the other TIFF
    // pictures here reads the first one.
    m_pageIndex = type == kImgTiffAlpha ? page : 0;
    return result;
}

void CISImageEx::ReadResolution(CISIO* source, int type)
{
    img_Seek(source, 0, SEEK_SET);
    ISResolution resolution{0.0, 0.0, 0};
    int width = 0, height = 0, bits = 0;
    BOOL known = FALSE;
    int unit = 1;
    switch (type) {
    case kImgJpeg:
    case kImgJpegGray:
        known = img_GetJPGDims(source, &width, &height, &bits, nullptr, nullptr, &resolution, 0);
        unit = resolution.unit == 1 ? 2 : resolution.unit == 2 ? 3 : 1;
        break;
    case kImgBmp:
    case kImgBmp8:
    case kImgBmp1:
        known = img_GetBMPDims(source, &width, &height, &bits, &resolution, 0);
        if (resolution.unit == 2) {
            unit = 3;
            resolution.x /= 100;
            resolution.y /= 100;
        }
        break;
    case kImgPng:
    case kImgPngAlpha:
    case kImgPng8:
    case kImgPng1: {
        int colourType = 0, interlace = 0, index = 0, red = 0, green = 0, blue = 0, gray = 0;
        known = img_GetPNGDims(source, &width, &height, &bits, &colourType, &interlace, &index, &red, &green, &blue,
                               &gray, &resolution, 0);
        if (resolution.unit == 1) {
            unit = 3;
            resolution.x /= 100;
            resolution.y /= 100;
        }
        break;
    }
    default:
        break;
    }
    if (!known) {
        // No resolution record: the usual print resolution, without a unit.
        resolution.x = resolution.y = 300;
        unit = 1;
    }
    m_resolutionX = resolution.x;
    m_resolutionY = resolution.y;
    m_resolutionUnit = unit;
}

int CISImageEx::LoadFromFile(const wchar_t* path, int type, int page)
{
    Release();
    if (!path || !*path)
        return ISErrOpen;
    if (type == kImgUnknown)
        type = GuessTypeFromPath(path);
    if (type == kImgUnknown)
        return ISErrBadParam;
    if (type == kImgWmf || type == kImgEmf) {
        int width = 0, height = 0;
        BYTE* block = img_ReadMetafile(AnsiPath(path).c_str(), &width, &height, 100, 100, 0, 0);
        int result = img_LastError();
        if (!block)
            return result ? result : ISErrBadParam;
        if ((result = AdoptGlobal(block, width, height, 24)) != 0)
            return result;
        m_fileType = type;
        m_sourceName = path;
        m_pageIndex = 0;
        return 0;
    }
    CISIO* source = img_OpenFileSourceW(path);
    if (!source)
        return img_LastError() ? img_LastError() : ISErrOpen;
    SourceCloser closer{source};
    const int result = ReadFromSource(source, type, page);
    m_sourceName = path;
    return result;
}

int CISImageEx::LoadFromMemory(const void* data, DWORD size, int type, int page, const wchar_t* nameHint)
{
    CISIO* source = img_OpenMemorySource(data, size);
    if (!source)
        return img_LastError() ? img_LastError() : ISErrBadParam;
    SourceCloser closer{source};
    if (type == kImgUnknown)
        type = GuessTypeFromSource(source, nameHint);
    if (type == kImgUnknown)
        return ISErrBadParam;
    img_Seek(source, 0, SEEK_SET);
    const int result = ReadFromSource(source, type, page);
    m_sourceName = L"memory";
    return result;
}

int CISImageEx::LoadFromResource(UINT resourceId, const wchar_t* resourceType)
{
    HINSTANCE module = AfxGetInstanceHandle();
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(resourceId), resourceType);
    if (!found)
        return ISErrBadParam;
    HGLOBAL handle = LoadResource(module, found);
    const void* bytes = handle ? LockResource(handle) : nullptr;
    const DWORD size = SizeofResource(module, found);
    if (!bytes || size == 0)
        return ISErrBadParam;
    CISIO* source = img_OpenMemorySource(bytes, size);
    if (!source)
        return img_LastError() ? img_LastError() : ISErrBadParam;
    int width = 0, height = 0;
    BYTE* block = img_ReadImage(source, &width, &height, 0, 0);
    int result = img_LastError();
    img_CloseSource(source);
    if (block) {
        if (const int adopted = AdoptGlobal(block, width, height, 24))
            return adopted;
        m_colorsUsed = 0;
        m_fileType = kImgUnknown;
        m_sourceName.Empty();
        m_pageIndex = 0;
    } else if (!result) {
        result = ISErrBadParam;
    }
    return result;
}
