// COleDropTarget: makes a window an OLE drop target. Register binds it to the window
// (RegisterDragDrop, OLE must be initialised) and Revoke unbinds it; the virtual handlers
// receive the data object, the key state and the point in the window's client
// coordinates. The COM object lives inside this one: it must outlive the registration.
#pragma once

#include "framework/base/Geometry.h"
#include "framework/OleDataObject.h"

class CWnd;

class COleDropTarget {
public:
    COleDropTarget();
    virtual ~COleDropTarget();
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;

    BOOL Register(CWnd* pWnd);
    void Revoke();
    // The target's IDropTarget (not add-referenced), for callers that drive a drop themselves.
    IDropTarget* GetInterface();

    virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual void OnDragLeave(CWnd* pWnd);
    virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
    // -1: let OnDrop handle the drop with dropDefault.
    virtual DROPEFFECT OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault,
                                DROPEFFECT dropList, CPoint point);

private:
    struct XDropTarget : IDropTarget {
        COleDropTarget* m_pOwner = nullptr;
        LONG m_nRefs = 1;
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
        ULONG STDMETHODCALLTYPE AddRef() override;
        ULONG STDMETHODCALLTYPE Release() override;
        HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* pData, DWORD keys, POINTL pt, DWORD* pEffect) override;
        HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL pt, DWORD* pEffect) override;
        HRESULT STDMETHODCALLTYPE DragLeave() override;
        HRESULT STDMETHODCALLTYPE Drop(IDataObject* pData, DWORD keys, POINTL pt, DWORD* pEffect) override;
    };
    CPoint ToClient(POINTL pt) const;
    // The data of the drag now over the window, held until it leaves or drops.
    void AttachData(IDataObject* pData);

    XDropTarget m_xDropTarget;
    HWND m_hWnd = nullptr;
    COleDataObject m_dataObject;        // the data of the drag over the window
    DROPEFFECT m_dropEffectCurrent = DROPEFFECT_NONE;
};
