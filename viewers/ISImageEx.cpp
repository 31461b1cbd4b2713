// CISImageEx: storage, copying and ownership of the pixel buffer.
#include "viewers/ISImageEx.h"

#include "imaging/Errors.h"

#include <cstdint>
#include <cstring>
#include <new>

using VevArevoz::ISErrBadDepthRequest;
using VevArevoz::ISErrBadParam;
using VevArevoz::ISErrNoMemory;
using VevArevoz::ISErrOpen;

namespace {

ImageFreeHook g_freeHook = nullptr;

// The largest pixel buffer the object allocates; larger requests fail as no memory.
constexpr uint64_t kMaxBufferBytes = 0x7FFFFFFF;

uint64_t BufferBytes(UINT width, UINT height, UINT bpp)
{
    if (bpp == 1)
        return static_cast<uint64_t>(height) * ((static_cast<uint64_t>(width) + 7) / 8);
    return static_cast<uint64_t>(width) * height * (bpp / 8);
}

} // namespace

void WipePixelsBeforeFree(BYTE* pixels, size_t size)
{
    SecureZeroMemory(pixels, size);
    if (g_freeHook)
        g_freeHook(pixels, size);
}

void SetImageFreeHook(ImageFreeHook hook) { g_freeHook = hook; }

CISImageEx::CISImageEx() = default;

CISImageEx::~CISImageEx() { CISImageEx::Release(); }

void CISImageEx::Release()
{
    const size_t size = GetBufferSize();
    if (m_globalBuffer) {
        if (m_globalPixels) {
            // The block may be larger than the picture (the reader's rounding): wipe all of it.
            const size_t blockSize = GlobalSize(m_globalPixels);
            WipePixelsBeforeFree(m_globalPixels, blockSize > size ? blockSize : size);
            GlobalFree(m_globalPixels);
        }
    } else if (m_ownPixels) {
        WipePixelsBeforeFree(m_ownPixels, size);
        delete[] m_ownPixels;
    }
    m_ownPixels = m_globalPixels = nullptr;
    m_width = m_height = m_bpp = 0;
    m_colorsUsed = 0;
}

UINT CISImageEx::GetRowBytes() const
{
    switch (m_bpp) {
    case 1:
        return BytesForBits(m_width);
    case 8:
        return m_width;
    case 24:
        return 3 * m_width;
    case 32:
        return 4 * m_width;
    default:
        return 0;
    }
}

UINT CISImageEx::GetBufferSize() const { return static_cast<UINT>(BufferBytes(m_width, m_height, m_bpp)); }

int CISImageEx::Allocate(UINT width, UINT height, UINT bpp)
{
    Release();
    const uint64_t size = BufferBytes(width, height, bpp);
    if (size > kMaxBufferBytes)
        return ISErrNoMemory;
    // Cleared: a picture that is never drawn into (a failed read or resize) shows
    // black, not what the memory held before.
    BYTE* pixels = new (std::nothrow) BYTE[size ? static_cast<size_t>(size) : 1]();
    if (!pixels)
        return ISErrNoMemory;
    m_ownPixels = pixels;
    m_globalBuffer = 0;
    m_width = width;
    m_height = height;
    m_bpp = bpp;
    m_colorsUsed = bpp <= 8 ? 1 << bpp : 0;
    return 0;
}

int CISImageEx::AllocateLike(const CISImageEx& source)
{
    const int result = Allocate(source.m_width, source.m_height, source.m_bpp);
    CopyPaletteAndProperties(source);
    return result;
}

int CISImageEx::Assign(const CISImageEx& source)
{
    if (&source == this)
        return 0;
    Release();
    if (const int result = AllocateLike(source))
        return result;
    if (source.IsValid())
        memcpy(GetPixels(), source.GetPixels(), GetBufferSize());
    CopyPaletteAndProperties(source);
    return 0;
}

int CISImageEx::TakeOver(CISImageEx& source)
{
    if (&source == this)
        return 0;
    Release();
    if (!source.IsValid())
        return ISErrBadParam;
    m_globalBuffer = source.m_globalBuffer;
    if (source.m_globalBuffer) {
        m_globalPixels = source.m_globalPixels;
        source.m_globalPixels = nullptr;
        source.m_globalBuffer = 0;
    } else {
        m_ownPixels = source.m_ownPixels;
        source.m_ownPixels = nullptr;
    }
    m_width = source.m_width;
    m_height = source.m_height;
    m_bpp = source.m_bpp;
    m_colorsUsed = source.m_colorsUsed;
    memcpy(m_palette, source.m_palette, sizeof(RGBQUAD) * m_colorsUsed);
    m_fileType = source.m_fileType;
    m_resolutionX = source.m_resolutionX;
    m_resolutionY = source.m_resolutionY;
    m_resolutionUnit = source.m_resolutionUnit;
    return 0;
}

void CISImageEx::CopyPaletteAndProperties(const CISImageEx& source)
{
    if (&source == this)
        return;
    memcpy(m_palette, source.m_palette, sizeof(RGBQUAD) * source.m_colorsUsed);
    m_colorsUsed = source.m_colorsUsed;
    m_bpp = source.m_bpp;
    CopyProperties(source);
}

void CISImageEx::CopyProperties(const CISImageEx& source)
{
    m_resolutionX = source.m_resolutionX;
    m_resolutionY = source.m_resolutionY;
    m_resolutionUnit = source.m_resolutionUnit;
    m_sourceName = source.m_sourceName;
    m_pageIndex = source.m_pageIndex;
    m_fileType = source.m_fileType;
}

void CISImageEx::SetGrayPalette()
{
    for (int i = 0; i < 256; ++i)
        m_palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    m_colorsUsed = 256;
}
