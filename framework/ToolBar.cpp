#include "framework/ToolBar.h"

#include "framework/CmdUI.h"
#include "framework/FrameWnd.h"
#include "framework/ToolBarResource.h"
#include "framework/base/Module.h"

#include <algorithm>
#include <map>

IMPLEMENT_DYNAMIC(CMFCToolBar, CPane)

const UINT AFX_WM_RESETTOOLBAR = ::RegisterWindowMessageW(L"TOOLBAR_RESETTOOLBAR");
const UINT AFX_WM_TOOLBARMENU = ::RegisterWindowMessageW(L"TOOLBAR_POPUPMENU");

namespace {

SIZE g_sizeButton{23, 22};
SIZE g_sizeImage{16, 15};
SIZE g_sizeMenuImage{16, 16};

// Small images of commands for menus, shared by every toolbar.
struct MenuImages {
    HIMAGELIST list = nullptr;
    std::map<UINT, int> index;
    ~MenuImages()
    {
        if (list)
            ImageList_Destroy(list);
    }
};

MenuImages& SharedMenuImages()
{
    static MenuImages images;
    return images;
}

std::map<UINT, int>& CommandImages()
{
    static std::map<UINT, int> images;
    return images;
}

std::vector<CMFCToolBar*>& AllToolbars()
{
    static std::vector<CMFCToolBar*> toolbars;
    return toolbars;
}

struct DroppedDown {
    HMENU menu = nullptr;
    CMFCToolBarMenuButton* button = nullptr;
};
DroppedDown g_dropped;

void AddMenuImages(UINT bitmapId, const std::vector<UINT>& items)
{
    MenuImages& shared = SharedMenuImages();
    HIMAGELIST strip = AfxLoadImageStrip(bitmapId, g_sizeMenuImage);
    if (!strip)
        return;
    if (!shared.list)
        shared.list = ImageList_Create(g_sizeMenuImage.cx, g_sizeMenuImage.cy, ILC_COLOR24 | ILC_MASK, 16, 16);
    int image = 0;
    for (UINT id : items) {
        if (id == 0)
            continue;
        if (image >= ImageList_GetImageCount(strip))
            break;
        HICON icon = ImageList_GetIcon(strip, image, ILD_TRANSPARENT);
        shared.index[id] = ImageList_ReplaceIcon(shared.list, -1, icon);
        ::DestroyIcon(icon);
        ++image;
    }
    ImageList_Destroy(strip);
}

// Applies a button's enabled and checked state to the native button or its control.
class CToolCmdUI : public CCmdUI {
public:
    explicit CToolCmdUI(CMFCToolBar* bar) : m_bar(bar) {}
    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        if (HWND control = m_button->GetHwnd()) {
            // A control being disabled gives the keyboard focus back to the frame.
            HWND focus = ::GetFocus();
            if (!bOn && (focus == control || ::IsChild(control, focus)) && m_bar->GetDockSiteFrameWnd())
                m_bar->GetDockSiteFrameWnd()->SetFocus();
            if (::IsWindowEnabled(control) != bOn)
                ::EnableWindow(control, bOn);
        } else {
            m_bar->SendMessage(TB_ENABLEBUTTON, m_button->m_nNativeID, MAKELPARAM(bOn != FALSE, 0));
        }
    }
    void SetCheck(int nCheck) override
    {
        if (!m_button->GetHwnd())
            m_bar->SendMessage(TB_CHECKBUTTON, m_button->m_nNativeID, MAKELPARAM(nCheck != 0, 0));
    }
    void SetText(LPCWSTR) override {}

    CMFCToolBarButton* m_button = nullptr;

private:
    CMFCToolBar* m_bar;
};

} // namespace

