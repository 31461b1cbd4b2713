#include "framework/CmdTarget.h"

#include "framework/CmdUI.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* map, UINT nMsg, UINT nCode, UINT nID)
{
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            bool message = e->nMessage == nMsg ||
                (e->nMessage == AFX_REGISTERED_MESSAGE && *e->pRegistered != 0 && *e->pRegistered == nMsg);
            if (message && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID)
                return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    UINT nMsg = WM_COMMAND;
    UINT code = static_cast<UINT>(nCode);
    UINT kind = HIWORD(code);
    if (kind == WM_NOTIFY || kind == WM_REFLECT_BASE + WM_NOTIFY || kind == WM_REFLECT_BASE + WM_COMMAND) {
        nMsg = kind;
        code = LOWORD(code);
    }
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(GetMessageMap(), nMsg, code, nID);
    if (!entry)
        return FALSE;
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        return TRUE;
    }

    AfxMessageCall call;
    call.message = nMsg;
    call.nID = nID;
    call.pExtra = pExtra;
    if (nMsg == WM_COMMAND && code == CN_UPDATE_COMMAND_UI) {
        // An update handler may call ContinueRouting to let the next target decide.
        CCmdUI* ui = static_cast<CCmdUI*>(pExtra);
        ui->m_bContinueRouting = FALSE;
        entry->pfn(this, call);
        BOOL handled = !ui->m_bContinueRouting;
        ui->m_bContinueRouting = FALSE;
        return handled;
    }
    // The handler may delete this target (a window closing itself): nothing of it is
    // touched after the call.
    return entry->pfn(this, call);
}

CWaitCursor::CWaitCursor() : m_old(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}

CWaitCursor::~CWaitCursor()
{
    SetCursor(m_old);
}

void CWaitCursor::Restore()
{
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}
