// CMultipleSelectorBrowser: the mouse, the keyboard, scrolling with its bounce, the
// type-ahead filter and the enlarged view.
#include "viewers/MultipleSelectorBrowser.h"

#include "imaging/resample/Resize.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A press that moves more than this many pixels vertically scrolls the grid.
constexpr int kDragThreshold = 4;
// The enlarged view keeps this margin to the client edges, and needs this much width.
constexpr int kEnlargedMargin = 60;
constexpr int kEnlargedMinWidth = 180;
// The filter holds at most this many characters.
constexpr int kMaxSearch = 11;

} // namespace

int CMultipleSelectorBrowser::HitTest(int x, int y) const
{
    return m_grid.HitTest(ClientRect().Width(), CPoint(x, y));
}

void CMultipleSelectorBrowser::SendToParent(UINT message, WPARAM wParam)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(message, wParam, 0);
}

bool CMultipleSelectorBrowser::IsOnTrack(CPoint point) const
{
    return m_grid.m_minOffset < 0 && m_trackRect.PtInRect(point);
}

void CMultipleSelectorBrowser::EndPress()
{
    m_bPressed = FALSE;
    if (::GetCapture() == m_hWnd)
        ReleaseCapture();
}

BOOL CMultipleSelectorBrowser::ScrollByWheel(UINT, short delta, int, int)
{
    if (!m_hWnd)
        return FALSE;
    m_grid.ScrollByWheel(delta);
    Invalidate();
    return TRUE;
}

void CMultipleSelectorBrowser::OnTimer(UINT_PTR nIDEvent)
{
    KillTimer(nIDEvent);
    if (nIDEvent != kBounceTimer)
        return;
    // The next paint re-arms the timer while the grid is still out of range.
    m_grid.BounceStep();
    Invalidate();
}

void CMultipleSelectorBrowser::TrackPressOnScrollBar(CPoint point)
{
    const int trackHeight = m_trackRect.Height();
    if (m_thumbRect.PtInRect(point)) {
        m_grabOffset = m_thumbRect.top + m_grid.ThumbHeight(trackHeight) / 2 - point.y;
    } else {
        m_grabOffset = 0;
        m_grid.ScrollThumbTo(trackHeight, point.y);
    }
}

void CMultipleSelectorBrowser::OnLButtonDown(UINT, CPoint point)
{
    m_bThumbDrag = FALSE;
    m_grabOffset = 0;
    SetFocus();
    if (CloseEnlarged())
        return;
    if (!m_strSearch.IsEmpty() && m_escRect.PtInRect(point)) {
        m_strSearch.Empty();
        RefreshAndTop();
        return;
    }
    m_bDragScrolled = FALSE;
    if (IsOnTrack(point)) {
        m_bScrollBarHot = TRUE;
        m_bThumbDrag = TRUE;
        m_pressedIndex = -1;
        TrackPressOnScrollBar(point);
    } else {
        m_pressedIndex = HitTest(point.x, point.y);
        m_strCurrentItem = GetEntryPath(m_pressedIndex);
        m_hoverIndex = m_focusIndex = m_pressedIndex;
        m_bSearchSelected = TRUE;
    }
    m_bPressed = TRUE;
    m_pressPoint = m_lastPoint = point;
    ::SetCapture(m_hWnd);
    Invalidate();
}

void CMultipleSelectorBrowser::OnMouseMove(UINT, CPoint point)
{
    if (m_bPressed) {
        if (m_bThumbDrag) {
            m_grid.ScrollThumbTo(m_trackRect.Height(), point.y + m_grabOffset);
            Invalidate();
        } else {
            if (!m_bDragScrolled && std::abs(point.y - m_pressPoint.y) > kDragThreshold) {
                // From now on the press scrolls and no longer clicks an entry.
                m_bDragScrolled = TRUE;
                m_pressedIndex = -1;
            }
            if (m_bDragScrolled) {
                // Unclamped: the bounce corrects it after the release.
                m_grid.m_offset += point.y - m_lastPoint.y;
                Invalidate();
            }
        }
        m_lastPoint = point;
        return;
    }
    m_bDragScrolled = FALSE;
    const int oldHover = m_hoverIndex;
    const BOOL oldHot = m_bScrollBarHot;
    if (IsOnTrack(point)) {
        m_bScrollBarHot = TRUE;
        m_hoverIndex = -1;
        if (!m_bTrackingLeave) {
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, m_hWnd, 0};
            m_bTrackingLeave = TrackMouseEvent(&track);
        }
    } else {
        m_bScrollBarHot = FALSE;
        m_hoverIndex = HitTest(point.x, point.y);
    }
    if (oldHover != m_hoverIndex || oldHot != m_bScrollBarHot)
        Invalidate();
}