BEGIN_MESSAGE_MAP(CMFCToolBar, CPane)
    ON_NOTIFY_REFLECT(TBN_DROPDOWN, &CMFCToolBar::OnDropDown)
    ON_NOTIFY_REFLECT(TBN_HOTITEMCHANGE, &CMFCToolBar::OnHotItemChange)
    ON_NOTIFY_EX_RANGE(TTN_GETDISPINFOW, 0, 0xFFFFFFFF, &CMFCToolBar::OnControlToolTip)
    ON_WM_CONTEXTMENU()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CMFCToolBar::~CMFCToolBar()
{
    auto& all = AllToolbars();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    m_buttons.clear();
    if (m_hImages)
        ImageList_Destroy(m_hImages);
    if (m_hHotImages)
        ImageList_Destroy(m_hHotImages);
}

void CMFCToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage)
{
    g_sizeButton = sizeButton;
    g_sizeImage = sizeImage;
}

void CMFCToolBar::SetMenuSizes(SIZE, SIZE sizeImage)
{
    g_sizeMenuImage = sizeImage;
}

SIZE CMFCToolBar::GetMenuImageSize()
{
    return g_sizeMenuImage;
}

const std::vector<CMFCToolBar*>& CMFCToolBar::GetAllToolbars()
{
    return AllToolbars();
}

BOOL CMFCToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect, UINT nID)
{
    DWORD windowStyle = TakeBarStyle(dwStyle, pParentWnd);
    DWORD style = windowStyle | WS_CHILD | WS_CLIPSIBLINGS | dwCtrlStyle | CCS_NODIVIDER | CCS_NORESIZE |
                  CCS_NOPARENTALIGN | TBSTYLE_TRANSPARENT;
    if (m_dwStyle & CBRS_TOOLTIPS)
        style |= TBSTYLE_TOOLTIPS;
    if (!CWnd::CreateEx(0, TOOLBARCLASSNAMEW, nullptr, style, CRect(0, 0, 100, 30), pParentWnd, nID))
        return FALSE;
    SetOwner(m_pDockSite);
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    SendMessage(TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    AllToolbars().push_back(this);
    return TRUE;
}

BOOL CMFCToolBar::LoadToolBar(UINT uiResID, UINT uiColdResID, UINT uiMenuResID, BOOL, UINT, UINT, UINT uiHotResID)
{
    std::vector<UINT> items;
    SIZE imageSize{};
    if (!AfxReadToolBarLayout(uiResID, items, imageSize))
        return FALSE;
    imageSize = g_sizeImage;

    if (m_hImages)
        ImageList_Destroy(m_hImages);
    if (m_hHotImages)
        ImageList_Destroy(m_hHotImages);
    m_hImages = AfxLoadImageStrip(uiColdResID ? uiColdResID : uiResID, imageSize);
    m_hHotImages = AfxLoadImageStrip(uiHotResID ? uiHotResID : uiResID, imageSize);
    if (!m_hImages)
        return FALSE;
    SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_hImages));
    SendMessage(TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(m_hHotImages ? m_hHotImages : m_hImages));
    if (uiMenuResID)
        AddMenuImages(uiMenuResID, items);

    m_buttons.clear();
    int image = 0;
    for (UINT id : items) {
        if (id == 0) {
            m_buttons.push_back(std::make_unique<CMFCToolBarButton>());
            continue;
        }
        CommandImages()[id] = image;
        m_buttons.push_back(std::make_unique<CMFCToolBarButton>(id, image++));
    }
    RebuildNativeButtons();
    AdjustLayout();

    // The frame may now replace buttons (menu buttons, combo boxes).
    if (m_pDockSite)
        m_pDockSite->SendMessage(AFX_WM_RESETTOOLBAR, uiResID);
    return TRUE;
}

BOOL CMFCToolBar::AddToolBarForImageCollection(UINT uiResID, UINT, UINT, UINT uiMenuResID, UINT, UINT)
{
    std::vector<UINT> items;
    SIZE imageSize{};
    if (!AfxReadToolBarLayout(uiResID, items, imageSize))
        return FALSE;
    if (uiMenuResID)
        AddMenuImages(uiMenuResID, items);
    return TRUE;
}

