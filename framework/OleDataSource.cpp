#include "framework/OleDataSource.h"

#include <shlobj.h>

#include <cstring>

COleDataSource::COleDataSource()
{
    m_xDataObject.m_pOwner = this;
}

COleDataSource::~COleDataSource()
{
    Empty();
}

void COleDataSource::Empty()
{
    for (Entry& entry : m_entries)
        ::GlobalFree(entry.block);
    m_entries.clear();
}

void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal)
{
    for (Entry& entry : m_entries) {
        if (entry.format == cfFormat) {
            ::GlobalFree(entry.block);
            entry.block = hGlobal;
            return;
        }
    }
    m_entries.push_back({cfFormat, hGlobal});
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects)
{
    DWORD effect = DROPEFFECT_NONE;
    HRESULT hr = ::DoDragDrop(&m_xDataObject, &m_xDropSource, dwEffects, &effect);
    return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

IDataObject* COleDataSource::GetInterface()
{
    return &m_xDataObject;
}

const COleDataSource::Entry* COleDataSource::Find(const FORMATETC* pFormat) const
{
    if (!pFormat || !(pFormat->tymed & TYMED_HGLOBAL) || pFormat->dwAspect != DVASPECT_CONTENT)
        return nullptr;
    for (const Entry& entry : m_entries)
        if (entry.format == pFormat->cfFormat)
            return &entry;
    return nullptr;
}

HRESULT COleDataSource::XDataObject::QueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IUnknown || riid == IID_IDataObject) {
        *ppv = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG COleDataSource::XDataObject::AddRef()
{
    return static_cast<ULONG>(::InterlockedIncrement(&m_nRefs));
}

ULONG COleDataSource::XDataObject::Release()
{
    return static_cast<ULONG>(::InterlockedDecrement(&m_nRefs));
}

// The receiver gets a copy of the block, which it frees.
HRESULT COleDataSource::XDataObject::GetData(FORMATETC* pFormat, STGMEDIUM* pMedium)
{
    if (!pMedium)
        return E_INVALIDARG;
    const Entry* entry = m_pOwner->Find(pFormat);
    if (!entry)
        return DV_E_FORMATETC;
    SIZE_T size = ::GlobalSize(entry->block);
    HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
    void* target = copy ? ::GlobalLock(copy) : nullptr;
    const void* source = ::GlobalLock(entry->block);
    if (!target || !source) {
        if (source)
            ::GlobalUnlock(entry->block);
        if (copy) {
            ::GlobalUnlock(copy);
            ::GlobalFree(copy);
        }
        return E_OUTOFMEMORY;
    }
    std::memcpy(target, source, size);
    ::GlobalUnlock(entry->block);
    ::GlobalUnlock(copy);
    pMedium->tymed = TYMED_HGLOBAL;
    pMedium->hGlobal = copy;
    pMedium->pUnkForRelease = nullptr;
    return S_OK;
}

HRESULT COleDataSource::XDataObject::QueryGetData(FORMATETC* pFormat)
{
    return m_pOwner->Find(pFormat) ? S_OK : DV_E_FORMATETC;
}

HRESULT COleDataSource::XDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* pOut)
{
    if (pOut)
        pOut->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
}

HRESULT COleDataSource::XDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** ppEnum)
{
    if (!ppEnum)
        return E_INVALIDARG;
    *ppEnum = nullptr;
    if (direction != DATADIR_GET)
        return E_NOTIMPL;
    std::vector<FORMATETC> formats;
    for (const Entry& entry : m_pOwner->m_entries)
        formats.push_back({entry.format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    return ::SHCreateStdEnumFmtEtc(static_cast<UINT>(formats.size()), formats.data(), ppEnum);
}

HRESULT COleDataSource::XDropSource::QueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IUnknown || riid == IID_IDropSource) {
        *ppv = static_cast<IDropSource*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT COleDataSource::XDropSource::QueryContinueDrag(BOOL escape, DWORD keys)
{
    if (escape)
        return DRAGDROP_S_CANCEL;
    if (!(keys & MK_LBUTTON))
        return DRAGDROP_S_DROP;
    return S_OK;
}
