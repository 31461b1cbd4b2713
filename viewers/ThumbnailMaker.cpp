#include "viewers/ThumbnailMaker.h"

#include "imaging/resample/Resize.h"

#include <algorithm>

CSize CThumbnailMaker::FitSize(UINT width, UINT height, UINT boxWidth, UINT boxHeight)
{
    if (width == 0 || height == 0 || boxWidth == 0 || boxHeight == 0)
        return CSize(1, 1);
    const double scale = std::max(static_cast<double>(width) / boxWidth, static_cast<double>(height) / boxHeight);
    return CSize(std::max(1, static_cast<int>(width / scale)), std::max(1, static_cast<int>(height / scale)));
}

bool CThumbnailMaker::LoadPlain(LPCWSTR path)
{
    const wchar_t* dot = wcsrchr(path, L'.');
    // The format from the extension; its header tells whether it has transparent pixels.
    const int type = CISImageEx::AlphaTypeFromPath(path, CISImageEx::TypeFromExtension(dot ? dot : L""));
    if (type == kImgUnknown)
        return false;
    return m_work.LoadFromFile(path, type, 0) == 0 && ToDrawableDepth();
}

bool CThumbnailMaker::ToDrawableDepth()
{
    // A picture with transparent pixels keeps them: the cell behind it shows through.
    return (m_work.HasTransparency() ? m_work.ConvertTo32Bit() : m_work.ConvertTo24Bit()) == 0;
}

bool CThumbnailMaker::LoadEncrypted(LPCWSTR path)
{
    CString original;
    if (m_cipher.DecryptToMemory(path, original) != 0)
        return false;
    bool loaded = false;
    if (m_cipher.m_pDecrypted && m_cipher.m_nDecryptedSize > 0) {
        loaded = m_work.LoadFromMemory(m_cipher.m_pDecrypted, m_cipher.m_nDecryptedSize, kImgUnknown, 0, original) == 0 &&
                 ToDrawableDepth();
        // The cipher keeps its buffer until the next decryption: wipe the plaintext now.
        SecureZeroMemory(m_cipher.m_pDecrypted, m_cipher.m_nDecryptedSize);
    }
    return loaded;
}

bool CThumbnailMaker::Make(LPCWSTR path, UINT boxWidth, UINT boxHeight, CISImageEx& thumbnail)
{
    m_work.Release();
    m_work.SetTargetBox(boxWidth, boxHeight);
    const bool loaded = IsEncryptedFilePath(path) ? LoadEncrypted(path) : LoadPlain(path);
    bool made = false;
    if (loaded && m_work.IsValid()) {
        if (m_work.GetWidth() == 0 || m_work.GetHeight() == 0) {
            made = thumbnail.Allocate(boxWidth, boxHeight, 24) == 0 && thumbnail.FillRect(kEmptyTile) == 0;
        } else {
            const CSize size = FitSize(m_work.GetWidth(), m_work.GetHeight(), boxWidth, boxHeight);
            if (m_work.GetBitsPerPixel() == 32)
                made = thumbnail.ResizeInto(m_work, size.cx, size.cy, VevArevoz::kISResizeNearest) == 0;
            else
                made = thumbnail.ResizeFrom(size, m_work, VevArevoz::kISResizeNearest) == 0;
        }
    }
    m_work.Release();
    if (!made && (thumbnail.Allocate(boxWidth, boxHeight, 24) != 0 || thumbnail.FillRect(kFailedTile) != 0))
        thumbnail.Release();
    return loaded && made;
}
