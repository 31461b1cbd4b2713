// CFullImgView: the secure image viewer, a modeless top-level window that shows one
// picture through a CPreviewWnd at full size, decrypting encrypted files into memory
// only. It deletes itself when it is closed and then clears its opener's pointer to it.
#pragma once

#include "framework/Dialog.h"
#include "viewers/PreviewWnd.h"

class CFullImgView : public CDialogEx {
public:
    CFullImgView();

    BOOL CreateModeless(CWnd* parent);
    void ShowFile(LPCWSTR path);
    void ShowEncryptedFile(LPCWSTR path, LPCWSTR password);
    // Stores the window's placement as the profile string "WindowPlacement" of `section`.
    BOOL SaveWindowPlacement(LPCWSTR section, BOOL useWindowRect);

    CPreviewWnd m_preview;
    // The opener's pointer to this viewer, cleared when the viewer goes; may be null.
    CFullImgView** m_ppOwnerSlot = nullptr;
    BOOL m_bEncrypted = FALSE;
    CString m_strPath;
    CString m_strPassword;

    static constexpr UINT kPreviewId = 1234567;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    void OnSize(UINT nType, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()
};
