// CCodeEditCtrl: construction, creation, the message map, the text messages, the change
// notification and the control's own border.
#include "editctrl/CodeEditCtrlInternal.h"

#include "editctrl/CodeEditCtrlDropTarget.h"
#include "editctrl/CodeEditUndo.h"
#include "editctrl/CodeOutlineParser.h"

#include "framework/base/Exception.h"
#include "framework/base/Module.h"

#include <algorithm>

const UINT g_editChangeMsg = ::RegisterWindowMessageW(L"MYMFC_ON_EDITCHANGE");
BOOL g_overwriteMode = FALSE;
UINT g_editCodeTextFormat = 0;
const CString g_editNewLine(L"\n");
const CString g_editCrLf(L"\r\n");

IMPLEMENT_DYNAMIC(CCodeEditCtrl, CWnd)

BEGIN_MESSAGE_MAP(CCodeEditCtrl, CWnd)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_SETCURSOR()
    ON_WM_KEYDOWN()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_TIMER()
    ON_WM_KILLFOCUS()
    ON_WM_SETFOCUS()
    ON_WM_VSCROLL()
    ON_WM_HSCROLL()
    ON_WM_MOUSEWHEEL()
    ON_WM_CHAR()
    ON_WM_SYSCOLORCHANGE()
    ON_WM_DESTROY()
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, &CCodeEditCtrl::HandleToolTipNeedText)
    ON_WM_GETDLGCODE()
    ON_WM_NCPAINT()
    ON_WM_NCCALCSIZE()
    ON_MESSAGE(WM_STYLECHANGING, &CCodeEditCtrl::HandleStyleChanging)
    ON_MESSAGE(WM_GETTEXTLENGTH, &CCodeEditCtrl::HandleGetTextLength)
    ON_MESSAGE(WM_SETFONT, &CCodeEditCtrl::HandleSetFont)
    ON_MESSAGE(WM_GETFONT, &CCodeEditCtrl::HandleGetFont)
    ON_MESSAGE(WM_PRINTCLIENT, &CCodeEditCtrl::HandlePrintClient)
    ON_MESSAGE(WM_SETTEXT, &CCodeEditCtrl::HandleSetText)
    ON_MESSAGE(WM_GETTEXT, &CCodeEditCtrl::HandleGetText)
END_MESSAGE_MAP()

CCodeEditCtrl::CCodeEditCtrl()
    : m_strMemberAccessChars(L".>:"), m_strIndentChars(L" \t"),
      m_arrURLPrefixes{CString(L"http://"), CString(L"ftp://"), CString(L"mailto:")},
      m_pDropTarget(std::make_unique<CCodeEditCtrlDropTarget>())
{
    m_outlineRoot.SetControl(this);
}

CCodeEditCtrl::~CCodeEditCtrl()
{
    DeleteHyperlinkFont();
    DeleteAllMarkers();
    ClearUndoList();
    m_outlineRoot.RemoveAllChildren();
    delete m_pOutlineParser;
}

void RegisterEditWindowClass(CString& strClassName, LPCWSTR lpszBaseName)
{
    HINSTANCE hInstance = AfxGetInstanceHandle();
    HCURSOR hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    const UINT style = CS_DBLCLKS;
    const UINT_PTR background = COLOR_BTNFACE + 1;
    strClassName.Format(L"%s:%x:%x:%x:%x", lpszBaseName, static_cast<UINT>(reinterpret_cast<UINT_PTR>(hInstance)),
                        style, static_cast<UINT>(reinterpret_cast<UINT_PTR>(hCursor)),
                        static_cast<UINT>(background));
    WNDCLASSW wc{};
    if (::GetClassInfoW(hInstance, strClassName, &wc))
        return;
    wc.style = style;
    wc.lpfnWndProc = ::DefWindowProcW;   // replaced by the framework's procedure at creation
    wc.hInstance = hInstance;
    wc.hCursor = hCursor;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(background);
    wc.lpszClassName = strClassName;
    if (!::RegisterClassW(&wc))
        AfxThrowResourceException();
}

BOOL CCodeEditCtrl::CreateEditWindow(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    CString className;
    RegisterEditWindowClass(className, L"MFCEditCtrl2");
    return CWnd::CreateEx(0, className, L"", dwStyle, rect, pParentWnd, nID);
}

int CCodeEditCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // Without OLE on this thread the control takes no drops, but works otherwise.
    m_pDropTarget->RegisterControl(this);
    CreateToolTip();
    CRect none;
    m_wndVScroll.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, none, this, 2);
    m_wndHScroll.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, none, this, 3);
    InitializeControl();
    MoveCaretToOffset(0, TRUE, TRUE);
    return 0;
}

