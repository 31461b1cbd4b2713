// CFileFind: a folder listing that runs one entry ahead. FindFile starts the search;
// each FindNextFile makes the next entry current and returns whether yet another
// entry follows it, so the usual loop is
//     BOOL more = finder.FindFile(pattern);
//     while (more) { more = finder.FindNextFile(); ...use the current entry... }
#pragma once

#include "framework/base/Object.h"
#include "framework/base/String.h"

class CFileFind : public CObject {
    DECLARE_DYNAMIC(CFileFind)
public:
    CFileFind() = default;
    ~CFileFind() override;
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    // Starts a listing of `pattern` ("*.*" when null); false when nothing matches.
    virtual BOOL FindFile(LPCWSTR pattern = nullptr, DWORD unused = 0);
    // Makes the next entry current; true while another one follows it.
    virtual BOOL FindNextFile();
    void Close();

    // The current entry.
    CString GetFileName() const;
    CString GetFilePath() const;  // the pattern's folder + "\" + name
    CString GetFileTitle() const; // the name without its extension
    CString GetRoot() const { return m_strRoot; }
    ULONGLONG GetLength() const;
    BOOL GetLastWriteTime(FILETIME* time) const;
    BOOL GetCreationTime(FILETIME* time) const;
    BOOL GetLastAccessTime(FILETIME* time) const;
    DWORD GetAttributes() const;
    BOOL MatchesMask(DWORD mask) const { return (GetAttributes() & mask) != 0; }
    BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
    BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
    BOOL IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
    BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }
    BOOL IsCompressed() const { return MatchesMask(FILE_ATTRIBUTE_COMPRESSED); }
    BOOL IsDots() const;

protected:
    HANDLE m_hContext = nullptr;
    bool m_hasFound = false;  // FindNextFile has made an entry current
    WIN32_FIND_DATAW m_found{};
    WIN32_FIND_DATAW m_next{};
    CString m_strRoot;
};