LRESULT CMultipleSelectorBrowser::OnMouseLeave(WPARAM, LPARAM)
{
    m_bTrackingLeave = FALSE;
    m_bScrollBarHot = FALSE;
    Invalidate();
    return 0;
}

void CMultipleSelectorBrowser::OnLButtonUp(UINT, CPoint)
{
    m_bScrollBarHot = FALSE;
    m_bThumbDrag = FALSE;
    if (::GetCapture() == m_hWnd)
        ReleaseCapture();
    const BOOL dragged = m_bDragScrolled;
    m_bDragScrolled = FALSE;
    if (m_bPressed) {
        m_bPressed = FALSE;
        // A drag tells the parent about the entry pressed at its start; a press on the
        // scroll bar tells nothing.
        if (m_pressedIndex != -1 || dragged)
            SendToParent(WM_LIST_SELCHANGE);
    }
    if (m_hWnd)
        Invalidate();
}

void CMultipleSelectorBrowser::OnLButtonDblClk(UINT, CPoint)
{
    if (m_pressedIndex == -1) {
        EndPress();
        return;
    }
    if (const CBrowserEntry* entry = GetEntry(m_pressedIndex)) {
        if (entry->m_bFolder) {
            const CString path = entry->m_path;   // the entries go with the listing
            m_strSearch.Empty();
            BrowseFolder(path);
            SendToParent(WM_SHOW_FOLDER, 1);
        } else {
            SendToParent(WM_OPEN_SECURE, 1);
        }
    }
    EndPress();
}

void CMultipleSelectorBrowser::OnRButtonDown(UINT, CPoint point)
{
    if (CloseEnlarged())
        return;
    const int index = HitTest(point.x, point.y);
    if (GetEntry(index))
        ShowEnlarged(index);
}

BOOL CMultipleSelectorBrowser::OnSetCursor(CWnd*, UINT, UINT)
{
    // The hand while the scroll bar is pressed.
    if (m_bPressed && m_pressedIndex == -1 && !m_bDragScrolled && m_hHandCursor) {
        ::SetCursor(m_hHandCursor);
        return TRUE;
    }
    return static_cast<BOOL>(Default());
}

BOOL CMultipleSelectorBrowser::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && m_bKeyboard && m_hWnd && IsWindowEnabled()) {
        CRect window;
        GetWindowRect(&window);
        // Esc closes the enlarged view wherever the mouse is: the view holds the focus.
        // Other keys are the browser's while the mouse is over it: where the cursor stood
        // when the key came, as the message says, not where it has gone since.
        const bool closing = pMsg->wParam == VK_ESCAPE && m_enlarged.IsValid();
        if (closing || window.PtInRect(pMsg->pt)) {
            const bool altOrCtrl = GetKeyState(VK_MENU) < 0 || GetKeyState(VK_CONTROL) < 0;
            if (HandleKey(static_cast<UINT>(pMsg->wParam), altOrCtrl))
                return TRUE;
        }
    }
    return CWnd::PreTranslateMessage(pMsg);
}

