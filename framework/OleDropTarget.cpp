#include "framework/OleDropTarget.h"

#include "framework/Wnd.h"
#include "framework/base/ExceptionGuard.h"

COleDropTarget::COleDropTarget()
{
    m_xDropTarget.m_pOwner = this;
}

COleDropTarget::~COleDropTarget()
{
    Revoke();
}

BOOL COleDropTarget::Register(CWnd* pWnd)
{
    if (!pWnd || !pWnd->m_hWnd)
        return FALSE;
    if (FAILED(::RegisterDragDrop(pWnd->m_hWnd, &m_xDropTarget)))
        return FALSE;
    m_hWnd = pWnd->m_hWnd;
    return TRUE;
}

void COleDropTarget::Revoke()
{
    if (m_hWnd)
        ::RevokeDragDrop(m_hWnd);
    m_hWnd = nullptr;
    m_dataObject.Release();
}

IDropTarget* COleDropTarget::GetInterface()
{
    return &m_xDropTarget;
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

void COleDropTarget::OnDragLeave(CWnd*) {}

BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint)
{
    return FALSE;
}

DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint)
{
    return static_cast<DROPEFFECT>(-1);
}

void COleDropTarget::AttachData(IDataObject* pData)
{
    m_dataObject.Release();
    if (pData) {
        pData->AddRef();
        m_dataObject.Attach(pData, TRUE);
    }
}

CPoint COleDropTarget::ToClient(POINTL pt) const
{
    POINT point{pt.x, pt.y};
    ::ScreenToClient(m_hWnd, &point);
    return CPoint(point.x, point.y);
}

HRESULT COleDropTarget::XDropTarget::QueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IUnknown || riid == IID_IDropTarget) {
        *ppv = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// The object lives as long as its COleDropTarget; the count only follows OLE's use.
ULONG COleDropTarget::XDropTarget::AddRef()
{
    return static_cast<ULONG>(::InterlockedIncrement(&m_nRefs));
}

ULONG COleDropTarget::XDropTarget::Release()
{
    return static_cast<ULONG>(::InterlockedDecrement(&m_nRefs));
}

// Each method runs the owner's handlers inside a guard: an exception ends the method
// with E_UNEXPECTED and no effect, and the data of the drag is let go.
HRESULT COleDropTarget::XDropTarget::DragEnter(IDataObject* pData, DWORD keys, POINTL pt, DWORD* pEffect)
{
    COleDropTarget* owner = m_pOwner;
    if (!pEffect)
        return E_INVALIDARG;
    const DWORD allowed = *pEffect;
    *pEffect = DROPEFFECT_NONE;
    owner->m_dropEffectCurrent = DROPEFFECT_NONE;
    const HRESULT hr = ComGuard(L"drop target DragEnter", [&] {
        owner->AttachData(pData);
        owner->m_dropEffectCurrent =
            owner->OnDragEnter(CWnd::FromHandle(owner->m_hWnd), &owner->m_dataObject, keys, owner->ToClient(pt)) &
            allowed;
        *pEffect = owner->m_dropEffectCurrent;
        return S_OK;
    });
    if (FAILED(hr))
        owner->m_dataObject.Release();
    return hr;
}

HRESULT COleDropTarget::XDropTarget::DragOver(DWORD keys, POINTL pt, DWORD* pEffect)
{
    COleDropTarget* owner = m_pOwner;
    if (!pEffect)
        return E_INVALIDARG;
    const DWORD allowed = *pEffect;
    *pEffect = DROPEFFECT_NONE;
    owner->m_dropEffectCurrent = DROPEFFECT_NONE;
    return ComGuard(L"drop target DragOver", [&] {
        owner->m_dropEffectCurrent =
            owner->OnDragOver(CWnd::FromHandle(owner->m_hWnd), &owner->m_dataObject, keys, owner->ToClient(pt)) &
            allowed;
        *pEffect = owner->m_dropEffectCurrent;
        return S_OK;
    });
}

HRESULT COleDropTarget::XDropTarget::DragLeave()
{
    COleDropTarget* owner = m_pOwner;
    const HRESULT hr = ComGuard(L"drop target DragLeave", [&] {
        owner->OnDragLeave(CWnd::FromHandle(owner->m_hWnd));
        return S_OK;
    });
    owner->m_dataObject.Release();
    return hr;
}

HRESULT COleDropTarget::XDropTarget::Drop(IDataObject* pData, DWORD keys, POINTL pt, DWORD* pEffect)
{
    COleDropTarget* owner = m_pOwner;
    if (!pEffect)
        return E_INVALIDARG;
    const DWORD allowed = *pEffect;
    *pEffect = DROPEFFECT_NONE;
    const HRESULT dropped = ComGuard(L"drop target Drop", [&] {
        owner->AttachData(pData);
        CWnd* pWnd = CWnd::FromHandle(owner->m_hWnd);
        const CPoint point = owner->ToClient(pt);
        // The effect the last drag-over chose, checked against the keys held now.
        const DROPEFFECT effect = owner->OnDragOver(pWnd, &owner->m_dataObject, keys, point) & allowed;
        DROPEFFECT result = owner->OnDropEx(pWnd, &owner->m_dataObject, effect, allowed, point);
        if (result == static_cast<DROPEFFECT>(-1))
            result = owner->OnDrop(pWnd, &owner->m_dataObject, effect, point) ? effect : DROPEFFECT_NONE;
        *pEffect = result;
        return S_OK;
    });
    // The drag's feedback goes whether or not the drop succeeded.
    const HRESULT left = DragLeave();
    return FAILED(dropped) ? dropped : left;
}