int CMFCToolBar::GetCmdImage(UINT nID)
{
    auto it = CommandImages().find(nID);
    return it == CommandImages().end() ? -1 : it->second;
}

BOOL CMFCToolBar::HasMenuImage(UINT nID)
{
    return SharedMenuImages().index.count(nID) != 0;
}

BOOL CMFCToolBar::DrawMenuImage(HDC hDC, UINT nID, int x, int y, BOOL bDisabled)
{
    MenuImages& shared = SharedMenuImages();
    auto it = shared.index.find(nID);
    if (it == shared.index.end() || !shared.list)
        return FALSE;
    return ImageList_DrawEx(shared.list, it->second, hDC, x, y, 0, 0, CLR_NONE, CLR_NONE,
                            ILD_TRANSPARENT | (bDisabled ? ILD_BLEND50 : 0));
}

CMFCToolBarMenuButton* CMFCToolBar::GetDroppedDownButton(HMENU hMenu)
{
    return hMenu && hMenu == g_dropped.menu ? g_dropped.button : nullptr;
}

CMFCToolBarButton* CMFCToolBar::GetButton(int iIndex) const
{
    return iIndex >= 0 && iIndex < GetCount() ? m_buttons[static_cast<size_t>(iIndex)].get() : nullptr;
}

int CMFCToolBar::CommandToIndex(UINT nIDFind) const
{
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i]->m_nID == nIDFind)
            return static_cast<int>(i);
    }
    return -1;
}

CMFCToolBarButton* CMFCToolBar::ButtonFromNativeID(UINT nNativeID) const
{
    for (const auto& button : m_buttons) {
        if (!button->IsSeparator() && button->m_nNativeID == nNativeID)
            return button.get();
    }
    return nullptr;
}

int CMFCToolBar::ReplaceButton(UINT uiCmd, const CMFCToolBarButton& button, BOOL bAll)
{
    int replaced = 0;
    for (auto& slot : m_buttons) {
        if (slot->IsSeparator() || slot->m_nID != uiCmd)
            continue;
        std::unique_ptr<CMFCToolBarButton> copy(button.Clone());
        // The native button keeps its id, so that a button without a command still has one.
        copy->m_nNativeID = slot->m_nNativeID;
        slot->OnDetach();
        slot = std::move(copy);
        ++replaced;
        if (!bAll)
            break;
    }
    if (replaced) {
        RebuildNativeButtons();
        AdjustLayout();
    }
    return replaced;
}

void CMFCToolBar::RebuildNativeButtons()
{
    for (auto& button : m_buttons)
        button->OnDetach();
    while (SendMessage(TB_BUTTONCOUNT) > 0)
        SendMessage(TB_DELETEBUTTON, 0);
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(g_sizeImage.cx, g_sizeImage.cy));
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(g_sizeButton.cx, g_sizeButton.cy));

    std::vector<TBBUTTON> native;
    for (const auto& button : m_buttons) {
        TBBUTTON tb{};
        tb.fsStyle = button->GetNativeStyle();
        tb.iString = -1;
        if (button->IsSeparator()) {
            tb.iBitmap = 0;
        } else if (button->GetNativeWidth() > 0) {
            tb.iBitmap = button->GetNativeWidth();
            tb.idCommand = static_cast<int>(button->m_nNativeID);
        } else {
            tb.iBitmap = button->m_iImage;
            tb.idCommand = static_cast<int>(button->m_nNativeID);
            tb.fsState = TBSTATE_ENABLED;
        }
        native.push_back(tb);
    }
    SendMessage(TB_ADDBUTTONSW, native.size(), reinterpret_cast<LPARAM>(native.data()));
    SendMessage(TB_AUTOSIZE);

    for (size_t i = 0; i < m_buttons.size(); ++i) {
        CMFCToolBarButton* button = m_buttons[i].get();
        button->m_pToolBar = this;
        if (button->GetNativeWidth() > 0) {
            button->OnAttach(this);
            RECT rect{};
            SendMessage(TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rect));
            button->OnMove(rect);
        }
    }
}

