// The entries of a message map, written one after the other without commas. Inside BEGIN_MESSAGE_MAP(theClass, baseClass) each entry
// becomes a small adapter that casts the target to theClass and calls the handler with the
// message's arguments cracked as the handler's signature wants them. Handlers of the
// ON_WM_ entries have fixed names (OnCreate, OnSize, ...); the others are given as member
// pointers (&CMainFrame::OnViewFolders).
#pragma once

#include "framework/CmdTarget.h"

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                 \
    {                                                                               \
        using ThisClass [[maybe_unused]] = theClass;                                \
        using TheBaseClass = baseClass;                                             \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                 \
            {0, 0, 0, 0, nullptr, nullptr}};                                              \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, _messageEntries}; \
        return &messageMap;                                                               \
    }

// The adapter: `_p` is the target as ThisClass, `_c` the call.
#define AFX_THUNK(...)                                                        \
    [](CCmdTarget* _t, AfxMessageCall& _c) -> BOOL {                          \
        [[maybe_unused]] ThisClass* _p = static_cast<ThisClass*>(_t);         \
        __VA_ARGS__                                                           \
    }

#define AFX_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define AFX_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))
#define AFX_WM_ENTRY(msg, ...) {msg, 0, 0, 0, nullptr, AFX_THUNK(__VA_ARGS__)},

