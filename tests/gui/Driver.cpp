// The end-to-end test driver: a console program in the same Wine prefix as the program
// under test. It reads one request per line on stdin (fields separated by tabs) and
// answers one line on stdout: "ok" followed by tab-separated fields, or "error" and a
// message. Texts in answers escape backslash, tab and newline as \\, \t and \n.
//
// Requests (window handles in hexadecimal):
//   wait-window TITLE MS           the visible top-level window with that title, looked
//                                  for during MS milliseconds
//   top-windows                    every visible top-level window: hwnd, pid, class, title
//   children HWND                  every descendant: hwnd, parent, id, class, visible,
//                                  enabled, left, top, right, bottom (screen), text
//   window HWND                    the same fields for one window
//   focus HWND                     the focus and active windows of HWND's thread
//   moving HWND                    1 while HWND's thread runs a window's move or size
//                                  loop (a drag of its caption or border), else 0
//   text HWND                      the window's whole text (WM_GETTEXT of any length)
//   caret HWND                     the caret of HWND's thread: its window and its
//                                  rectangle (screen), "0" alone when it has none
//   post HWND MSG WPARAM LPARAM    PostMessage (numbers in decimal or 0x hex)
//   send HWND MSG WPARAM LPARAM    SendMessage without pointers; its result
//   move HWND X Y WIDTH HEIGHT     moves and sizes a window (screen coordinates for a
//                                  top-level window)
//   toolbar HWND                   per button: command, style, state, image, rectangle
//   rebar HWND                     per band: child hwnd, style, text
//   combo-items HWND               the texts of a combo box's list
//   comboex-items HWND             the texts of an extended combo box's items
//   listbox-items HWND             per item of a list box: its rectangle (screen) and
//                                  text, "left,top,right,bottom,text"
//   accname HWND                   the accessible name of the window's client object
//   list-items HWND COLUMN         the texts of a list view's items in one column, with
//                                  each item's rectangle (screen) before its text
//   tree-selection HWND            the texts of a tree view's selected item and its
//                                  ancestors, the root first
//   tree-children HWND             the texts of the selected item's children
//   recycle PATH                   deletes PATH to the Recycle Bin as a file explorer
//                                  does (SHFileOperation with undo); its result
//   quit
#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& text)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string Escape(const std::wstring& text)
{
    std::string out;
    for (char c : Utf8(text)) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string Hex(const void* value)
{
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(value)));
    return buffer;
}

HWND ParseHwnd(const std::string& text)
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(strtoul(text.c_str(), nullptr, 16)));
}

long ParseNumber(const std::string& text)
{
    return strtol(text.c_str(), nullptr, 0);
}

std::wstring WindowText(HWND hWnd)
{
    wchar_t text[1024] = {};
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(hWnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &length))
        return L"";
    return std::wstring(text, length);
}

std::wstring WholeText(HWND hWnd)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(hWnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
        return L"";
    // The system copies the text between the processes into the driver's buffer.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    if (!SendMessageTimeoutW(hWnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                             5000, &length))
        return L"";
    text.resize(std::min<size_t>(static_cast<size_t>(length), text.size() - 1));
    return text;
}

std::wstring ClassName(HWND hWnd)
{
    wchar_t name[256] = {};
    GetClassNameW(hWnd, name, 256);
    return name;
}

std::string Describe(HWND hWnd)
{
    RECT rect{};
    GetWindowRect(hWnd, &rect);
    char buffer[256];
    snprintf(buffer, sizeof buffer, "%s\t%s\t%d\t", Hex(hWnd).c_str(), Hex(GetParent(hWnd)).c_str(), GetDlgCtrlID(hWnd));
    std::string line = buffer;
    line += Escape(ClassName(hWnd));
    snprintf(buffer, sizeof buffer, "\t%d\t%d\t%ld\t%ld\t%ld\t%ld\t", IsWindowVisible(hWnd) ? 1 : 0,
             IsWindowEnabled(hWnd) ? 1 : 0, rect.left, rect.top, rect.right, rect.bottom);
    line += buffer;
    line += Escape(WindowText(hWnd));
    return line;
}