CSize CMFCToolBar::CalcFixedLayout(BOOL, BOOL)
{
    SIZE size{};
    SendMessage(TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
    return CSize(size.cx, size.cy);
}

// The index of this toolbar's band when it sits in a rebar, else -1.
static int BandIndex(HWND toolbar)
{
    HWND parent = ::GetParent(toolbar);
    wchar_t cls[32] = {};
    ::GetClassNameW(parent, cls, 32);
    if (lstrcmpiW(cls, REBARCLASSNAMEW) != 0)
        return -1;
    int bands = static_cast<int>(::SendMessageW(parent, RB_GETBANDCOUNT, 0, 0));
    for (int i = 0; i < bands; ++i) {
        REBARBANDINFOW band{};
        band.cbSize = sizeof band;
        band.fMask = RBBIM_CHILD;
        ::SendMessageW(parent, RB_GETBANDINFOW, i, reinterpret_cast<LPARAM>(&band));
        if (band.hwndChild == toolbar)
            return i;
    }
    return -1;
}

void CMFCToolBar::AdjustLayout()
{
    CSize size = CalcFixedLayout(FALSE, TRUE);
    int band = BandIndex(m_hWnd);
    if (band < 0) {
        SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    REBARBANDINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = RBBIM_CHILDSIZE | RBBIM_IDEALSIZE | RBBIM_SIZE;
    info.cxMinChild = size.cx;
    info.cyMinChild = size.cy;
    info.cx = size.cx;
    info.cxIdeal = size.cx;
    ::SendMessageW(::GetParent(m_hWnd), RB_SETBANDINFOW, band, reinterpret_cast<LPARAM>(&info));
}

BOOL CMFCToolBar::IsVisible() const
{
    int band = BandIndex(m_hWnd);
    if (band < 0)
        return CPane::IsVisible();
    REBARBANDINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = RBBIM_STYLE;
    ::SendMessageW(::GetParent(m_hWnd), RB_GETBANDINFOW, band, reinterpret_cast<LPARAM>(&info));
    return (info.fStyle & RBBS_HIDDEN) == 0;
}

void CMFCToolBar::ShowPane(BOOL bShow, BOOL bDelay, BOOL bActivate)
{
    int band = BandIndex(m_hWnd);
    if (band < 0) {
        CPane::ShowPane(bShow, bDelay, bActivate);
        return;
    }
    ::SendMessageW(::GetParent(m_hWnd), RB_SHOWBAND, band, bShow);
    if (m_pDockSite)
        m_pDockSite->RecalcLayout();
}

void CMFCToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler)
{
    CToolCmdUI state(this);
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(m_buttons.size());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        CMFCToolBarButton* button = m_buttons[state.m_nIndex].get();
        if (button->IsSeparator() || button->m_nID == static_cast<UINT>(-1))
            continue;   // a button without a command only drops its menu down
        state.m_button = button;
        state.m_nID = button->m_nID;
        state.DoUpdate(pTarget, bDisableIfNoHandler);
    }
}

BOOL CMFCToolBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Notifications of the buttons' controls go to their buttons first; everything else
    // (and what they leave) is a command for the frame.
    auto control = reinterpret_cast<HWND>(lParam);
    if (control) {
        for (auto& button : m_buttons) {
            if (button->GetHwnd() == control) {
                if (button->NotifyCommand(HIWORD(wParam)))
                    return TRUE;
                break;
            }
        }
    }
    if (CWnd* pOwner = GetOwner()) {
        pOwner->SendMessage(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return FALSE;
}

void CMFCToolBar::OnDropDown(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* info = reinterpret_cast<NMTOOLBARW*>(pNMHDR);
    *pResult = TBDDRET_DEFAULT;
    auto* button = dynamic_cast<CMFCToolBarMenuButton*>(ButtonFromNativeID(static_cast<UINT>(info->iItem)));
    if (!button || !m_pDockSite)
        return;
    RECT rect{};
    SendMessage(TB_GETRECT, static_cast<WPARAM>(info->iItem), reinterpret_cast<LPARAM>(&rect));
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(&rect), 2);

    HMENU menu = button->CreateMenu();
    g_dropped = DroppedDown{menu, button};
    TPMPARAMS params{sizeof params, rect};
    ::TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_VERTICAL, rect.left, rect.bottom,
                       m_pDockSite->m_hWnd, &params);
    g_dropped = DroppedDown{};
    ::DestroyMenu(menu);
}

