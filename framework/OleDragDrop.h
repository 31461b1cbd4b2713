// Drag and drop through OLE: COleDataSource offers global memory blocks per clipboard
// format and runs the drag; COleDropSource decides when the drag ends and which cursor
// shows; dropped data is read through COleDataObject (OleDataObject.h).
// Simplified: data is offered in global memory only (no streams, storages or delayed
// rendering), and a data source takes no data set by the drop target.
#pragma once

#include <windows.h>
#include <ole2.h>

#include "framework/OleDataObject.h"

#include <vector>

class CWnd;

class COleDropSource {
public:
    COleDropSource() { m_xDropSource.m_pOwner = this; }
    virtual ~COleDropSource() = default;
    COleDropSource(const COleDropSource&) = delete;
    COleDropSource& operator=(const COleDropSource&) = delete;

    // Escape cancels; releasing the mouse buttons drops; S_OK goes on.
    virtual SCODE QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState);
    // The system's cursors for each effect.
    virtual SCODE GiveFeedback(DROPEFFECT dropEffect);
    // Called once before the drag starts; FALSE cancels it.
    virtual BOOL OnBeginDrag(CWnd* pWnd);

    // The IDropSource that DoDragDrop is given; lives as long as this object.
    IDropSource* GetInterface() { return &m_xDropSource; }

private:
    struct XDropSource : IDropSource {
        COleDropSource* m_pOwner = nullptr;
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
        ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
        HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState) override;
        HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD dwEffect) override;
    } m_xDropSource;
};

// Reference counted: made with new, given up with InternalRelease (a drop target may
// hold it a while longer). Cached blocks belong to the source and are freed with it.
class COleDataSource : public IDataObject {
public:
    COleDataSource() = default;
    COleDataSource(const COleDataSource&) = delete;
    COleDataSource& operator=(const COleDataSource&) = delete;

    // Takes over hGlobal as the data of cfFormat (content aspect, index -1).
    void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal);
    // Runs a modal drag of this data with the given allowed effects; the effect the drop
    // target chose, DROPEFFECT_NONE when the drag was cancelled or not started.
    DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE, COleDropSource* pDropSource = nullptr);
    ULONG InternalRelease() { return Release(); }
    // The data object to hand to a drop target directly (not add-referenced).
    IDataObject* GetInterface() { return this; }

    // IDataObject: data is handed out as copies of the cached blocks.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* pFormat, STGMEDIUM* pMedium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return DATA_E_FORMATETC; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* pFormat) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* pIn, FORMATETC* pOut) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppEnum) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    virtual ~COleDataSource();
    struct Entry {
        FORMATETC format;
        HGLOBAL hGlobal;
    };
    const Entry* Find(const FORMATETC* pFormat) const;

    LONG m_refs = 1;
    std::vector<Entry> m_entries;
};
