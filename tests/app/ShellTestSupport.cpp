#include "tests/app/ShellTestSupport.h"

#include "core/FileKeys.h"
#include "tests/support/TestFiles.h"

#include <ole2.h>

BOOL CShellHost::CreateHost()
{
    return CreateEx(0, AfxRegisterWndClass(0), L"shell host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                    900, 600, nullptr, nullptr);
}

int CShellHost::Count(UINT message) const
{
    int count = 0;
    for (const auto& received : m_received)
        count += received.first == message ? 1 : 0;
    return count;
}

LRESULT CShellHost::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == AFX_WM_CHANGE_CURRENT_FOLDER || message == AFX_WM_ON_AFTER_SHELL_COMMAND ||
        (message >= WM_LIST_COMMAND && message <= WM_OPEN_SECURE) || message == WM_COMMAND)
        m_received.emplace_back(message, wParam);
    return CWnd::WindowProc(message, wParam, lParam);
}

void ShellTest::SetUp()
{
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    m_previousManager = afxShellManager;
    afxShellManager = &m_manager;
    UsePassword(L"");
    m_root = TestFolder();
    ASSERT_TRUE(m_host.CreateHost());
    ASSERT_TRUE(m_tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_SHOWSELALWAYS, CRect(0, 0, 250, 600), &m_host, 2));
    ASSERT_TRUE(m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(250, 0, 900, 600), &m_host, 1));
    m_tree.SetRelatedList(&m_list);
    m_host.m_received.clear();
}

void ShellTest::TearDown()
{
    if (m_host.m_hWnd)
        m_host.DestroyWindow();
    for (LPITEMIDLIST pidl : m_itemLists)
        m_manager.FreeItem(pidl);
    UsePassword(L"");
    afxShellManager = m_previousManager;
    ::OleUninitialize();
}

void ShellTest::UsePassword(const wchar_t* password)
{
    SetNameKeyFromPassword(password);
    if (*password)
        SetFileKeyFromHash(g_nameKey);
    else
        ClearFileKey();
}

void ShellTest::AddPlainFile(const std::wstring& path, size_t size)
{
    WriteFileBytes(path, RandomBytes(size, static_cast<uint32_t>(size)));
}

std::wstring ShellTest::AddEncryptedFile(const std::wstring& folder, const std::wstring& name, size_t size)
{
    // The plain file is made beside the listed folder, not in it.
    std::wstring plainFolder = folder + L".plain";
    CreateDirectoryW(plainFolder.c_str(), nullptr);
    std::wstring source = plainFolder + L"\\" + name;
    AddPlainFile(source, size);
    std::wstring target = folder + L"\\" + std::wstring(CFileCipher::MakeRandomName().GetString());
    CFileCipher cipher;
    CString stored;
    EXPECT_EQ(0, cipher.ProcessFile(source.c_str(), target.c_str(), 0, stored, nullptr, FALSE));
    DeleteFileW(source.c_str());
    RemoveDirectoryW(plainFolder.c_str());
    return target;
}

std::wstring ShellTest::AddEncryptedFolder(const std::wstring& folder, const std::wstring& name)
{
    std::wstring path = folder + L"\\" + std::wstring(CNameCipher().EncryptName(name.c_str()).GetString());
    EXPECT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    return path;
}

std::vector<std::wstring> ShellTest::Column(int column) const
{
    std::vector<std::wstring> texts;
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        texts.emplace_back(m_list.GetItemText(i, column).GetString());
    return texts;
}

int ShellTest::Row(const std::wstring& name) const
{
    std::vector<std::wstring> names = Column(0);
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}

LPITEMIDLIST ShellTest::ItemList(const std::wstring& path)
{
    LPITEMIDLIST pidl = nullptr;
    EXPECT_TRUE(SUCCEEDED(m_manager.ItemFromPath(path.c_str(), pidl))) << Utf8(path);
    if (pidl)
        m_itemLists.push_back(pidl);
    return pidl;
}
