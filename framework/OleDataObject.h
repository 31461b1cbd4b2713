// COleDataObject: the reading side of an OLE data object, the one the clipboard offers
// or the one a drop brings. It holds one IDataObject and hands its data out as global
// memory blocks in the asked clipboard format.
#pragma once

#include <windows.h>

#include <ole2.h>

// What a drop does with the data: DROPEFFECT_NONE, _COPY, _MOVE or _LINK.
using DROPEFFECT = DWORD;

class COleDataObject {
public:
    COleDataObject() = default;
    ~COleDataObject() { Release(); }
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    // Takes the data object the clipboard offers now. FALSE when OLE cannot give it
    // (OLE must be initialised on the calling thread).
    BOOL AttachClipboard();
    // Takes a data object; with bAutoRelease it is released with this reader.
    void Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease = TRUE);
    void Release();

    BOOL IsDataAvailable(CLIPFORMAT cfFormat) const;
    // The data in that format as a global memory block of the caller's, who frees it with
    // GlobalFree; null when the format is not offered as global memory.
    HGLOBAL GetGlobalData(CLIPFORMAT cfFormat) const;

private:
    LPDATAOBJECT m_lpDataObject = nullptr;
    BOOL m_bAutoRelease = TRUE;
};