bool CMultipleSelectorBrowser::HandleKey(UINT key, bool altOrCtrl)
{
    // Esc first closes the enlarged view and does nothing else.
    if (key == VK_ESCAPE && CloseEnlarged())
        return true;
    const int width = ClientRect().Width(), height = ClientRect().Height();
    bool scrolled = true;
    switch (key) {
    case VK_HOME:
        m_grid.ScrollHome();
        break;
    case VK_END:
        m_grid.ScrollEnd();
        break;
    case VK_NEXT:
        m_grid.PageDown(height);
        break;
    case VK_PRIOR:
        m_grid.PageUp(height);
        break;
    case VK_UP:
    case VK_LEFT:
        m_grid.ScrollLine(width, true);
        break;
    case VK_DOWN:
    case VK_RIGHT:
        m_grid.ScrollLine(width, false);
        break;
    default:
        scrolled = false;
        break;
    }
    if (scrolled) {
        if ((key == VK_HOME || key == VK_END) && !m_bPressed && m_hWnd)
            SetTimer(kBounceTimer, kBounceInterval, nullptr);
        if (m_hWnd)
            Invalidate();
        return false;
    }
    if (key == VK_SHIFT || altOrCtrl)
        return false;
    if (m_bSearchSelected) {
        m_strSearch.Empty();
        m_bSearchSelected = FALSE;
    }
    if (key == VK_BACK) {
        if (!m_strSearch.IsEmpty())
            m_strSearch.Truncate(m_strSearch.GetLength() - 1);
    } else if (key == VK_ESCAPE) {
        m_strSearch.Empty();
    } else if (((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) && m_strSearch.GetLength() < kMaxSearch) {
        m_strSearch += static_cast<wchar_t>(key);
    }
    RefreshAndTop();
    return true;
}

bool CMultipleSelectorBrowser::LoadEnlarged(const CString& path, const CRect& area)
{
    m_enlarged.Release();
    m_enlarged.SetTargetBox(static_cast<UINT>(area.Width()), static_cast<UINT>(area.Height()));
    bool loaded = false;
    if (IsEncryptedFilePath(path)) {
        CString original;
        if (m_fileCipher.DecryptToMemory(path, original) == 0 && m_fileCipher.m_pDecrypted &&
            m_fileCipher.m_nDecryptedSize > 0) {
            loaded = m_enlarged.LoadFromMemory(m_fileCipher.m_pDecrypted, m_fileCipher.m_nDecryptedSize, kImgUnknown, 0,
                                               original) == 0;
        }
        // The plaintext is not kept until the next decryption.
        if (m_fileCipher.m_pDecrypted)
            SecureZeroMemory(m_fileCipher.m_pDecrypted, m_fileCipher.m_nDecryptedSize);
    } else {
        const int type = CISImageEx::AlphaTypeFromPath(path, CISImageEx::TypeFromExtension(path));
        loaded = type != kImgUnknown && m_enlarged.LoadFromFile(path, type, 0) == 0;
    }
    // Transparent pixels show the frame the picture is drawn in.
    if (loaded && m_enlarged.IsValid() && m_enlarged.ConvertTo24BitOver(kEnlargedFrame) == 0)
        return true;
    m_enlarged.Release();
    return false;
}

bool CMultipleSelectorBrowser::CloseEnlarged()
{
    if (!m_enlarged.IsValid())
        return false;
    m_enlarged.Release();
    if (m_hWnd)
        Invalidate();
    return true;
}

void CMultipleSelectorBrowser::OnKillFocus(CWnd* pNewWnd)
{
    CWnd::OnKillFocus(pNewWnd);
    CloseEnlarged();
}

void CMultipleSelectorBrowser::ShowEnlarged(int index)
{
    if (CloseEnlarged())
        return;
    const CBrowserEntry* entry = GetEntry(index);
    if (!entry || entry->m_bFolder || !m_hWnd)
        return;
    CRect area;
    GetClientRect(&area);
    area.DeflateRect(kEnlargedMargin, kEnlargedMargin);
    if (area.Width() < kEnlargedMinWidth || area.Height() <= 0)
        return;
    // Taken before the picture shows, so that losing the focus closes it (a right-click
    // does not move the focus by itself).
    SetFocus();
    if (!LoadEnlarged(entry->m_path, area))
        return;
    const UINT width = m_enlarged.GetWidth(), height = m_enlarged.GetHeight();
    // The stored size: a JPEG may have been decoded at a reduced DCT scale.
    const bool jpeg = m_enlarged.GetFileType() == kImgJpeg && m_enlarged.GetFullWidth() > 0;
    const UINT fullWidth = jpeg ? m_enlarged.GetFullWidth() : width;
    const UINT fullHeight = jpeg ? m_enlarged.GetFullHeight() : height;
    if (width > static_cast<UINT>(area.Width()) || height > static_cast<UINT>(area.Height())) {
        const double scale = std::max(static_cast<double>(width) / area.Width(), static_cast<double>(height) / area.Height());
        m_enlarged.ResizeTo(CSize(std::max(1, static_cast<int>(width / scale)), std::max(1, static_cast<int>(height / scale))),
                            VevArevoz::kISResizeBicubic);
    }
    // What the user sees: an encrypted file's stored name, not its name on disk.
    const CString& name = entry->IsEncrypted() ? entry->m_displayName : entry->m_path;
    m_enlargedCaption.Format(L"%s (%ux%u)", static_cast<LPCWSTR>(name), fullWidth, fullHeight);
    Invalidate();
}
