// The thumbnail browser's items: the cells of its grid (CBrowserEntry), the ring of
// thumbnail slots its loader fills (CThumbSlot), and the file-name tests that decide
// what is listed and what gets a thumbnail.
#pragma once

#include "framework/base/String.h"
#include "viewers/ISImageEx.h"
#include "viewers/ThumbBitmap.h"

#include <atomic>

// One cell of the grid.
struct CBrowserEntry {
    CString m_path;          // full path; the parent entry is the folder followed by ".."
    // What the user sees for an encrypted item: the folder followed by the stored
    // original name (a file) or the path with its name deciphered (a folder); else empty.
    CString m_displayName;
    BYTE m_bFolder = 0;
    BYTE m_bSelected = 0;

    bool IsEncrypted() const { return !m_displayName.IsEmpty(); }
    bool IsParent() const;
};

// One thumbnail of the loader's ring. The key, flags and generation are written on the
// UI thread under the browser's slot lock; the loader reads them under the same lock.
// The pictures are only ever touched on the UI thread: the loader hands them over by
// message.
struct CThumbSlot {
    CString m_keyPath;       // empty: free
    // Once loaded: the thumbnail ready to draw; the picture itself (24 bits, or 32 with
    // the alpha of a picture with transparent pixels) only when that bitmap could not
    // be made.
    CThumbBitmap m_bitmap;
    CISImageEx m_image;
    BYTE m_bLoaded = 0;
    BYTE m_bWanted = 0;      // the slot's entry was visible at the last paint
    BYTE m_bTaken = 0;       // a decoder is making the current request
    // Changes whenever the slot is given another path or reset, so that a picture the
    // loader made for an earlier request is recognised and dropped.
    std::atomic<unsigned> m_generation{0};
};

// Names the browser lists as files on their own extension (the last four characters,
// lower-cased): the pictures and ".mpg".
bool IsListedFileName(const CString& name);
// Names of pictures: what gets a thumbnail and opens in the image viewer. Also the test
// for the stored names of encrypted files.
bool IsPictureFileName(const CString& name);
// The part after the last "\" (the whole text when there is none).
CString NameOfPath(const CString& path);
