#include "framework/OleDataObject.h"

#include <cstring>

namespace {

FORMATETC GlobalFormat(CLIPFORMAT cfFormat)
{
    return FORMATETC{cfFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

} // namespace

BOOL COleDataObject::AttachClipboard()
{
    Release();
    LPDATAOBJECT data = nullptr;
    if (FAILED(::OleGetClipboard(&data)) || !data)
        return FALSE;
    Attach(data, TRUE);
    return TRUE;
}

void COleDataObject::Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease)
{
    Release();
    m_lpDataObject = lpDataObject;
    m_bAutoRelease = bAutoRelease;
}

void COleDataObject::Release()
{
    if (m_lpDataObject && m_bAutoRelease)
        m_lpDataObject->Release();
    m_lpDataObject = nullptr;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat) const
{
    if (!m_lpDataObject || cfFormat == 0)
        return FALSE;
    FORMATETC format = GlobalFormat(cfFormat);
    return m_lpDataObject->QueryGetData(&format) == S_OK;
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat) const
{
    if (!m_lpDataObject || cfFormat == 0)
        return nullptr;
    FORMATETC format = GlobalFormat(cfFormat);
    STGMEDIUM medium{};
    if (FAILED(m_lpDataObject->GetData(&format, &medium)))
        return nullptr;
    if (medium.tymed != TYMED_HGLOBAL || !medium.hGlobal) {
        ::ReleaseStgMedium(&medium);
        return nullptr;
    }
    if (!medium.pUnkForRelease)
        return medium.hGlobal;   // ours already

    // The block stays its owner's: hand out a copy.
    HGLOBAL copy = nullptr;
    SIZE_T size = ::GlobalSize(medium.hGlobal);
    const void* source = ::GlobalLock(medium.hGlobal);
    if (source) {
        copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
        void* target = copy ? ::GlobalLock(copy) : nullptr;
        if (target) {
            std::memcpy(target, source, size);
            ::GlobalUnlock(copy);
        } else if (copy) {
            copy = ::GlobalFree(copy);
        }
        ::GlobalUnlock(medium.hGlobal);
    }
    ::ReleaseStgMedium(&medium);
    return copy;
}