void CCodeEditCtrl::InitializeControl()
{
    RecalcFontMetrics(nullptr);
    InitDefaultColors();
    g_editCodeTextFormat = ::RegisterClipboardFormatW(L"CODE_TEXT");
    // An empty text arrives like any other, so the parent hears of it once already.
    CString empty;
    NormalizeInsertedText(empty, nullptr);
    InsertText(empty, 0, FALSE, TRUE, FALSE, FALSE, TRUE);
    if (m_hWnd) {
        // The control draws its border itself, inside its client edge.
        BOOL border = (GetStyle() & WS_BORDER) != 0;
        ModifyStyle(WS_BORDER, WS_CLIPCHILDREN);
        m_bOwnBorder = border;
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    m_outlineRoot.SetControl(this);
    if (!m_pOutlineParser)
        m_pOutlineParser = MakeOutlineParser();
    if (m_pOutlineParser) {
        m_pOutlineParser->SetDefaultBlockTypes();
        m_pOutlineParser->SetDelimiters(m_strWordDelimiters);
    }
}

void CCodeEditCtrl::OnDestroy()
{
    m_pDropTarget->Revoke();
    DestroyToolTip();
    CWnd::OnDestroy();
}

void CCodeEditCtrl::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    UpdateLayoutAndScrollBars();
    UpdateToolTipRect();
}

LRESULT CCodeEditCtrl::HandleSetText(WPARAM, LPARAM lParam)
{
    m_nCaret = 0;
    m_nHiddenRows = 0;
    m_outlineRoot.RemoveAllChildren();   // the blocks of the old text
    m_pHotOutlineNode = nullptr;
    m_nSelStart = m_nSelEnd = -1;
    // A new text is shown from its top.
    ResetViewStart();
    SyncScrollPos(SB_VERT, 0);
    // Measure the line-number margin for a one-line text first.
    SetTextRaw(CString(L" "));
    RecalcLayout();
    BOOL widthChanged = UpdateLineNumberMarginWidth(nullptr);
    SetTextRaw(CString());
    m_bCaretUpdatesSuspended = TRUE;
    if (lParam)
        InsertText(reinterpret_cast<LPCWSTR>(lParam), m_nCaret, FALSE, TRUE, FALSE, FALSE, TRUE);
    ClearUndoList();
    if (widthChanged)
        UpdateLayoutAndScrollBars();
    m_bCaretUpdatesSuspended = FALSE;
    MoveCaretToOffset(0, TRUE, TRUE);
    Invalidate(TRUE);
    UpdateWindow();
    return TRUE;
}

void CCodeEditCtrl::WipeText()
{
    // Undo actions wipe their texts when they are deleted.
    ClearUndoList();
    m_outlineRoot.RemoveAllChildren();
    m_pHotOutlineNode = nullptr;
    m_nHiddenRows = 0;
    m_nSelStart = m_nSelEnd = -1;
    for (CODE_EDIT_HYPERLINK_DEF& link : m_arrHyperlinks)
        WipeEditString(link.m_strURL);
    m_arrHyperlinks.clear();
    m_nCaretHyperlink = m_nHotHyperlink = -1;
    WipeEditString(m_strToolTipText);
    WipeEditString(g_editToolTipText);
    WipeEditString(m_strText);
    SetTextRaw(CString());
    m_nCaret = 0;
    ResetViewStart();
    if (m_hWnd)
        Invalidate(FALSE);
}

LRESULT CCodeEditCtrl::HandleGetText(WPARAM wParam, LPARAM lParam)
{
    auto buffer = reinterpret_cast<LPWSTR>(lParam);
    int size = static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFF));
    int n = std::min(size, m_strText.GetLength() + 1);
    if (!buffer || n <= 0)
        return 0;
    std::copy_n(m_strText.GetString(), n - 1, buffer);
    buffer[n - 1] = 0;
    return n - 1;
}

void CCodeEditCtrl::OnTextChanged(int, const CString&, BOOL)
{
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(g_editChangeMsg, 0, 0);
}

UINT CCodeEditCtrl::OnGetDlgCode()
{
    return m_nDialogCode == -1 ? CWnd::OnGetDlgCode() : static_cast<UINT>(m_nDialogCode);
}

// The own border: one pixel inside the window rectangle, dark on the top and left edges.
LRESULT CCodeEditCtrl::HandleStyleChanging(WPARAM wParam, LPARAM lParam)
{
    Default();
    auto style = reinterpret_cast<STYLESTRUCT*>(lParam);
    if (wParam == static_cast<WPARAM>(GWL_STYLE) && style) {
        m_bOwnBorder = (style->styleNew & WS_BORDER) != 0;
        style->styleNew &= ~WS_BORDER;
        RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    }
    return 0;
}

void CCodeEditCtrl::OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp)
{
    CWnd::OnNcCalcSize(bCalcValidRects, lpncsp);
    if (m_bOwnBorder)
        ::InflateRect(&lpncsp->rgrc[0], -1, -1);
}

void CCodeEditCtrl::OnNcPaint()
{
    CWnd::OnNcPaint();
    if (!m_bOwnBorder)
        return;
    CWindowDC dc(this);
    CRect rect;
    GetWindowRect(&rect);
    rect.OffsetRect(-rect.left, -rect.top);
    DrawBorder(&dc, rect);
}

void CCodeEditCtrl::DrawBorder(CDC* pDC, const CRect& rect)
{
    pDC->Draw3dRect(rect, ::GetSysColor(COLOR_3DDKSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
}

void CCodeEditCtrl::SetSelectionColors(COLORREF clrText, COLORREF clrBack)
{
    m_clrSelText = m_clrSelTextInactive = clrText;
    m_clrSelBack = m_clrSelBackInactive = clrBack;
}