// Window messages with fixed handler names
#define ON_WM_CREATE() AFX_WM_ENTRY(WM_CREATE, _c.result = _p->OnCreate(reinterpret_cast<LPCREATESTRUCT>(_c.lParam)); return TRUE;)
#define ON_WM_DESTROY() AFX_WM_ENTRY(WM_DESTROY, _p->OnDestroy(); return TRUE;)
#define ON_WM_NCDESTROY() AFX_WM_ENTRY(WM_NCDESTROY, _p->OnNcDestroy(); return TRUE;)
#define ON_WM_CLOSE() AFX_WM_ENTRY(WM_CLOSE, _p->OnClose(); return TRUE;)
#define ON_WM_SIZE() AFX_WM_ENTRY(WM_SIZE, _p->OnSize(static_cast<UINT>(_c.wParam), LOWORD(_c.lParam), HIWORD(_c.lParam)); return TRUE;)
#define ON_WM_SETFOCUS() AFX_WM_ENTRY(WM_SETFOCUS, _p->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(_c.wParam))); return TRUE;)
#define ON_WM_KILLFOCUS() AFX_WM_ENTRY(WM_KILLFOCUS, _p->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(_c.wParam))); return TRUE;)
#define ON_WM_ERASEBKGND() AFX_WM_ENTRY(WM_ERASEBKGND, _c.result = _p->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(_c.wParam))); return TRUE;)
#define ON_WM_PAINT() AFX_WM_ENTRY(WM_PAINT, _p->OnPaint(); return TRUE;)
#define ON_WM_TIMER() AFX_WM_ENTRY(WM_TIMER, _p->OnTimer(static_cast<UINT_PTR>(_c.wParam)); return TRUE;)
#define ON_WM_SETCURSOR() AFX_WM_ENTRY(WM_SETCURSOR, _c.result = _p->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(_c.wParam)), LOWORD(_c.lParam), HIWORD(_c.lParam)); return TRUE;)
#define ON_WM_MOUSEACTIVATE() AFX_WM_ENTRY(WM_MOUSEACTIVATE, _c.result = _p->OnMouseActivate(CWnd::FromHandle(reinterpret_cast<HWND>(_c.wParam)), LOWORD(_c.lParam), HIWORD(_c.lParam)); return TRUE;)
#define ON_WM_LBUTTONDOWN() AFX_WM_ENTRY(WM_LBUTTONDOWN, _p->OnLButtonDown(static_cast<UINT>(_c.wParam), CPoint(AFX_X_LPARAM(_c.lParam), AFX_Y_LPARAM(_c.lParam))); return TRUE;)
#define ON_WM_LBUTTONUP() AFX_WM_ENTRY(WM_LBUTTONUP, _p->OnLButtonUp(static_cast<UINT>(_c.wParam), CPoint(AFX_X_LPARAM(_c.lParam), AFX_Y_LPARAM(_c.lParam))); return TRUE;)
#define ON_WM_MOUSEMOVE() AFX_WM_ENTRY(WM_MOUSEMOVE, _p->OnMouseMove(static_cast<UINT>(_c.wParam), CPoint(AFX_X_LPARAM(_c.lParam), AFX_Y_LPARAM(_c.lParam))); return TRUE;)
#define ON_WM_CAPTURECHANGED() AFX_WM_ENTRY(WM_CAPTURECHANGED, _p->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(_c.lParam))); return TRUE;)
#define ON_WM_CONTEXTMENU() AFX_WM_ENTRY(WM_CONTEXTMENU, _p->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(_c.wParam)), CPoint(AFX_X_LPARAM(_c.lParam), AFX_Y_LPARAM(_c.lParam))); return TRUE;)
#define ON_WM_INITMENUPOPUP() AFX_WM_ENTRY(WM_INITMENUPOPUP, _p->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(_c.wParam)), LOWORD(_c.lParam), HIWORD(_c.lParam)); return TRUE;)
#define ON_WM_MENUSELECT() AFX_WM_ENTRY(WM_MENUSELECT, _p->OnMenuSelect(LOWORD(_c.wParam), HIWORD(_c.wParam), reinterpret_cast<HMENU>(_c.lParam)); return TRUE;)
#define ON_WM_EXITMENULOOP() AFX_WM_ENTRY(WM_EXITMENULOOP, _p->OnExitMenuLoop(static_cast<BOOL>(_c.wParam)); return TRUE;)
#define ON_WM_MEASUREITEM() AFX_WM_ENTRY(WM_MEASUREITEM, _p->OnMeasureItem(static_cast<int>(_c.wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(_c.lParam)); _c.result = TRUE; return TRUE;)
#define ON_WM_DRAWITEM() AFX_WM_ENTRY(WM_DRAWITEM, _p->OnDrawItem(static_cast<int>(_c.wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(_c.lParam)); _c.result = TRUE; return TRUE;)
#define ON_WM_SYSCOLORCHANGE() AFX_WM_ENTRY(WM_SYSCOLORCHANGE, _p->OnSysColorChange(); return TRUE;)
#define ON_WM_GETDLGCODE() AFX_WM_ENTRY(WM_GETDLGCODE, _c.result = _p->OnGetDlgCode(); return TRUE;)
#define ON_WM_NCCALCSIZE() AFX_WM_ENTRY(WM_NCCALCSIZE, _p->OnNcCalcSize(static_cast<BOOL>(_c.wParam), reinterpret_cast<NCCALCSIZE_PARAMS*>(_c.lParam)); return TRUE;)
#define ON_WM_NCPAINT() AFX_WM_ENTRY(WM_NCPAINT, _p->OnNcPaint(); return TRUE;)
#define ON_WM_NCHITTEST() AFX_WM_ENTRY(WM_NCHITTEST, _c.result = _p->OnNcHitTest(CPoint(AFX_X_LPARAM(_c.lParam), AFX_Y_LPARAM(_c.lParam))); return TRUE;)
#define ON_WM_NCLBUTTONDOWN() AFX_WM_ENTRY(WM_NCLBUTTONDOWN, _p->OnNcLButtonDown(static_cast<UINT>(_c.wParam), CPoint(AFX_X_LPARAM(_c.lParam), AFX_Y_LPARAM(_c.lParam))); return TRUE;)

// Any message with the raw parameters: LRESULT handler(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn) \
    AFX_WM_ENTRY(message, _c.result = (_p->*(memberFxn))(_c.wParam, _c.lParam); return TRUE;)
#define ON_REGISTERED_MESSAGE(messageVariable, memberFxn)                       \
    {AFX_REGISTERED_MESSAGE, 0, 0, 0, &(messageVariable),                       \
     AFX_THUNK(_c.result = (_p->*(memberFxn))(_c.wParam, _c.lParam); return TRUE;)},

