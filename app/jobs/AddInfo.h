// CAddInfo: one entry of a job's file list (a file or folder with its size), and the
// order the listings sort their entries in. CFileFindEnh is the file finder they use.
#pragma once

#include "app/jobs/SortableObArray.h"
#include "framework/base/FileFind.h"

class CAddInfo : public CObject {
public:
    CAddInfo(const CString& path, bool isFolder, ULONGLONG size) : m_path(path), m_bFolder(isFolder), m_size(size) {}

    CString m_path;     // full path
    BYTE m_bFolder;     // 1 for a folder, 0 for a file
    // The file's size as the listing found it (all 64 bits); 0 for folders and for
    // entries added singly.
    ULONGLONG m_size;
};

using CAddInfoList = CTypedSortableObArray<CAddInfo*>;

// Folders before files; otherwise the full paths compared without regard to case.
int CompareAddInfo(CObject* a, CObject* b, LPARAM user);

class CFileFindEnh : public CFileFind {};