void CMFCToolBar::OnHotItemChange(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* info = reinterpret_cast<NMTBHOTITEM*>(pNMHDR);
    *pResult = 0;
    if (!(m_dwStyle & CBRS_FLYBY) || !m_pDockSite)
        return;
    if (info->dwFlags & HICF_LEAVING)
        m_pDockSite->SetMessageText(AFX_IDS_IDLEMESSAGE);
    else
        m_pDockSite->SetMessageText(static_cast<UINT>(info->idNew));
}

BOOL CMFCToolBar::OnControlToolTip(UINT, NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(pNMHDR);
    if (!(info->uFlags & TTF_IDISHWND))
        return FALSE;   // a button: the toolbar control asks the frame itself
    auto tool = reinterpret_cast<HWND>(pNMHDR->idFrom);
    for (const auto& button : m_buttons) {
        auto* combo = dynamic_cast<CMFCToolBarComboBoxButton*>(button.get());
        if (!combo || (combo->GetHwnd() != tool && combo->GetEditHwnd() != tool))
            continue;
        CString full, tip;
        if (full.LoadString(combo->m_nID))
            AfxExtractSubString(tip, full, 1);
        lstrcpynW(info->szText, tip, static_cast<int>(std::size(info->szText)));
        info->lpszText = info->szText;
        info->hinst = nullptr;
        *pResult = 0;
        return TRUE;
    }
    return FALSE;
}

void CMFCToolBar::OnContextMenu(CWnd*, CPoint point)
{
    if (point.x == -1 && point.y == -1)
        ::GetCursorPos(&point);
    if (m_pDockSite)
        m_pDockSite->SendMessage(AFX_WM_TOOLBARMENU, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(point.x, point.y));
}

void CMFCToolBar::OnDestroy()
{
    for (auto& button : m_buttons)
        button->OnDetach();
    CPane::OnDestroy();
}

bool AfxReadToolBarLayout(UINT resId, std::vector<UINT>& items, SIZE& imageSize)
{
    HINSTANCE inst = AfxGetResourceHandle();
    HRSRC info = ::FindResourceW(inst, MAKEINTRESOURCEW(resId), MAKEINTRESOURCEW(RT_TOOLBAR_LAYOUT));
    if (!info)
        return false;
    DWORD size = ::SizeofResource(inst, info);
    auto* data = static_cast<const WORD*>(::LockResource(::LoadResource(inst, info)));
    if (!data || size < 8 || data[0] != 1)
        return false;
    DWORD count = data[3];
    if (8 + 2 * static_cast<DWORD64>(count) > size)
        return false;
    imageSize = SIZE{data[1], data[2]};
    items.assign(data + 4, data + 4 + count);
    return true;
}

HIMAGELIST AfxLoadImageStrip(UINT bitmapId, SIZE imageSize)
{
    auto bitmap = static_cast<HBITMAP>(::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP,
                                                    0, 0, LR_CREATEDIBSECTION));
    if (!bitmap)
        return nullptr;
    BITMAP info{};
    ::GetObjectW(bitmap, sizeof info, &info);
    int count = imageSize.cx > 0 ? info.bmWidth / imageSize.cx : 0;
    HIMAGELIST list = ImageList_Create(imageSize.cx, imageSize.cy, ILC_COLOR24 | ILC_MASK, count, 4);
    if (list)
        ImageList_AddMasked(list, bitmap, RGB(255, 0, 255));
    ::DeleteObject(bitmap);
    return list;
}
