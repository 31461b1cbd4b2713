#include "app/shell/PidlNameCache.h"

#include <shellapi.h>

#include <cstring>

CPidlNameCache::~CPidlNameCache()
{
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) {
        auto* pEntry = static_cast<CPidlNameEntry*>(m_entries[i]);
        delete[] pEntry->pidl;
        delete pEntry;
    }
    m_entries.RemoveAll();
}

UINT CPidlNameCache::ItemListSize(LPCITEMIDLIST pidl)
{
    if (!pidl || pidl->mkid.cb == 0)
        return 0;
    UINT size = sizeof(USHORT);
    for (const BYTE* id = reinterpret_cast<const BYTE*>(pidl);;) {
        USHORT count;
        memcpy(&count, id, sizeof count);   // identifiers carry no alignment
        if (count == 0)
            return size;
        size += count;
        id += count;
    }
}

bool CPidlNameCache::SameItemList(LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2)
{
    UINT size = ItemListSize(pidl1);
    return size != 0 && size == ItemListSize(pidl2) && memcmp(pidl1, pidl2, size) == 0;
}

CPidlNameEntry* CPidlNameCache::FindEntry(LPCITEMIDLIST pidl) const
{
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) {
        auto* pEntry = static_cast<CPidlNameEntry*>(m_entries[i]);
        if (pEntry->pidl && SameItemList(reinterpret_cast<LPCITEMIDLIST>(pEntry->pidl), pidl))
            return pEntry;
    }
    return nullptr;
}

CString CPidlNameCache::Find(LPCITEMIDLIST pidl) const
{
    CPidlNameEntry* pEntry = FindEntry(pidl);
    return pEntry ? pEntry->name : CString();
}

void CPidlNameCache::Add(LPCITEMIDLIST pidl, LPCWSTR name)
{
    auto* pEntry = new CPidlNameEntry;
    pEntry->size = ItemListSize(pidl);
    if (pEntry->size) {
        pEntry->pidl = new BYTE[pEntry->size];
        memcpy(pEntry->pidl, pidl, pEntry->size);
    }
    pEntry->name = name;
    m_entries.Add(pEntry);
}

void CPidlNameCache::SetName(LPCITEMIDLIST pidl, LPCWSTR name)
{
    if (CPidlNameEntry* pEntry = FindEntry(pidl))
        pEntry->name = name;
    else
        Add(pidl, name);
}

CString CPidlNameCache::GetName(LPCITEMIDLIST pidl)
{
    CString name = Find(pidl);
    if (!name.IsEmpty())
        return name;
    SHFILEINFOW info{};
    if (!pidl || !::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME) ||
        info.szDisplayName[0] == L'\0')
        return L"???";
    // An entry that holds an empty name takes the shell's name, so that asking again
    // finds it instead of adding a further entry each time.
    SetName(pidl, info.szDisplayName);
    return info.szDisplayName;
}
