#include "framework/FrameWndEx.h"

#include "framework/DockablePane.h"
#include "framework/MenuBar.h"
#include "framework/PaneDivider.h"
#include "framework/ToolBar.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CFrameWndEx, CFrameWnd)

BEGIN_MESSAGE_MAP(CFrameWndEx, CFrameWnd)
    ON_WM_CLOSE()
    ON_WM_MEASUREITEM()
    ON_WM_DRAWITEM()
END_MESSAGE_MAP()

namespace {

const int kMinPaneSize = 30;

} // namespace

CFrameWndEx::~CFrameWndEx()
{
    for (DockedPane& entry : m_column)
        delete entry.divider;
    delete m_pColumnDivider;
}

BOOL CFrameWndEx::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    if (!CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext))
        return FALSE;   // `this` is gone
    LoadWorkspace();
    RecalcLayout();
    return TRUE;
}

void CFrameWndEx::OnClose()
{
    SaveWorkspace();
    CFrameWnd::OnClose();
}

void CFrameWndEx::DockPane(CBasePane* pBar)
{
    auto* pPane = dynamic_cast<CDockablePane*>(pBar);
    if (!pPane) {
        RecalcLayout();
        return;
    }
    auto it = std::find_if(m_column.begin(), m_column.end(), [&](const DockedPane& e) { return e.pane == pPane; });
    if (it == m_column.end()) {
        auto* divider = new CPaneDivider(this, pPane);
        divider->Create();
        m_column.push_back(DockedPane{pPane, pPane->GetInitialSize().cy, divider});
    }
    if (m_nColumnWidth == 0)
        m_nColumnWidth = pPane->GetInitialSize().cx;
    if (!m_pColumnDivider) {
        m_pColumnDivider = new CPaneDivider(this, nullptr);
        m_pColumnDivider->Create();
    }
    RecalcLayout();
}

void CFrameWndEx::DockPaneNextTo(CDockablePane* pPane, CDockablePane* pTarget, BOOL bBelow)
{
    DockPane(pPane);
    auto it = std::find_if(m_column.begin(), m_column.end(), [&](const DockedPane& e) { return e.pane == pPane; });
    DockedPane moved = *it;
    m_column.erase(it);
    auto target = std::find_if(m_column.begin(), m_column.end(), [&](const DockedPane& e) { return e.pane == pTarget; });
    if (target == m_column.end())
        m_column.push_back(moved);
    else
        m_column.insert(bBelow ? target + 1 : target, moved);
    RecalcLayout();
}

void CFrameWndEx::ShowPane(CBasePane* pBar, BOOL bShow, BOOL bDelay, BOOL bActivate)
{
    pBar->ShowPane(bShow, bDelay, bActivate);
}

void CFrameWndEx::RecalcLayout(BOOL bNotify)
{
    CFrameWnd::RecalcLayout(bNotify);
}

void CFrameWndEx::LayoutBars(CRect& rect)
{
    CFrameWnd::LayoutBars(rect);

    std::vector<DockedPane*> visible;
    for (DockedPane& entry : m_column) {
        if (entry.pane->m_hWnd && entry.pane->IsVisible())
            visible.push_back(&entry);
        else if (entry.divider->m_hWnd)
            entry.divider->ShowWindow(SW_HIDE);
    }
    if (visible.empty()) {
        if (m_pColumnDivider && m_pColumnDivider->m_hWnd)
            m_pColumnDivider->ShowWindow(SW_HIDE);
        return;
    }

    const int t = CPaneDivider::Thickness();
    int width = (std::max)(kMinPaneSize, (std::min)(m_nColumnWidth, rect.Width() - kMinPaneSize - t));
    int available = rect.Height() - static_cast<int>(visible.size() - 1) * t;
    // Every pane after the first keeps its height while the first keeps at least the minimum.
    std::vector<int> heights(visible.size());
    int rest = available;
    for (size_t i = visible.size(); i-- > 1;) {
        int room = rest - kMinPaneSize * static_cast<int>(i);
        heights[i] = (std::max)(0, (std::min)(visible[i]->height, room));
        rest -= heights[i];
    }
    heights[0] = (std::max)(0, rest);

    int y = rect.top;
    for (size_t i = 0; i < visible.size(); ++i) {
        if (i > 0) {
            visible[i]->divider->MoveWindow(rect.left, y, width, t);
            visible[i]->divider->ShowWindow(SW_SHOWNA);
            y += t;
        } else {
            visible[i]->divider->ShowWindow(SW_HIDE);
        }
        visible[i]->pane->MoveWindow(rect.left, y, width, heights[i]);
        y += heights[i];
    }
    m_pColumnDivider->MoveWindow(rect.left + width, rect.top, t, rect.Height());
    m_pColumnDivider->ShowWindow(SW_SHOWNA);
    rect.left += width + t;
}

void CFrameWndEx::SetColumnWidth(int width)
{
    m_nColumnWidth = (std::max)(kMinPaneSize, width);
    RecalcLayout();
}

void CFrameWndEx::SetPaneHeight(CDockablePane* pPane, int height)
{
    for (DockedPane& entry : m_column) {
        if (entry.pane == pPane)
            entry.height = (std::max)(kMinPaneSize, height);
    }
    RecalcLayout();
}

BOOL CFrameWndEx::OnShowPopupMenu(CMFCPopupMenu*)
{
    return TRUE;
}

BOOL CFrameWndEx::OnInitPopupMenu(HMENU hPopup)
{
    CMFCPopupMenu popup(hPopup, CMFCToolBar::GetDroppedDownButton(hPopup));
    return OnShowPopupMenu(&popup);
}

void CFrameWndEx::OnPopupMenuUpdated(HMENU hPopup)
{
    // Commands with a small toolbar image show it in the menu (drawn on WM_DRAWITEM); a
    // checked item shows its check mark instead, which the native menu draws in the
    // image's place.
    int count = ::GetMenuItemCount(hPopup);
    for (int i = 0; i < count; ++i) {
        UINT id = ::GetMenuItemID(hPopup, i);
        if (id == 0 || id == static_cast<UINT>(-1) || !CMFCToolBar::HasMenuImage(id))
            continue;
        bool checked = (::GetMenuState(hPopup, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) != 0;
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_BITMAP;
        info.hbmpItem = checked ? nullptr : HBMMENU_CALLBACK;
        ::SetMenuItemInfoW(hPopup, static_cast<UINT>(i), TRUE, &info);
    }
}

void CFrameWndEx::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    if (lpMeasureItemStruct->CtlType != ODT_MENU) {
        CFrameWnd::OnMeasureItem(nIDCtl, lpMeasureItemStruct);
        return;
    }
    SIZE size = CMFCToolBar::GetMenuImageSize();
    lpMeasureItemStruct->itemWidth = static_cast<UINT>(size.cx);
    lpMeasureItemStruct->itemHeight = static_cast<UINT>(size.cy);
}

void CFrameWndEx::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (lpDrawItemStruct->CtlType != ODT_MENU) {
        CFrameWnd::OnDrawItem(nIDCtl, lpDrawItemStruct);
        return;
    }
    SIZE size = CMFCToolBar::GetMenuImageSize();
    const RECT& rc = lpDrawItemStruct->rcItem;
    int y = rc.top + ((rc.bottom - rc.top) - size.cy) / 2;
    CMFCToolBar::DrawMenuImage(lpDrawItemStruct->hDC, lpDrawItemStruct->itemID, rc.left, y,
                               (lpDrawItemStruct->itemState & ODS_GRAYED) != 0);
}
