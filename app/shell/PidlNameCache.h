// CPidlNameCache: display names of shell folders keyed by their item lists, so that the
// folder tree asks the shell once per folder and finds folders again by the names it
// showed. Entries are only added (searched linearly) and freed with the cache.
// Two item lists are the same when both have a size (see ItemListSize) and their bytes
// are equal over it; the empty list (the desktop) therefore never matches.
#pragma once

#include "framework/base/Collections.h"
#include "framework/base/String.h"

#include <windows.h>
#include <shtypes.h>

// One entry: a copy of an item list (null for an empty list) and its name.
struct CPidlNameEntry {
    BYTE* pidl = nullptr;
    UINT size = 0;
    CString name;
};

class CPidlNameCache {
public:
    CPidlNameCache() = default;
    ~CPidlNameCache();
    CPidlNameCache(const CPidlNameCache&) = delete;
    CPidlNameCache& operator=(const CPidlNameCache&) = delete;

    // The name of the first entry with the same list; empty when there is none.
    CString Find(LPCITEMIDLIST pidl) const;
    // Appends an entry with a copy of the list.
    void Add(LPCITEMIDLIST pidl, LPCWSTR name);
    // The first entry with the same list gets the name; without one an entry is added.
    void SetName(LPCITEMIDLIST pidl, LPCWSTR name);
    // The cached name; when there is none (or it is empty) the shell's display name,
    // which is then cached; "???" when the shell gives none (nothing is cached).
    CString GetName(LPCITEMIDLIST pidl);
    int GetCount() const { return static_cast<int>(m_entries.GetSize()); }

    // 2 (the terminating count) plus the byte counts of the identifiers; 0 for a null
    // or empty list.
    static UINT ItemListSize(LPCITEMIDLIST pidl);
    static bool SameItemList(LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2);

private:
    CPidlNameEntry* FindEntry(LPCITEMIDLIST pidl) const;

    CPtrArray m_entries;   // of CPidlNameEntry*
};