// Commands: void handler(), BOOL handler(UINT) for _EX (FALSE routes on), void handler(UINT)
// for ranges, void handler(CCmdUI*) for updates.
#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, CN_COMMAND, (id), (id), nullptr, AFX_THUNK((_p->*(memberFxn))(); return TRUE;)},
#define ON_COMMAND_EX(id, memberFxn) \
    {WM_COMMAND, CN_COMMAND, (id), (id), nullptr, AFX_THUNK(return (_p->*(memberFxn))(_c.nID);)},
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
    {WM_COMMAND, CN_COMMAND, (id), (idLast), nullptr, AFX_THUNK((_p->*(memberFxn))(_c.nID); return TRUE;)},
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn) \
    {WM_COMMAND, CN_COMMAND, (id), (idLast), nullptr, AFX_THUNK(return (_p->*(memberFxn))(_c.nID);)},
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                   \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, (id), (id), nullptr,                   \
     AFX_THUNK((_p->*(memberFxn))(static_cast<CCmdUI*>(_c.pExtra)); return TRUE;)},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                     \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, (id), (idLast), nullptr,               \
     AFX_THUNK((_p->*(memberFxn))(static_cast<CCmdUI*>(_c.pExtra)); return TRUE;)},

// Control notifications sent with WM_COMMAND: void handler()
#define ON_CONTROL(code, id, memberFxn) \
    {WM_COMMAND, static_cast<UINT>(code), (id), (id), nullptr, AFX_THUNK((_p->*(memberFxn))(); return TRUE;)},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)

// Notifications sent with WM_NOTIFY: void handler(NMHDR*, LRESULT*); _EX: BOOL handler(UINT
// id, NMHDR*, LRESULT*), FALSE routes on.
#define AFX_NOTIFY_ARGS static_cast<AFX_NOTIFY*>(_c.pExtra)->pNMHDR, static_cast<AFX_NOTIFY*>(_c.pExtra)->pResult
#define ON_NOTIFY(code, id, memberFxn) \
    {WM_NOTIFY, static_cast<WORD>(code), (id), (id), nullptr, AFX_THUNK((_p->*(memberFxn))(AFX_NOTIFY_ARGS); return TRUE;)},
#define ON_NOTIFY_RANGE(code, id, idLast, memberFxn) \
    {WM_NOTIFY, static_cast<WORD>(code), (id), (idLast), nullptr, AFX_THUNK((_p->*(memberFxn))(_c.nID, AFX_NOTIFY_ARGS); return TRUE;)},
#define ON_NOTIFY_EX_RANGE(code, id, idLast, memberFxn) \
    {WM_NOTIFY, static_cast<WORD>(code), (id), (idLast), nullptr, AFX_THUNK(return (_p->*(memberFxn))(_c.nID, AFX_NOTIFY_ARGS);)},

// Notifications reflected back to the control that sent them (see CWnd::ReflectChildNotify):
// void handler(NMHDR*, LRESULT*) / void handler(); _EX variants return BOOL, FALSE lets the
// parent handle the notification as well.
#define ON_NOTIFY_REFLECT(code, memberFxn) \
    {WM_NOTIFY + WM_REFLECT_BASE, static_cast<WORD>(code), 0, 0, nullptr, AFX_THUNK((_p->*(memberFxn))(AFX_NOTIFY_ARGS); return TRUE;)},
#define ON_NOTIFY_REFLECT_EX(code, memberFxn) \
    {WM_NOTIFY + WM_REFLECT_BASE, static_cast<WORD>(code), 0, 0, nullptr, AFX_THUNK(return (_p->*(memberFxn))(AFX_NOTIFY_ARGS);)},
#define ON_CONTROL_REFLECT(code, memberFxn) \
    {WM_COMMAND + WM_REFLECT_BASE, static_cast<UINT>(code), 0, 0, nullptr, AFX_THUNK((_p->*(memberFxn))(); return TRUE;)},
#define ON_CONTROL_REFLECT_EX(code, memberFxn) \
    {WM_COMMAND + WM_REFLECT_BASE, static_cast<UINT>(code), 0, 0, nullptr, AFX_THUNK(return (_p->*(memberFxn))();)},
