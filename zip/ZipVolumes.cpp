#include "zip/ZipVolumes.h"

#include "zip/ZipPathComponent.h"

#include <cwctype>

namespace {

CString WithExtension(LPCWSTR path, const CString& extension)
{
    CZipPathComponent parts(path);
    parts.m_extension = extension;
    CString folder = parts.FolderPart();
    if (folder.IsEmpty())
        folder = L".";
    return folder + L'\\' + parts.FileNamePart();
}

} // namespace

void CZipRegularSplitNamesHandler::BindArchivePath(LPCWSTR archivePath)
{
    m_extension = CZipPathComponent(archivePath).m_extension;
}

CString CZipRegularSplitNamesHandler::MakeVolumePath(LPCWSTR archivePath, DWORD volume, int flags) const
{
    CString extension;
    if (flags & lastVolume)
        extension = m_extension;
    else
        extension.Format(volume < 100 ? L"z%.2u" : L"z%u", volume);
    return WithExtension(archivePath, extension);
}

CString CZipBinSplitNamesHandler::MakeVolumePath(LPCWSTR archivePath, DWORD volume, int flags) const
{
    CString number;
    number.Format(volume < 1000 ? L"%.3u" : L"%u", volume);
    if (flags & replaceExtension)
        return WithExtension(archivePath, number);
    return CString(archivePath) + L'.' + number;
}

WORD CZipBinSplitNamesHandler::ReadVolumeCount(LPCWSTR path) const
{
    CString extension = CZipPathComponent(path).m_extension;
    extension.MakeLower();
    if (extension.GetLength() < 3)
        return 0;
    ULONGLONG value = 0;
    for (int i = 0; i < extension.GetLength(); ++i) {
        wchar_t c = extension[i];
        if (c < L'0' || c > L'9')
            break;
        value = value * 10 + static_cast<ULONGLONG>(c - L'0');
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    if (value < 1)
        return 0;
    return static_cast<WORD>(value);
}
