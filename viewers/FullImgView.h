// CFullImgView: the secure image viewer, a modeless top-level window that shows one
// picture (or plays a GIF) through a CPreviewWnd at full size, decrypting encrypted
// files into memory only, with the program's current file key: the viewer never holds
// a password. It opens where the last viewer was closed, stores its place when it is
// closed, deletes itself when it goes and then clears its opener's pointer to it.
#pragma once

#include "framework/Dialog.h"
#include "viewers/PreviewWnd.h"

class CFullImgView : public CDialogEx {
public:
    CFullImgView();

    BOOL CreateModeless(CWnd* parent);
    void ShowFile(LPCWSTR path);
    void ShowEncryptedFile(LPCWSTR path);
    // Closes the viewer as its close box does: its place is stored, then it goes.
    void Close();
    // Stores the window's placement as the profile string "WindowPlacement" of `section`.
    BOOL SaveWindowPlacement(LPCWSTR section, BOOL useWindowRect);
    // Moves the window to the rectangle SaveWindowPlacement stored in `section`, when
    // there is one that is well formed and lies on a monitor; true when it moved.
    BOOL RestoreWindowPlacement(LPCWSTR section);

    CPreviewWnd m_preview;
    // The opener's pointer to this viewer, cleared when the viewer goes; may be null.
    CFullImgView** m_ppOwnerSlot = nullptr;
    BOOL m_bEncrypted = FALSE;
    CString m_strPath;
    // The name the title shows (an encrypted file's original name); empty: the path's.
    CString m_strDisplayName;

    static constexpr UINT kPreviewId = 1234567;
    static constexpr wchar_t kPlacementSection[] = L"ImageViewSize";

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    void OnSize(UINT nType, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()
};
