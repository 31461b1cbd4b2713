// The boundaries where control goes back to the system: whatever a handler throws stops
// at the window procedure or the COM method that called it. The caller gets the
// boundary's failure answer, a framework exception is freed, and the trace names the
// boundary.
#include "framework/Accessible.h"
#include "framework/OleDragDrop.h"
#include "framework/OleDropTarget.h"
#include "framework/Wnd.h"
#include "framework/base/Exception.h"
#include "framework/base/MessageBox.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <oleacc.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

// A framework exception that counts the instances alive.
class CCountedException : public CException {
public:
    CCountedException() { ++s_alive; }
    ~CCountedException() override { --s_alive; }
    static inline int s_alive = 0;
};

// What a handler throws.
struct ThrowCase {
    const char* name;
    std::function<void()> raise;
};

const ThrowCase kThrows[] = {
    {"framework exception", [] { throw new CCountedException; }},
    {"int", [] { throw 7; }},
    {"standard exception", [] { throw std::runtime_error("handler failed"); }},
};

// The trace goes to a file of the test's own while it lives.
class TraceFile {
public:
    TraceFile() : m_path(TestFolder() + L"\\trace.txt") { SetEnvironmentVariableW(L"QUORVEL_TRACE", m_path.c_str()); }
    ~TraceFile() { SetEnvironmentVariableW(L"QUORVEL_TRACE", nullptr); }
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;
    std::string Text() const
    {
        const Bytes bytes = ReadFileBytes(m_path);
        return std::string(bytes.begin(), bytes.end());
    }

private:
    std::wstring m_path;
};

// ---- Window procedure ----

constexpr UINT kThrowMessage = WM_APP + 7;

class CThrowingWnd : public CWnd {
public:
    std::function<void()> raise;
    BOOL CreateTop() { return CreateEx(0, nullptr, L"throws", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr); }

protected:
    LRESULT OnThrowMessage(WPARAM, LPARAM)
    {
        raise();
        return 5;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CThrowingWnd, CWnd)
    ON_MESSAGE(kThrowMessage, &CThrowingWnd::OnThrowMessage)
END_MESSAGE_MAP()

// Whatever a handler throws, and whatever the report of it throws in turn, the sender
// gets 0 and the window goes on working.
TEST(ExceptionGuard, NothingCrossesAWindowProcedure)
{
    const TraceFile trace;
    CThrowingWnd wnd;
    ASSERT_TRUE(wnd.CreateTop());
    for (const bool reportThrows : {false, true}) {
        // The report of a known exception is a message box; here it may throw itself.
        AfxSetMessageBoxHandler([&](HWND, const CString&, const CString&, UINT) -> int {
            if (reportThrows)
                throw 9;
            return IDOK;
        });
        for (const ThrowCase& c : kThrows) {
            SCOPED_TRACE(std::string(c.name) + (reportThrows ? ", the report throws" : ""));
            wnd.raise = c.raise;
            LRESULT result = -1;
            EXPECT_NO_THROW(result = wnd.SendMessage(kThrowMessage));
            EXPECT_EQ(0, result);
            EXPECT_EQ(0, CCountedException::s_alive);
            wnd.raise = [] {};
            EXPECT_EQ(5, wnd.SendMessage(kThrowMessage));
        }
    }
    AfxSetMessageBoxHandler(nullptr);
    EXPECT_NE(std::string::npos, trace.Text().find("window procedure: an exception was stopped at the boundary"));
    wnd.DestroyWindow();
}

// ---- COM methods ----

class CThrowingDropTarget : public COleDropTarget {
public:
    std::function<void()> raise;
    int left = 0;
    DROPEFFECT OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) override
    {
        raise();
        return DROPEFFECT_COPY;
    }
    DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) override
    {
        raise();
        return DROPEFFECT_COPY;
    }
    BOOL OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) override
    {
        raise();
        return TRUE;
    }
    void OnDragLeave(CWnd*) override { ++left; }
};

