// CCmdTarget and message maps: every object that receives window messages or commands
// declares a message map (DECLARE_MESSAGE_MAP in the class, BEGIN_MESSAGE_MAP ...
// END_MESSAGE_MAP in its .cpp with the ON_ entries of framework/MessageMap.h). Lookup walks
// the class's map, then its base classes' maps; the first matching entry handles the
// message. Commands are routed between targets by overriding OnCmdMsg.
#pragma once

#include "framework/FrameworkIds.h"
#include "framework/base/Object.h"

class CCmdTarget;
class CCmdUI;

// Command codes of OnCmdMsg besides control notification codes. WM_NOTIFY codes travel as
// MAKELONG(code, WM_NOTIFY); reflected ones with WM_REFLECT_BASE added to the message.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

// What the dispatcher knows of one message or command while a handler runs.
struct AfxMessageCall {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    UINT nID = 0;           // command or control id
    void* pExtra = nullptr; // CCmdUI* for updates, AFX_NOTIFY* for notifications
    LRESULT result = 0;
};

// A handler adapter: calls the member function with the cracked arguments. Returns FALSE
// only for the _EX handlers that decline, so that routing goes on.
using AfxHandlerThunk = BOOL (*)(CCmdTarget* target, AfxMessageCall& call);

// Marks an entry whose message id is read from a variable (registered messages).
#define AFX_REGISTERED_MESSAGE 0xC000

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;          // window message; WM_COMMAND / WM_NOTIFY (+ WM_REFLECT_BASE)
    UINT nCode;             // control code or notification code
    UINT nID;               // first control id
    UINT nLastID;           // last control id
    const UINT* pRegistered; // registered message: where its id lives
    AfxHandlerThunk pfn;    // null ends the table
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Filled by OnCmdMsg when it is only asked whether a handler exists.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
};

// The pExtra of a WM_NOTIFY dispatch.
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

#define DECLARE_MESSAGE_MAP()                          \
protected:                                             \
    static const AFX_MSGMAP* GetThisMessageMap();      \
    const AFX_MSGMAP* GetMessageMap() const override;

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Handles command nID with code nCode from this target's message map. With
    // pHandlerInfo only reports whether a handler exists, without calling it.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // Finds the first entry of the map chain for message nMsg (WM_COMMAND, WM_NOTIFY, ...),
    // code nCode and id nID.
    static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* map, UINT nMsg, UINT nCode, UINT nID);
};

// Shows the wait cursor for the life of the object.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore();

private:
    HCURSOR m_old;
};
