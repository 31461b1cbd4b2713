// The thumbnail browser beside the file list: one folder listed by both shows its
// sub-folders in the same order, by the names the user sees (encrypted folders by their
// deciphered names, without regard to case), whatever order their names on disk have.
#include "tests/app/ShellTestSupport.h"
#include "tests/support/TestFiles.h"
#include "viewers/MultipleSelectorBrowser.h"

#include <algorithm>

TEST_F(ShellTest, ThumbnailBrowserOrdersFoldersAsTheFileListDoes)
{
    UsePassword(L"browser order");
    struct Folder {
        const wchar_t* name;
        bool encrypted;
    } folders[] = {
        {L"Echo", true},    {L"beta", true},    {L"delta", true}, {L"Mike", true},  {L"_drafts", true},
        {L"Charlie", false}, {L"apple", false}, {L"zulu", false}, {L"2024", false}, {L"Kilo", false},
        {L"mike", false},
    };
    std::vector<std::wstring> diskNames;
    for (const Folder& folder : folders) {
        std::wstring path = m_root + L"\\" + folder.name;
        if (folder.encrypted)
            path = AddEncryptedFolder(m_root, folder.name);
        else
            ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
        diskNames.push_back(path.substr(m_root.size() + 1));
    }
    // A picture whose name would come before every folder's: pictures follow the folders.
    // Between two folders shown alike the names on disk decide, the enciphered one first.
    AddPlainFile(m_root + L"\\Able.png");
    const std::vector<std::wstring> shown{L"_drafts*", L"2024",   L"apple", L"beta*", L"Charlie", L"delta*",
                                          L"Echo*",    L"Kilo",   L"Mike*", L"mike",  L"zulu",    L"Able.png"};
    // The names on disk alone would give another order, as a list or as paths.
    std::vector<std::wstring> byDisk = diskNames;
    std::sort(byDisk.begin(), byDisk.end(), [](const std::wstring& a, const std::wstring& b) {
        return CString(a.c_str()).CompareNoCase(b.c_str()) < 0;
    });
    std::vector<std::wstring> shownFolders(shown.begin(), shown.end() - 1);
    for (std::wstring& name : shownFolders)
        name.erase(std::remove(name.begin(), name.end(), L'*'), name.end());
    ASSERT_NE(shownFolders, byDisk);

    ASSERT_EQ(S_OK, m_list.DisplayFolder(m_root.c_str()));
    EXPECT_EQ(shown, Column(0));

    CMultipleSelectorBrowser browser;
    browser.BrowseFolder(m_root.c_str());
    ASSERT_LT(0, browser.GetEntryCount());
    EXPECT_TRUE(browser.GetEntry(0)->IsParent());
    std::vector<std::wstring> captions;
    for (int i = 1; i < browser.GetEntryCount(); ++i) {
        const CBrowserEntry* entry = browser.GetEntry(i);
        CString caption = NameOfPath(entry->IsEncrypted() ? entry->m_displayName : entry->m_path);
        captions.emplace_back((entry->IsEncrypted() ? caption + L"*" : caption).GetString());
    }
    EXPECT_EQ(shown, captions);
}
