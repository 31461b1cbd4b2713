#include "zip/ZipPathComponent.h"

#include <cwctype>
#include <vector>

const wchar_t* const g_zipLongPrefix = L"\\\\?\\unc\\";

int ZipLongPrefixLength(LPCWSTR path)
{
    int n = 0;
    while (path && path[n] && g_zipLongPrefix[n] && towlower(path[n]) == towlower(g_zipLongPrefix[n]))
        ++n;
    return n;
}

void CZipPathComponent::SplitPath(LPCWSTR path)
{
    CString rest(path);
    int prefix = ZipLongPrefixLength(path);
    m_prefix.Empty();
    if (prefix == 2 || prefix == 4 || prefix == 8) {
        m_prefix = rest.Left(prefix);
        rest = rest.Mid(prefix);
    }
    size_t size = static_cast<size_t>(rest.GetLength()) + 1;
    std::vector<wchar_t> drive(size), folder(size), title(size), ext(size);
    if (_wsplitpath_s(rest, drive.data(), size, folder.data(), size, title.data(), size, ext.data(), size) != 0) {
        drive[0] = folder[0] = title[0] = ext[0] = 0;
    }
    m_drive = drive.data();
    m_folder = folder.data();
    m_folder.Trim(L'\\');
    m_title = title.data();
    m_extension = ext.data();
    m_extension.TrimLeft(L'.');
}

CString CZipPathComponent::FolderPart() const
{
    CString s = m_prefix + m_drive;
    if (!m_drive.IsEmpty() && !m_folder.IsEmpty())
        s += L'\\';
    return s + m_folder;
}

CString CZipPathComponent::FileNamePart() const
{
    if (m_extension.IsEmpty())
        return m_title;
    return m_title + L'.' + m_extension;
}

CString CZipPathComponent::JoinedPath() const
{
    CString s = FolderPart();
    CString name = FileNamePart();
    if (!name.IsEmpty()) {
        if (s.IsEmpty())
            s += L'.';
        s += L'\\';
        s += name;
    }
    return s;
}

CString CZipPathComponent::PathWithoutDrive() const
{
    CString s = m_folder;
    CString name = FileNamePart();
    if (!s.IsEmpty() && !name.IsEmpty())
        s += L'\\';
    return s + name;
}