// Memory in the process that owns a window, for messages whose arguments are pointers.
class RemoteBuffer {
public:
    RemoteBuffer(HWND hWnd, size_t size) : m_size(size)
    {
        DWORD pid = 0;
        GetWindowThreadProcessId(hWnd, &pid);
        m_process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (m_process)
            m_memory = VirtualAllocEx(m_process, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemoteBuffer()
    {
        if (m_memory)
            VirtualFreeEx(m_process, m_memory, 0, MEM_RELEASE);
        if (m_process)
            CloseHandle(m_process);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

    bool Valid() const { return m_memory != nullptr; }
    void* Address(size_t offset = 0) const { return static_cast<char*>(m_memory) + offset; }
    bool Write(const void* data, size_t size, size_t offset = 0)
    {
        return WriteProcessMemory(m_process, Address(offset), data, size, nullptr);
    }
    bool Read(void* data, size_t size, size_t offset = 0) const
    {
        return ReadProcessMemory(m_process, Address(offset), data, size, nullptr);
    }

private:
    HANDLE m_process = nullptr;
    void* m_memory = nullptr;
    size_t m_size;
};

struct Reply {
    bool ok = true;
    std::vector<std::string> fields;
    void Add(const std::string& field) { fields.push_back(field); }
    void Fail(const std::string& message)
    {
        ok = false;
        fields = {message};
    }
};

BOOL CALLBACK CollectTop(HWND hWnd, LPARAM lParam)
{
    if (IsWindowVisible(hWnd))
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND hWnd, LPARAM lParam)
{
    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
    return TRUE;
}

void WaitWindow(const std::vector<std::string>& args, Reply& reply)
{
    std::wstring title = Wide(args.at(1));
    DWORD deadline = GetTickCount() + static_cast<DWORD>(ParseNumber(args.at(2)));
    auto passed = [&] { return static_cast<LONG>(deadline - GetTickCount()) <= 0; };
    // Every window is looked at once. After that the limit is checked window by window:
    // one slow to give its text holds the look up to 5 s, so the answer comes at most
    // that long after the limit (the harness allows for it).
    for (bool first = true;; first = false) {
        std::vector<HWND> windows;
        EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&windows));
        for (HWND hWnd : windows) {
            if (WindowText(hWnd) == title) {
                reply.Add(Hex(hWnd));
                return;
            }
            if (!first && passed())
                break;
        }
        if (passed())
            break;
        Sleep(50);
    }
    reply.Fail("no window titled " + args.at(1));
}

void TopWindows(Reply& reply)
{
    std::vector<HWND> windows;
    EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&windows));
    for (HWND hWnd : windows) {
        DWORD pid = 0;
        GetWindowThreadProcessId(hWnd, &pid);
        reply.Add(Hex(hWnd) + "," + std::to_string(pid) + "," + Escape(ClassName(hWnd)) + "," + Escape(WindowText(hWnd)));
    }
}

