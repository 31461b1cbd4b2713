// The check before a folder is encrypted: drive roots, the root of C:, and the Program
// Files and Windows folders, with the texts the user sees.
#include "app/jobs/ParvettoDoc.h"
#include "framework/base/MessageBox.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <shlobj.h>

namespace {

const wchar_t kRootOff[] = L"Starting from the Root folder is disabled (see Settings in menu Options)";
const wchar_t kRootC[] = L"Encrypting the root of C:\\ disk is disabled";
const wchar_t kProgramFiles[] = L"Encrypting inside Program Files folder is forbidden";
const wchar_t kWindows[] = L"Encrypting inside Windows folder is forbidden";

struct SafetyCase {
    const wchar_t* path;           // "<pf>" stands for the Program Files folder
    int allowRoot;
    const wchar_t* programW6432;   // the variable's value; null: not set
    const wchar_t* refusal;        // null: the folder may be encrypted
};

// The Program Files folder of this process as the system names it in its environment:
// "C:\Program Files", or "C:\Program Files (x86)" for a 32-bit program on 64-bit Windows.
CString ProgramFilesFolder()
{
    wchar_t value[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableW(L"ProgramFiles", value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? CString(value) : CString();
}

void PrintTo(const SafetyCase& c, std::ostream* os)
{
    *os << Utf8(c.path) << " allowRoot " << c.allowRoot;
}

class FolderSafety : public testing::TestWithParam<SafetyCase> {
protected:
    void SetUp() override
    {
        AfxSetMessageBoxHandler([this](HWND, const CString& text, const CString&, UINT type) {
            shown.push_back(text);
            EXPECT_EQ(static_cast<UINT>(MB_OK), type & 0xF);
            return IDOK;
        });
        wchar_t value[MAX_PATH];
        hadVariable = GetEnvironmentVariableW(L"ProgramW6432", value, MAX_PATH) > 0;
        oldValue = hadVariable ? value : L"";
    }
    void TearDown() override
    {
        AfxSetMessageBoxHandler({});
        SetEnvironmentVariableW(L"ProgramW6432", hadVariable ? oldValue.c_str() : nullptr);
    }

    std::vector<CString> shown;
    bool hadVariable = false;
    std::wstring oldValue;
};

TEST_P(FolderSafety, RefusesWithItsMessage)
{
    const SafetyCase& c = GetParam();
    SetEnvironmentVariableW(L"ProgramW6432", c.programW6432);
    CString path(c.path);
    CString upperProgramFiles = ProgramFilesFolder();
    upperProgramFiles.MakeUpper();
    path.Replace(L"<pf>", ProgramFilesFolder());
    path.Replace(L"<PF>", upperProgramFiles);
    CParvettoDoc doc;
    doc.m_bAllowRoot = c.allowRoot;
    EXPECT_EQ(c.refusal == nullptr, doc.CheckFolderSafety(path));
    if (c.refusal) {
        ASSERT_EQ(1u, shown.size());
        EXPECT_EQ(CString(c.refusal), shown[0]);
    } else {
        EXPECT_TRUE(shown.empty());
    }
}

// Under Wine the Windows folder is C:\windows; ProgramW6432 is not set unless a case sets
// it.
INSTANTIATE_TEST_SUITE_P(Cases, FolderSafety, testing::Values(
    SafetyCase{L"C:\\", 1, nullptr, kRootC},
    SafetyCase{L"c:", 1, nullptr, kRootC},
    SafetyCase{L"C:\\", 0, nullptr, kRootOff},
    SafetyCase{L"D:\\", 1, nullptr, nullptr},
    SafetyCase{L"D:\\", 0, nullptr, kRootOff},
    SafetyCase{L"d:\\\\", 0, nullptr, kRootOff},
    SafetyCase{L"D:\\Program Files\\App", 0, nullptr, nullptr},
    SafetyCase{L"<pf>\\App\\", 0, nullptr, kProgramFiles},
    SafetyCase{L"<PF>", 0, nullptr, kProgramFiles},
    SafetyCase{L"C:\\Windows\\System32", 0, nullptr, kWindows},
    SafetyCase{L"C:\\Users\\Public\\Documents", 0, nullptr, nullptr},
    // The 64-bit folder's text inside a longer name is refused too.
    SafetyCase{L"C:\\Programs64 (x86)\\App", 0, L"C:\\Programs64\\", kProgramFiles},
    // A variable that comes back empty names no folder: C: stays usable.
    SafetyCase{L"C:\\Users\\Public\\Documents", 0, L"", nullptr}));

TEST(SpecialFolders, AreTheShellsFoldersForTheUser)
{
    EXPECT_EQ(CString(L"C:\\windows"), GetSpecialFolderPathForUser(CSIDL_WINDOWS));
    ASSERT_FALSE(ProgramFilesFolder().IsEmpty());
    EXPECT_EQ(ProgramFilesFolder(), GetSpecialFolderPathForUser(CSIDL_PROGRAM_FILES));
    EXPECT_TRUE(GetSpecialFolderPathForUser(0x7F).IsEmpty()) << "no such folder";
}

} // namespace
