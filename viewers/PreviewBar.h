// CPreviewBar: the main frame's "Image Preview" pane; it hosts one CPreviewWnd (with
// its GIF player) filling its client area and forwards the frame's requests to it.
#pragma once

#include "framework/DockablePane.h"
#include "viewers/PreviewWnd.h"

class CPreviewBar : public CDockablePane {
public:
    static constexpr UINT kPaneId = 32800;
    static constexpr UINT kPreviewId = 1234567;

    void ClearPreview() { m_preview.ReleaseImageIfIdle(); }
    void ShowFile(LPCWSTR path) { m_preview.ShowFile(path); }
    // Decrypted with the program's current file key.
    void ShowEncryptedFile(LPCWSTR path) { m_preview.ShowEncryptedFile(path); }
    void StopLoading() { m_preview.StopLoaders(); }

    CPreviewWnd m_preview;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnSize(UINT nType, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()
};
