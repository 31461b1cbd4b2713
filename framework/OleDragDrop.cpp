#include "framework/OleDragDrop.h"

#include "framework/Wnd.h"
#include "framework/base/ExceptionGuard.h"

#include <shlobj.h>

#include <cstring>

SCODE COleDropSource::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState)
{
    if (bEscapePressed)
        return DRAGDROP_S_CANCEL;
    if (!(dwKeyState & (MK_LBUTTON | MK_RBUTTON)))
        return DRAGDROP_S_DROP;
    return S_OK;
}

SCODE COleDropSource::GiveFeedback(DROPEFFECT)
{
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

BOOL COleDropSource::OnBeginDrag(CWnd*)
{
    return TRUE;
}

HRESULT COleDropSource::XDropSource::QueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IUnknown || riid == IID_IDropSource) {
        *ppv = static_cast<IDropSource*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// The owner's handlers run inside a guard: an exception answers E_UNEXPECTED, which
// ends the drag.
HRESULT COleDropSource::XDropSource::QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState)
{
    return ComGuard(L"drop source QueryContinueDrag",
                    [&] { return m_pOwner->QueryContinueDrag(fEscapePressed, grfKeyState); });
}

HRESULT COleDropSource::XDropSource::GiveFeedback(DWORD dwEffect)
{
    return ComGuard(L"drop source GiveFeedback", [&] { return m_pOwner->GiveFeedback(dwEffect); });
}

COleDataSource::~COleDataSource()
{
    for (Entry& entry : m_entries)
        ::GlobalFree(entry.hGlobal);
}

void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal)
{
    m_entries.push_back({{cfFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, hGlobal});
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, COleDropSource* pDropSource)
{
    COleDropSource defaultSource;
    COleDropSource* pSource = pDropSource ? pDropSource : &defaultSource;
    if (!pSource->OnBeginDrag(CWnd::GetFocus()))
        return DROPEFFECT_NONE;
    DWORD effect = DROPEFFECT_NONE;
    HRESULT hr = ::DoDragDrop(this, pSource->GetInterface(), dwEffects, &effect);
    return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

HRESULT COleDataSource::QueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IUnknown || riid == IID_IDataObject) {
        *ppv = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG COleDataSource::AddRef()
{
    return static_cast<ULONG>(::InterlockedIncrement(&m_refs));
}

ULONG COleDataSource::Release()
{
    LONG refs = ::InterlockedDecrement(&m_refs);
    if (refs == 0)
        delete this;
    return static_cast<ULONG>(refs);
}

const COleDataSource::Entry* COleDataSource::Find(const FORMATETC* pFormat) const
{
    if (!pFormat)
        return nullptr;
    for (const Entry& entry : m_entries) {
        if (entry.format.cfFormat == pFormat->cfFormat && (pFormat->tymed & TYMED_HGLOBAL) &&
            pFormat->dwAspect == DVASPECT_CONTENT)
            return &entry;
    }
    return nullptr;
}

HRESULT COleDataSource::GetData(FORMATETC* pFormat, STGMEDIUM* pMedium)
{
    const Entry* pEntry = Find(pFormat);
    if (!pEntry)
        return DV_E_FORMATETC;
    SIZE_T size = ::GlobalSize(pEntry->hGlobal);
    HGLOBAL hCopy = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, size);
    void* pTarget = hCopy ? ::GlobalLock(hCopy) : nullptr;
    const void* pSource = pTarget ? ::GlobalLock(pEntry->hGlobal) : nullptr;
    if (!pSource) {
        if (pTarget)
            ::GlobalUnlock(hCopy);
        ::GlobalFree(hCopy);
        return E_OUTOFMEMORY;
    }
    memcpy(pTarget, pSource, size);
    ::GlobalUnlock(pEntry->hGlobal);
    ::GlobalUnlock(hCopy);
    pMedium->tymed = TYMED_HGLOBAL;
    pMedium->hGlobal = hCopy;
    pMedium->pUnkForRelease = nullptr;
    return S_OK;
}

HRESULT COleDataSource::QueryGetData(FORMATETC* pFormat)
{
    return Find(pFormat) ? S_OK : DV_E_FORMATETC;
}

HRESULT COleDataSource::GetCanonicalFormatEtc(FORMATETC* pIn, FORMATETC* pOut)
{
    if (!pIn || !pOut)
        return E_INVALIDARG;
    *pOut = *pIn;
    pOut->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
}

HRESULT COleDataSource::EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppEnum)
{
    if (dwDirection != DATADIR_GET)
        return E_NOTIMPL;
    return ComGuard(L"data source EnumFormatEtc", [&] {
        std::vector<FORMATETC> formats;
        for (const Entry& entry : m_entries)
            formats.push_back(entry.format);
        return ::SHCreateStdEnumFmtEtc(static_cast<UINT>(formats.size()), formats.data(), ppEnum);
    });
}