void Toolbar(HWND hWnd, Reply& reply)
{
    RemoteBuffer remote(hWnd, sizeof(TBBUTTON) + sizeof(RECT));
    if (!remote.Valid())
        return reply.Fail("cannot reach the toolbar's process");
    int count = static_cast<int>(SendMessageW(hWnd, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        RECT rect{};
        SendMessageW(hWnd, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(remote.Address()));
        remote.Read(&button, sizeof button);
        SendMessageW(hWnd, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(remote.Address(sizeof(TBBUTTON))));
        remote.Read(&rect, sizeof rect, sizeof(TBBUTTON));
        MapWindowPoints(hWnd, nullptr, reinterpret_cast<POINT*>(&rect), 2);
        char buffer[160];
        snprintf(buffer, sizeof buffer, "%d,%u,%u,%d,%ld,%ld,%ld,%ld", button.idCommand, button.fsStyle, button.fsState,
                 button.iBitmap, rect.left, rect.top, rect.right, rect.bottom);
        reply.Add(buffer);
    }
}

void Rebar(HWND hWnd, Reply& reply)
{
    const size_t textOffset = sizeof(REBARBANDINFOW);
    RemoteBuffer remote(hWnd, textOffset + 256 * sizeof(wchar_t));
    if (!remote.Valid())
        return reply.Fail("cannot reach the rebar's process");
    int count = static_cast<int>(SendMessageW(hWnd, RB_GETBANDCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        REBARBANDINFOW band{};
        band.cbSize = sizeof band;
        band.fMask = RBBIM_CHILD | RBBIM_STYLE | RBBIM_TEXT;
        band.lpText = static_cast<LPWSTR>(remote.Address(textOffset));
        band.cch = 256;
        wchar_t empty[256] = {};
        remote.Write(empty, sizeof empty, textOffset);
        remote.Write(&band, sizeof band);
        SendMessageW(hWnd, RB_GETBANDINFOW, i, reinterpret_cast<LPARAM>(remote.Address()));
        remote.Read(&band, sizeof band);
        wchar_t text[256] = {};
        remote.Read(text, sizeof text, textOffset);
        text[255] = 0;
        reply.Add(Hex(band.hwndChild) + "," + std::to_string(band.fStyle) + "," + Escape(text));
    }
}

void ComboItems(HWND hWnd, Reply& reply)
{
    int count = static_cast<int>(SendMessageW(hWnd, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        int length = static_cast<int>(SendMessageW(hWnd, CB_GETLBTEXTLEN, i, 0));
        if (length < 0)
            return reply.Fail("no item " + std::to_string(i));
        size_t bytes = (static_cast<size_t>(length) + 1) * sizeof(wchar_t);
        RemoteBuffer remote(hWnd, bytes);
        if (!remote.Valid())
            return reply.Fail("cannot reach the combo box's process");
        SendMessageW(hWnd, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(remote.Address()));
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        remote.Read(text.data(), bytes);
        text.resize(wcslen(text.c_str()));
        reply.Add(Escape(text));
    }
}

void ComboExItems(HWND hWnd, Reply& reply)
{
    const size_t textOffset = sizeof(COMBOBOXEXITEMW);
    RemoteBuffer remote(hWnd, textOffset + 1024 * sizeof(wchar_t));
    if (!remote.Valid())
        return reply.Fail("cannot reach the combo box's process");
    int count = static_cast<int>(SendMessageW(hWnd, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        COMBOBOXEXITEMW item{};
        item.mask = CBEIF_TEXT;
        item.iItem = i;
        item.pszText = static_cast<LPWSTR>(remote.Address(textOffset));
        item.cchTextMax = 1024;
        remote.Write(&item, sizeof item);
        SendMessageW(hWnd, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote.Address()));
        wchar_t text[1024] = {};
        remote.Read(text, sizeof text, textOffset);
        text[1023] = 0;
        reply.Add(Escape(text));
    }
}

void ListItems(HWND hWnd, int column, Reply& reply)
{
    const size_t textOffset = sizeof(LVITEMW);
    RemoteBuffer remote(hWnd, textOffset + 1024 * sizeof(wchar_t));
    if (!remote.Valid())
        return reply.Fail("cannot reach the list's process");
    int count = static_cast<int>(SendMessageW(hWnd, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = static_cast<LPWSTR>(remote.Address(textOffset));
        item.cchTextMax = 1024;
        remote.Write(&item, sizeof item);
        SendMessageW(hWnd, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(remote.Address()));
        wchar_t text[1024] = {};
        remote.Read(text, sizeof text, textOffset);
        text[1023] = 0;
        RECT rect{LVIR_BOUNDS, 0, 0, 0};
        remote.Write(&rect, sizeof rect);
        SendMessageW(hWnd, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(remote.Address()));
        remote.Read(&rect, sizeof rect);
        MapWindowPoints(hWnd, nullptr, reinterpret_cast<POINT*>(&rect), 2);
        char buffer[96];
        snprintf(buffer, sizeof buffer, "%ld,%ld,%ld,%ld,", rect.left, rect.top, rect.right, rect.bottom);
        reply.Add(buffer + Escape(text));
    }
}

std::wstring TreeItemText(HWND hWnd, RemoteBuffer& remote, HTREEITEM item)
{
    const size_t textOffset = sizeof(TVITEMW);
    TVITEMW info{};
    info.mask = TVIF_TEXT;
    info.hItem = item;
    info.pszText = static_cast<LPWSTR>(remote.Address(textOffset));
    info.cchTextMax = 1024;
    remote.Write(&info, sizeof info);
    SendMessageW(hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote.Address()));
    wchar_t text[1024] = {};
    remote.Read(text, sizeof text, textOffset);
    text[1023] = 0;
    return text;
}

void TreeItems(HWND hWnd, bool children, Reply& reply)
{
    RemoteBuffer remote(hWnd, sizeof(TVITEMW) + 1024 * sizeof(wchar_t));
    if (!remote.Valid())
        return reply.Fail("cannot reach the tree's process");
    auto next = [&](HTREEITEM item, UINT how) {
        return reinterpret_cast<HTREEITEM>(SendMessageW(hWnd, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
    };
    HTREEITEM selected = next(nullptr, TVGN_CARET);
    if (!selected)
        return;
    std::vector<std::string> texts;
    if (children) {
        for (HTREEITEM child = next(selected, TVGN_CHILD); child; child = next(child, TVGN_NEXT))
            texts.push_back(Escape(TreeItemText(hWnd, remote, child)));
    } else {
        for (HTREEITEM item = selected; item; item = next(item, TVGN_PARENT))
            texts.insert(texts.begin(), Escape(TreeItemText(hWnd, remote, item)));
    }
    for (const std::string& text : texts)
        reply.Add(text);
}

void Recycle(const std::string& path, Reply& reply)
{
    std::wstring from = Wide(path);
    from.push_back(L'\0');   // a list of names, ended by an empty one
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    reply.Add(std::to_string(SHFileOperationW(&operation)));
}

void ListBoxItems(HWND hWnd, Reply& reply)
{
    // The system copies the text and rectangle of these messages between the processes:
    // the buffers are the driver's own.
    int count = static_cast<int>(SendMessageW(hWnd, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        int length = static_cast<int>(SendMessageW(hWnd, LB_GETTEXTLEN, i, 0));
        if (length < 0)
            return reply.Fail("no item " + std::to_string(i));
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        length = static_cast<int>(SendMessageW(hWnd, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data())));
        if (length < 0)
            return reply.Fail("no item " + std::to_string(i));
        text.resize(static_cast<size_t>(length));
        RECT rect{};
        SendMessageW(hWnd, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rect));
        MapWindowPoints(hWnd, nullptr, reinterpret_cast<POINT*>(&rect), 2);
        char buffer[80];
        snprintf(buffer, sizeof buffer, "%ld,%ld,%ld,%ld,", rect.left, rect.top, rect.right, rect.bottom);
        reply.Add(buffer + Escape(text));
    }
}

// The focus, caret and mode of the thread that owns the window.
bool ThreadInfo(HWND hWnd, GUITHREADINFO& info)
{
    info = GUITHREADINFO{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(hWnd, nullptr), &info) != FALSE;
}

void Caret(HWND hWnd, Reply& reply)
{
    GUITHREADINFO info;
    if (!ThreadInfo(hWnd, info))
        return reply.Fail("no thread information");
    reply.Add(Hex(info.hwndCaret));
    if (!info.hwndCaret)
        return;
    MapWindowPoints(info.hwndCaret, nullptr, reinterpret_cast<POINT*>(&info.rcCaret), 2);
    for (LONG value : {info.rcCaret.left, info.rcCaret.top, info.rcCaret.right, info.rcCaret.bottom})
        reply.Add(std::to_string(value));
}

void AccName(HWND hWnd, Reply& reply)
{
    IAccessible* acc = nullptr;
    if (FAILED(AccessibleObjectFromWindow(hWnd, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&acc))) || !acc)
        return reply.Fail("no accessible object");
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    HRESULT hr = acc->get_accName(self, &name);
    acc->Release();
    if (FAILED(hr))
        return reply.Fail("get_accName failed");
    reply.Add(Escape(name ? std::wstring(name) : std::wstring()));
    SysFreeString(name);
}

void Handle(const std::vector<std::string>& args, Reply& reply)
{
    const std::string& cmd = args.at(0);
    if (cmd == "wait-window") {
        WaitWindow(args, reply);
    } else if (cmd == "top-windows") {
        TopWindows(reply);
    } else if (cmd == "children") {
        std::vector<HWND> children;
        EnumChildWindows(ParseHwnd(args.at(1)), CollectChild, reinterpret_cast<LPARAM>(&children));
        for (HWND child : children)
            reply.Add(Describe(child));
    } else if (cmd == "window") {
        HWND hWnd = ParseHwnd(args.at(1));
        if (!IsWindow(hWnd))
            return reply.Fail("no such window");
        reply.Add(Describe(hWnd));
    } else if (cmd == "focus") {
        GUITHREADINFO info;
        if (!ThreadInfo(ParseHwnd(args.at(1)), info))
            return reply.Fail("no thread information");
        reply.Add(Hex(info.hwndFocus));
        reply.Add(Hex(info.hwndActive));
    } else if (cmd == "moving") {
        GUITHREADINFO info;
        if (!ThreadInfo(ParseHwnd(args.at(1)), info))
            return reply.Fail("no thread information");
        reply.Add((info.flags & GUI_INMOVESIZE) ? "1" : "0");
    } else if (cmd == "text") {
        HWND hWnd = ParseHwnd(args.at(1));
        if (!IsWindow(hWnd))
            return reply.Fail("no such window");
        reply.Add(Escape(WholeText(hWnd)));
    } else if (cmd == "caret") {
        Caret(ParseHwnd(args.at(1)), reply);
    } else if (cmd == "post") {
        if (!PostMessageW(ParseHwnd(args.at(1)), static_cast<UINT>(ParseNumber(args.at(2))),
                          static_cast<WPARAM>(ParseNumber(args.at(3))), static_cast<LPARAM>(ParseNumber(args.at(4)))))
            return reply.Fail("PostMessage failed");
    } else if (cmd == "send") {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(ParseHwnd(args.at(1)), static_cast<UINT>(ParseNumber(args.at(2))),
                                 static_cast<WPARAM>(ParseNumber(args.at(3))), static_cast<LPARAM>(ParseNumber(args.at(4))),
                                 SMTO_ABORTIFHUNG, 5000, &result))
            return reply.Fail("SendMessage failed");
        reply.Add(std::to_string(static_cast<long long>(static_cast<LONG_PTR>(result))));
    } else if (cmd == "move") {
        if (!SetWindowPos(ParseHwnd(args.at(1)), nullptr, static_cast<int>(ParseNumber(args.at(2))),
                          static_cast<int>(ParseNumber(args.at(3))), static_cast<int>(ParseNumber(args.at(4))),
                          static_cast<int>(ParseNumber(args.at(5))), SWP_NOZORDER | SWP_NOACTIVATE))
            return reply.Fail("SetWindowPos failed");
    } else if (cmd == "toolbar") {
        Toolbar(ParseHwnd(args.at(1)), reply);
    } else if (cmd == "rebar") {
        Rebar(ParseHwnd(args.at(1)), reply);
    } else if (cmd == "combo-items") {
        ComboItems(ParseHwnd(args.at(1)), reply);
    } else if (cmd == "comboex-items") {
        ComboExItems(ParseHwnd(args.at(1)), reply);
    } else if (cmd == "list-items") {
        ListItems(ParseHwnd(args.at(1)), static_cast<int>(ParseNumber(args.at(2))), reply);
    } else if (cmd == "listbox-items") {
        ListBoxItems(ParseHwnd(args.at(1)), reply);
    } else if (cmd == "tree-selection" || cmd == "tree-children") {
        TreeItems(ParseHwnd(args.at(1)), cmd == "tree-children", reply);
    } else if (cmd == "recycle") {
        Recycle(args.at(1), reply);
    } else if (cmd == "accname") {
        AccName(ParseHwnd(args.at(1)), reply);
    } else {
        reply.Fail("unknown request " + cmd);
    }
}

} // namespace

int wmain()
{
    CoInitialize(nullptr);
    setvbuf(stdout, nullptr, _IONBF, 0);
    char line[8192];
    while (fgets(line, sizeof line, stdin)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        std::vector<std::string> args;
        size_t start = 0;
        for (;;) {
            size_t tab = text.find('\t', start);
            args.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        if (args[0] == "quit")
            break;
        Reply reply;
        try {
            Handle(args, reply);
        } catch (const std::exception& e) {
            reply.Fail(std::string("bad request: ") + e.what());
        }
        std::string out = reply.ok ? "ok" : "error";
        for (const std::string& field : reply.fields)
            out += "\t" + field;
        out += "\n";
        fputs(out.c_str(), stdout);
    }
    CoUninitialize();
    return 0;
}
