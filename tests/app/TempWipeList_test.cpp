// The wipe list of temporary plaintext copies: which names it takes, what it does with
// a name that leads to another file, and the list two running instances remember.
#include "app/jobs/TempWipeList.h"
#include "framework/WinApp.h"
#include "tests/app/JobTest.h"
#include "tests/support/HostTool.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using TempWipeList = JobTest;

const wchar_t kSection[] = L"Settings";
const wchar_t kEntry[] = L"TempFilesLeft";

CString Remembered()
{
    return AfxGetApp()->GetProfileString(kSection, kEntry, L"<none>");
}

// Only the names the system makes for the program's temporary files, directly in the
// temporary folder, with at most the one extension of a decrypted copy's type.
TEST_F(TempWipeList, OnlyTheProgramsOwnTemporaryNamesAreListed)
{
    struct Case {
        const wchar_t* name;   // below the temporary folder
        bool listed;
    };
    const Case cases[] = {
        {L"ENC1.tmp", true},
        {L"ENCa3F0.TMP", true},
        {L"enc12.tmp.docx", true},
        {L"ENC1A2B.tmp.tar gz", true},
        {L"ENCRYPTED-THESIS.docx", false},
        {L"ENC.tmp", false},
        {L"ENC12345.tmp", false},
        {L"ENCG1.tmp", false},
        {L"ENC1.tmpx", false},
        {L"ENC1.txt", false},
        {L"ENC1.tmp.tar.gz", false},
        {L"ENC1.tmp.txt:hidden", false},
        {L"ENC1.tmp.a\\b", false},
        {L"sub\\ENC1.tmp", false},
        {L"..\\data\\ENC1.tmp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        const CString path = (m_temp + L"\\" + c.name).c_str();
        CTempWipeList list;
        list.Add(path);
        list.AddUntilGone(path);
        EXPECT_EQ(c.listed, list.Contains(path));
    }
    CTempWipeList list;
    list.Add((m_root + L"\\ENC1.tmp").c_str());
    EXPECT_EQ(0, list.GetCount()) << "outside the temporary folder";
}

// A user's file in the temporary folder whose name merely starts with "ENC" is never
// wiped, however it reaches the list: handed over or remembered from another run.
TEST_F(TempWipeList, AUsersFileNamedLikeOursIsLeftAlone)
{
    const std::wstring thesis = m_temp + L"\\ENCRYPTED-THESIS.docx";
    const Bytes content = RandomBytes(5000, 51);
    WriteFileBytes(thesis, content);
    AfxGetApp()->WriteProfileString(kSection, kEntry, thesis.c_str());
    CTempWipeList list;
    list.Load();
    list.Add(thesis.c_str());
    EXPECT_EQ(0, list.GetCount());
    EXPECT_EQ(0, list.WipeReleased());
    EXPECT_FALSE(list.Discard(thesis.c_str()));
    EXPECT_TRUE(ReadFileBytes(thesis) == content);
}

// A listed name that leads to a user's file never changes that file: a hard link is
// deleted as a name; a Unix symbolic link, which Wine shows as the file itself and would
// delete with the name, is left alone. Listed as a handed copy or discarded at once.
TEST_F(TempWipeList, ANameThatLeadsToAnotherFileLeavesItsBytesAlone)
{
    const std::wstring users = m_root + L"\\thesis.docx";
    const Bytes content = RandomBytes(20000, 52);
    struct Case {
        const char* label;
        std::function<bool(const std::wstring& name)> make;
        bool nameGoes;
    };
    const Case cases[] = {
        {"hard link", [&](const std::wstring& name) { return CreateHardLinkW(name.c_str(), users.c_str(), nullptr); },
         true},
        {"symbolic link",
         [&](const std::wstring& name) {
             return RunHostTool({"/bin/ln", "-s", HostPath(users), HostPath(name)}).exitCode == 0;
         },
         false},
    };
    const std::wstring name = m_temp + L"\\ENC1F.tmp.docx";
    for (const Case& c : cases) {
        for (const bool discard : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (discard ? ", discarded" : ", handed over"));
            WriteFileBytes(users, content);
            ASSERT_TRUE(c.make(name));
            CTempWipeList list;
            if (discard) {
                EXPECT_TRUE(list.Discard(name.c_str()));
            } else {
                list.Add(name.c_str());
                EXPECT_EQ(0, list.WipeReleased()) << "nothing counts as held";
            }
            EXPECT_TRUE(ReadFileBytes(users) == content);
            EXPECT_EQ(c.nameGoes, GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES);
            RunHostTool({"/bin/rm", "-f", HostPath(name)});
        }
    }
}

// Two running instances each remember their list at exit: the one that ends last keeps
// the other's names. An instance that took over the remembered names at its start
// drops them once they are gone, and keeps what another instance remembered since.
TEST_F(TempWipeList, RunningInstancesKeepEachOthersNames)
{
    const std::wstring first = m_temp + L"\\ENC1.tmp.txt", second = m_temp + L"\\ENC2.tmp.doc",
                       third = m_temp + L"\\ENC3.tmp.ini";
    const Bytes plain = RandomBytes(3000, 53);
    CTempWipeList one, two;
    one.Add(first.c_str());
    two.Add(second.c_str());
    one.Save();
    two.Save();

    // Both written again by their programs after the exits: the next start wipes both.
    WriteFileBytes(first, plain);
    WriteFileBytes(second, plain);
    CTempWipeList next;
    next.Load();
    EXPECT_TRUE(next.Contains(first.c_str()));
    EXPECT_TRUE(next.Contains(second.c_str()));
    CTempWipeList another;
    another.Add(third.c_str());
    another.Save();
    EXPECT_EQ(0, next.WipeReleased());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(first.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(second.c_str()));
    next.Save();
    EXPECT_EQ(CString(third.c_str()), Remembered());
}

} // namespace
