// The document's stored options, the static-name key setting, its two commands and its
// temporary files.
#include "app/jobs/ParvettoDoc.h"
#include "app/shell/ParvettoApp.h"
#include "core/FileCipher.h"
#include "framework/CmdUI.h"
#include "framework/base/MessageBox.h"
#include "res/Resource.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const wchar_t kBrightwold[] = L"Software\\Brightwold";
const wchar_t kSettings[] = L"Software\\Brightwold\\Quorvel\\Settings";

struct StoredOption {
    const wchar_t* name;
    int CParvettoDoc::*member;
    int fallback;
};

// The six stored options.
const StoredOption kOptions[] = {
    {L"AddRecovery", &CParvettoDoc::m_bAddRecovery, 0},
    {L"SecureDelete", &CParvettoDoc::m_bSecureDelete, 0},
    {L"VerifyEnc", &CParvettoDoc::m_bVerifyEncryption, 1},
    {L"KeepDates", &CParvettoDoc::m_bKeepDates, 1},
    {L"RandomFileNames", &CParvettoDoc::m_bRandomNames, 1},
    {L"EncryptFolderNames", &CParvettoDoc::m_bEncryptFolderNames, 1},
};

class Document : public testing::Test {
protected:
    void SetUp() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kBrightwold);
        g_app.SelectProfile();
        CFileCipher::SetStaticNameKey(CFileCipher::kDefaultStaticNameKey);
    }
    void TearDown() override
    {
        AfxSetMessageBoxHandler({});
        RegDeleteTreeW(HKEY_CURRENT_USER, kBrightwold);
        CFileCipher::SetStaticNameKey(CFileCipher::kDefaultStaticNameKey);
    }

    static void WriteInt(const wchar_t* name, DWORD value)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, kSettings, name, REG_DWORD, &value, sizeof value);
    }
    static void WriteText(const wchar_t* name, const wchar_t* text)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, kSettings, name, REG_SZ, text,
                        static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
    }
    static int ReadInt(const wchar_t* name)
    {
        DWORD value = 0, size = sizeof value;
        if (RegGetValueW(HKEY_CURRENT_USER, kSettings, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
            return -1;
        return static_cast<int>(value);
    }
    static std::wstring ReadText(const wchar_t* name)
    {
        wchar_t text[256] = {};
        DWORD size = sizeof text;
        if (RegGetValueW(HKEY_CURRENT_USER, kSettings, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
            return L"<none>";
        return text;
    }
};

TEST_F(Document, StartsFromTheDefaultsAndWritesThemBack)
{
    auto* doc = new CParvettoDoc;
    for (const StoredOption& option : kOptions)
        EXPECT_EQ(option.fallback, doc->*option.member) << Utf8(option.name);
    EXPECT_EQ(1, doc->m_bRecursive);
    EXPECT_EQ(1, doc->m_bRememberPassword);
    EXPECT_EQ(1, doc->m_bLogOnErrors);
    EXPECT_EQ(0, doc->m_bLogOnWarnings);
    EXPECT_EQ(1, doc->m_bCrcCheck);
    EXPECT_EQ(0, doc->m_bAllowRoot);
    EXPECT_TRUE(doc->m_password.IsEmpty());
    EXPECT_EQ(nullptr, doc->m_pImageViewer);
    delete doc;

    for (const StoredOption& option : kOptions)
        EXPECT_EQ(option.fallback, ReadInt(option.name)) << Utf8(option.name);
    EXPECT_EQ(std::wstring(CFileCipher::kDefaultStaticNameKey), ReadText(L"StaticNameKey"));
}

TEST_F(Document, TheSixOptionsRoundTripThroughTheRegistry)
{
    for (const StoredOption& option : kOptions)
        WriteInt(option.name, static_cast<DWORD>(1 - option.fallback));
    auto* doc = new CParvettoDoc;
    for (const StoredOption& option : kOptions) {
        EXPECT_EQ(1 - option.fallback, doc->*option.member) << Utf8(option.name);
        doc->*option.member = option.fallback;
    }
    delete doc;
    for (const StoredOption& option : kOptions)
        EXPECT_EQ(option.fallback, ReadInt(option.name)) << Utf8(option.name);
}

TEST_F(Document, TheStaticNameKeyComesFromTheSettingsAndGoesBack)
{
    const CString defaultName = CFileCipher::MakeStaticName(L"report.docx");
    const wchar_t ownKey[] = L"Kx9pQ2wE7rT4yU1i";
    CFileCipher::SetStaticNameKey(ownKey);
    const CString ownName = CFileCipher::MakeStaticName(L"report.docx");
    CFileCipher::SetStaticNameKey(CFileCipher::kDefaultStaticNameKey);
    ASSERT_NE(defaultName, ownName);

    struct Case {
        const wchar_t* stored;   // null: no value
        const CString& name;
        const wchar_t* written;
    } cases[] = {
        {nullptr, defaultName, CFileCipher::kDefaultStaticNameKey},
        {ownKey, ownName, ownKey},
        {L"too short", defaultName, CFileCipher::kDefaultStaticNameKey},
        {L"Kx9pQ2wE7rT4yU1\x00e9", defaultName, CFileCipher::kDefaultStaticNameKey},   // not ASCII
    };
    for (const Case& c : cases) {
        RegDeleteTreeW(HKEY_CURRENT_USER, kBrightwold);
        CFileCipher::SetStaticNameKey(ownKey);   // a key left from elsewhere is replaced
        if (c.stored)
            WriteText(L"StaticNameKey", c.stored);
        auto* doc = new CParvettoDoc;
        EXPECT_EQ(c.name, CFileCipher::MakeStaticName(L"report.docx")) << Utf8(c.stored ? c.stored : L"(none)");
        delete doc;
        EXPECT_EQ(std::wstring(c.written), ReadText(L"StaticNameKey"));
    }
}

TEST_F(Document, PasswordTickAllowRootToggleAndTheReservedCommand)
{
    std::vector<CString> boxes;
    AfxSetMessageBoxHandler([&](HWND, const CString& text, const CString&, UINT type) {
        boxes.push_back(text);
        EXPECT_EQ(static_cast<UINT>(MB_OK), type & 0xF);
        return IDOK;
    });
    CParvettoDoc doc;
    auto tick = [&](UINT id) {
        CTestCmdUI ui;
        ui.m_nID = id;
        EXPECT_TRUE(ui.DoUpdate(&doc, TRUE));
        return ui.m_nCheck;
    };
    EXPECT_EQ(0, tick(ID_ENTER_PASSWORD));
    doc.m_password = L"secret";
    EXPECT_EQ(1, tick(ID_ENTER_PASSWORD));

    EXPECT_EQ(0, tick(ID_ALLOW_ROOT));
    ASSERT_TRUE(doc.OnCmdMsg(ID_ALLOW_ROOT, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(1, doc.m_bAllowRoot);
    EXPECT_EQ(1, tick(ID_ALLOW_ROOT));
    ASSERT_TRUE(doc.OnCmdMsg(ID_ALLOW_ROOT, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(0, doc.m_bAllowRoot);
    ASSERT_EQ(1u, boxes.size()) << "only switching it on warns";
    EXPECT_EQ(CString(L"Encrypting a whole disk from the Root Folder is normally not a good idea, unless you are "
                      L"certain you want all the data encrypted on entire disk."),
              boxes[0]);

    EXPECT_TRUE(doc.OnCmdMsg(ID_RESERVED, CN_COMMAND, nullptr, nullptr)) << "handled, and nothing happens";
    EXPECT_EQ(1u, boxes.size());
}

TEST_F(Document, TemporaryFilesAreNewEmptyEncFilesOfTheTemporaryFolder)
{
    std::wstring folder = TestFolder();
    wchar_t oldTmp[MAX_PATH] = {};
    GetEnvironmentVariableW(L"TMP", oldTmp, MAX_PATH);
    SetEnvironmentVariableW(L"TMP", folder.c_str());

    CParvettoDoc doc;
    CString first = doc.MakeTempFileName();
    CString second = doc.MakeTempFileName();
    for (const CString& name : {first, second}) {
        std::wstring path(name.GetString());
        EXPECT_EQ(folder + L"\\ENC", path.substr(0, folder.size() + 4));
        EXPECT_EQ(L".tmp", path.substr(path.size() - 4));
        WIN32_FILE_ATTRIBUTE_DATA data{};
        ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) << Utf8(path);
        EXPECT_EQ(0u, data.nFileSizeLow);
    }
    EXPECT_NE(first, second);

    SetEnvironmentVariableW(L"TMP", (folder + L"\\missing").c_str());
    EXPECT_TRUE(doc.MakeTempFileName().IsEmpty());
    SetEnvironmentVariableW(L"TMP", oldTmp[0] ? oldTmp : nullptr);
}

} // namespace
