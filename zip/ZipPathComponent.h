// CZipPathComponent: splits a path into long-path prefix, drive, folder, file title
// and extension, and joins the parts again.
#pragma once

#include "framework/base/String.h"

class CZipPathComponent {
public:
    CZipPathComponent() = default;
    explicit CZipPathComponent(LPCWSTR path) { SplitPath(path); }

    void SplitPath(LPCWSTR path);

    // Prefix, drive and folder.
    CString FolderPart() const;
    // Title and extension.
    CString FileNamePart() const;
    // Folder part and file name ("." stands for an empty folder part).
    CString JoinedPath() const;
    CString PathWithoutDrive() const;
    CString DrivePart() const { return m_drive; }

    CString m_folder;     // without leading or trailing backslashes
    CString m_title;
    CString m_extension;  // without the dot
    CString m_drive;
    CString m_prefix;     // "\\?\" or "\\?\unc\" (2, 4 or 8 characters) found at the start
};

// The long-path prefix "\\?\unc\" and how many of its characters begin `path`.
extern const wchar_t* const g_zipLongPrefix;
int ZipLongPrefixLength(LPCWSTR path);
