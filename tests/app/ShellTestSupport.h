// Shared by the tests of the file list and the folder tree: a visible host window that
// reflects their notifications and records the messages they send it, a shell manager
// and COM for the test's thread, and encrypted files and folders in a scratch folder.
#pragma once

#include "app/shell/MyMFCShellListCtrl.h"
#include "app/shell/MyMFCShellTreeCtrl.h"
#include "framework/ShellManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CShellHost : public CWnd {
public:
    BOOL CreateHost();
    // Every message of the list's and the tree's own kinds, as (message, wParam).
    std::vector<std::pair<UINT, WPARAM>> m_received;
    int Count(UINT message) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class ShellTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets the keys of the password (empty: none).
    static void UsePassword(const wchar_t* password);
    // Encrypts a file named `name` holding `size` bytes into `folder` under the current
    // key; the encrypted file's full path.
    static std::wstring AddEncryptedFile(const std::wstring& folder, const std::wstring& name, size_t size = 10);
    // A folder under the enciphered form of `name`; its full path.
    static std::wstring AddEncryptedFolder(const std::wstring& folder, const std::wstring& name);
    static void AddPlainFile(const std::wstring& path, size_t size = 10);

    // The list's Name (or another column's) texts, in list order.
    std::vector<std::wstring> Column(int column) const;
    // The row whose Name text is `name`; -1 when there is none.
    int Row(const std::wstring& name) const;
    // The desktop-relative item list of a path (freed by TearDown).
    LPITEMIDLIST ItemList(const std::wstring& path);

    CShellHost m_host;
    CMyMFCShellListCtrl m_list;
    CMyMFCShellTreeCtrl m_tree;
    std::wstring m_root;

private:
    CShellManager* m_previousManager = nullptr;
    CShellManager m_manager;
    std::vector<LPITEMIDLIST> m_itemLists;
};