class CThrowingDropSource : public COleDropSource {
public:
    std::function<void()> raise;
    SCODE QueryContinueDrag(BOOL, DWORD) override
    {
        raise();
        return S_OK;
    }
    SCODE GiveFeedback(DROPEFFECT) override
    {
        raise();
        return S_OK;
    }
};

class CThrowingNameWnd : public CWnd {
public:
    std::function<void()> raise;
    HRESULT get_accName(VARIANT, BSTR*) override
    {
        raise();
        return S_FALSE;
    }
};

// Each COM method that runs a handler of ours answers E_UNEXPECTED (and no drop effect)
// when the handler throws; the exception is freed, and a drop still clears its feedback.
TEST(ExceptionGuard, NothingCrossesACOMMethod)
{
    const TraceFile trace;
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"drop", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr));
    CThrowingDropTarget target;
    ASSERT_TRUE(target.Register(&host));
    IDropTarget* drop = target.GetInterface();
    COleDataSource* data = new COleDataSource;
    CThrowingDropSource source;
    IDropSource* dropSource = source.GetInterface();

    CThrowingNameWnd named;
    ASSERT_TRUE(named.CreateEx(0, nullptr, L"named", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr));
    IAccessible* accessible = nullptr;
    const LRESULT object = AfxAccessibleClientResult(&named, 0, OBJID_CLIENT);
    ASSERT_TRUE(SUCCEEDED(ObjectFromLresult(object, __uuidof(IAccessible), 0, reinterpret_cast<void**>(&accessible))));

    for (const ThrowCase& c : kThrows) {
        SCOPED_TRACE(c.name);
        target.raise = source.raise = named.raise = c.raise;
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        EXPECT_EQ(E_UNEXPECTED, drop->DragEnter(data->GetInterface(), MK_LBUTTON, POINTL{5, 5}, &effect));
        EXPECT_EQ(DROPEFFECT_NONE, effect);
        effect = DROPEFFECT_COPY;
        EXPECT_EQ(E_UNEXPECTED, drop->DragOver(MK_LBUTTON, POINTL{6, 6}, &effect));
        EXPECT_EQ(DROPEFFECT_NONE, effect);
        effect = DROPEFFECT_COPY;
        const int left = target.left;
        EXPECT_EQ(E_UNEXPECTED, drop->Drop(data->GetInterface(), 0, POINTL{6, 6}, &effect));
        EXPECT_EQ(DROPEFFECT_NONE, effect);
        EXPECT_EQ(left + 1, target.left);

        EXPECT_EQ(E_UNEXPECTED, dropSource->QueryContinueDrag(FALSE, MK_LBUTTON));
        EXPECT_EQ(E_UNEXPECTED, dropSource->GiveFeedback(DROPEFFECT_COPY));

        VARIANT self;
        VariantInit(&self);
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR name = nullptr;
        EXPECT_EQ(E_UNEXPECTED, accessible->get_accName(self, &name));
        SysFreeString(name);
        EXPECT_EQ(0, CCountedException::s_alive);
    }
    // Handlers that do not throw answer as before.
    target.raise = source.raise = [] {};
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(S_OK, drop->DragEnter(data->GetInterface(), MK_LBUTTON, POINTL{5, 5}, &effect));
    EXPECT_EQ(DROPEFFECT_COPY, effect);
    EXPECT_EQ(S_OK, drop->DragLeave());
    EXPECT_EQ(S_OK, dropSource->QueryContinueDrag(FALSE, MK_LBUTTON));

    accessible->Release();
    data->InternalRelease();
    target.Revoke();
    named.DestroyWindow();
    host.DestroyWindow();
    OleUninitialize();
    const std::string text = trace.Text();
    for (const char* boundary : {"drop target DragEnter", "drop target DragOver", "drop target Drop",
                                 "drop source QueryContinueDrag", "drop source GiveFeedback", "accessible get_accName"})
        EXPECT_NE(std::string::npos, text.find(std::string(boundary) + ": an exception was stopped")) << boundary;
}

} // namespace
