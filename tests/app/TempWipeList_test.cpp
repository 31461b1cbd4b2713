// The wipe list of temporary plaintext copies: which names it takes, the copy it knows
// by its identity and overwrites through every link, what it does with a name that leads
// to another file, what it remembers for the next start and trusts there, the list two
// running instances remember, and the temporary names the jobs are given.
#include "app/jobs/TempWipeList.h"
#include "core/FileIdentity.h"
#include "framework/WinApp.h"
#include "tests/app/JobTest.h"
#include "tests/app/SlowStartProgram.h"
#include "tests/support/HostTool.h"
#include "tests/support/LinuxHolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <functional>
#include <set>

namespace {

using TempWipeList = JobTest;

const wchar_t kSection[] = L"Settings";
const wchar_t kEntry[] = L"TempFilesLeft";

CString Remembered()
{
    return AfxGetApp()->GetProfileString(kSection, kEntry, L"<none>");
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// What a wiped file leaves behind another link or a descriptor held open: as many bytes,
// of which hardly any equals the plaintext at the same place (the fixtures are random).
testing::AssertionResult Overwritten(const Bytes& seen, const Bytes& plain)
{
    if (seen.size() != plain.size())
        return testing::AssertionFailure() << seen.size() << " bytes instead of " << plain.size();
    size_t same = 0;
    for (size_t i = 0; i < seen.size(); ++i)
        same += seen[i] == plain[i];
    if (same > seen.size() / 16)
        return testing::AssertionFailure() << same << " of " << seen.size() << " bytes are still plaintext";
    return testing::AssertionSuccess();
}

// The identity of the file a path names now, as the program reads it when it makes a copy.
CFileIdentity IdentityOf(const std::wstring& path)
{
    CFileIdentity identity;
    EXPECT_TRUE(identity.Read(path.c_str())) << Utf8(path);
    return identity;
}

std::vector<std::wstring> NotOverwritten(const CTempWipeList& list)
{
    CStringArray names;
    list.GetNotOverwritten(names);
    std::vector<std::wstring> paths;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        paths.push_back(names[i].GetString());
    return paths;
}

// Writes `more` at the end of the file, in place: the same file, changed.
void AppendInPlace(const std::wstring& path, const Bytes& more)
{
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, more.data(), static_cast<DWORD>(more.size()), &written, nullptr));
    CloseHandle(file);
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

// A copy handed to a program is left to it until that program has had the chance to open
// it: never within the grace time after the hand-over, whatever the program does, and
// past it not while the process the shell started is still loading (it has neither waited
// for input nor ended); without a process, the grace time alone. From then on the list's
// rules hold as for any copy, and at the program's end nothing waits any more. The list's
// clock is the test's.
TEST_F(TempWipeList, AHandedCopyWaitsUntilItsProgramHadTheChanceToOpenIt)
{
    struct Row {
        const char* label;
        bool process;        // the shell gave the process it started
        bool readyInGrace;   // that program is ready before the grace time is over
        // What ends the wait once the grace time is over; none: nothing needs to.
        std::function<void(CTempWipeList&, CSlowStartProgram&)> letOpen;
    };
    const Row rows[] = {
        {"no process known", false, false, nullptr},
        {"ready within the grace time", true, true, nullptr},
        {"ready for input later", true, false, [](CTempWipeList&, CSlowStartProgram& p) { p.BecomeReady(); }},
        {"ended before it waited for input", true, false, [](CTempWipeList&, CSlowStartProgram& p) { p.End(); }},
        {"the program's end", true, false, [](CTempWipeList& list, CSlowStartProgram&) { list.StopAwaiting(); }},
    };
    const Bytes plain = RandomBytes(30000, 61);
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::wstring copy = m_temp + L"\\ENC6" + std::to_wstring(++n) + L".tmp.txt";
        WriteFileBytes(copy, plain);
        CLinuxHolder seen(copy, m_base);
        ULONGLONG now = 1000;
        CTempWipeList list;
        list.SetClock([&now] { return now; });
        list.Made(copy.c_str(), IdentityOf(copy));
        CSlowStartProgram program;
        if (row.readyInGrace)
            program.BecomeReady();
        list.HandOver(copy.c_str(), row.process ? program.Started() : CStartedProgram());
        EXPECT_TRUE(list.AwaitsProgram(copy.c_str()));

        now += CTempWipeList::kHandOverGrace - 1;
        EXPECT_EQ(1, list.WipeReleased()) << "wiped within the grace time";
        now += 1;
        if (row.letOpen) {
            EXPECT_EQ(1, list.WipeReleased()) << "wiped while its program was still loading";
            EXPECT_TRUE(ReadFileBytes(copy) == plain);
            row.letOpen(list, program);
        }
        EXPECT_FALSE(list.AwaitsProgram(copy.c_str()));
        EXPECT_EQ(0, list.WipeReleased());
        EXPECT_FALSE(Exists(copy));
        EXPECT_TRUE(Overwritten(seen.Read(), plain));
    }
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

// The program a copy was handed to made a second hard link to it (a cache, a backup
// tool): the wipe overwrites the copy through its own name, so the other link holds no
// plaintext afterwards; the copy's name goes and the other link stays. The copy is known
// from when the program made it, or, listed without that note, by the file its name
// had when it was listed.
TEST_F(TempWipeList, ACopyWithASecondHardLinkIsOverwrittenThroughIt)
{
    const Bytes plain = RandomBytes(60000, 54);
    struct Case {
        const char* label;
        bool noted;     // the program noted the copy when it made it
        bool discard;   // discarded instead of handed over
    };
    const Case cases[] = {
        {"made, linked, then handed over", true, false},
        {"handed over, then linked", false, false},
        {"made, linked, then discarded", true, true},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::wstring copy = m_temp + L"\\ENC2" + std::to_wstring(++serial) + L".tmp.txt";
        const std::wstring cache = m_root + L"\\cache" + std::to_wstring(serial);
        WriteFileBytes(copy, plain);
        CTempWipeList list;
        if (c.noted)
            list.Made(copy.c_str(), IdentityOf(copy));
        else
            list.Add(copy.c_str());
        ASSERT_TRUE(CreateHardLinkW(cache.c_str(), copy.c_str(), nullptr));
        if (c.discard) {
            EXPECT_TRUE(list.Discard(copy.c_str()));
        } else {
            list.Add(copy.c_str());
            EXPECT_EQ(0, list.WipeReleased());
        }
        EXPECT_FALSE(Exists(copy));
        EXPECT_TRUE(Overwritten(ReadFileBytes(cache), plain));
        EXPECT_TRUE(NotOverwritten(list).empty());
    }
}

// Whatever took a copy's name after the copy was made is wiped by how that name stands
// to its bytes: a file whose only name it is (renamed over the copy, or saved under its
// name again after the wipe, as an editor saves) is overwritten and deleted, since the
// program's own temporary name is the only way to it; a hard link of another file is
// deleted by its name and the other name keeps its bytes. A copy displaced before its
// wipe is named as one whose plaintext went without an overwrite; a file the list
// overwrote is not.
TEST_F(TempWipeList, AFileThatTookTheCopysNameIsOverwrittenWhenTheNameIsItsOnlyOne)
{
    const Bytes plain = RandomBytes(40000, 55), theirs = RandomBytes(30000, 56);
    const std::wstring other = m_root + L"\\report.docx", link = m_root + L"\\report link.docx";
    struct Case {
        const char* label;
        bool discard;
        bool wipedFirst;    // the copy was wiped before the other file came
        bool linked;        // the file under the name keeps another name, `other`
        bool overwritten;   // what the file under the name held is overwritten
        bool named;         // the copy is named as not overwritten
    };
    const Case cases[] = {
        {"renamed over the handed copy", false, false, false, true, true},
        {"renamed over a copy about to be discarded", true, false, false, true, true},
        {"saved under its name again after the wipe", false, true, false, true, false},
        {"a hard link of another file renamed over the handed copy", false, false, true, false, true},
        {"a hard link of another file renamed over a copy about to be discarded", true, false, true, false, true},
        {"a hard link of another file made under its name after the wipe", false, true, true, false, false},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::wstring copy = m_temp + L"\\ENC3" + std::to_wstring(++serial) + L".tmp.docx";
        WriteFileBytes(copy, plain);
        CTempWipeList list;
        list.Made(copy.c_str(), IdentityOf(copy));
        if (!c.discard)
            list.Add(copy.c_str());
        if (c.wipedFirst) {
            EXPECT_EQ(0, list.WipeReleased());
        }
        WriteFileBytes(other, theirs);
        CLinuxHolder seen(other, m_base);
        if (c.linked) {
            ASSERT_TRUE(CreateHardLinkW(link.c_str(), other.c_str(), nullptr));
            ASSERT_TRUE(MoveFileExW(link.c_str(), copy.c_str(), MOVEFILE_REPLACE_EXISTING));
        } else {
            ASSERT_TRUE(MoveFileExW(other.c_str(), copy.c_str(), MOVEFILE_REPLACE_EXISTING));
        }
        if (c.discard) {
            EXPECT_EQ(!c.named, list.Discard(copy.c_str()));
        } else {
            EXPECT_EQ(0, list.WipeReleased());
        }
        EXPECT_FALSE(Exists(copy));
        EXPECT_EQ(c.linked, Exists(other));
        if (c.overwritten) {
            EXPECT_TRUE(Overwritten(seen.Read(), theirs));
        } else {
            EXPECT_TRUE(seen.Read() == theirs);
        }
        EXPECT_EQ(c.named ? std::vector<std::wstring>{copy} : std::vector<std::wstring>{}, NotOverwritten(list));
        DeleteFileW(other.c_str());
    }
}

// A copy still there when the program ends is remembered with its identity. The next
// start overwrites it through every link it has only while it is still that file,
// unchanged. A file it cannot tell from another one (written in place, replaced, or
// remembered without an identity, by an older list) is wiped as any other file under the
// name: overwritten when the name is its only one, deleted by its name when it has
// another, whose bytes stay. A copy found changed is named as not overwritten, since
// its plaintext may have gone before.
TEST_F(TempWipeList, ARememberedCopyIsOverwrittenThroughASecondLinkOnlyWhileUnchanged)
{
    const Bytes plain = RandomBytes(50000, 57), theirs = RandomBytes(20000, 58);
    const std::wstring other = m_root + L"\\other.txt";
    const auto unchanged = [](const std::wstring&) {};
    const auto inPlace = [&](const std::wstring& copy) { AppendInPlace(copy, theirs); };
    const auto renamedOver = [&](const std::wstring& copy) {
        WriteFileBytes(other, theirs);
        EXPECT_TRUE(MoveFileExW(other.c_str(), copy.c_str(), MOVEFILE_REPLACE_EXISTING));
    };
    const auto nameOnly = [&](const std::wstring& copy) {
        AfxGetApp()->WriteProfileString(kSection, kEntry, copy.c_str());
    };
    struct Case {
        const char* label;
        std::function<void(const std::wstring& copy)> meanwhile;
        bool linked;        // a second hard link is made meanwhile
        bool overwritten;   // what is under the name then is overwritten
        bool named;         // the copy is named as not overwritten
    };
    const Case cases[] = {
        {"unchanged", unchanged, false, true, false},
        {"unchanged, linked a second time", unchanged, true, true, false},
        {"written in place", inPlace, false, true, true},
        {"written in place, linked a second time", inPlace, true, false, true},
        {"replaced by rename", renamedOver, false, true, true},
        {"remembered by its name only", nameOnly, false, true, false},
        {"remembered by its name only, linked a second time", nameOnly, true, false, false},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::wstring copy = m_temp + L"\\ENC4" + std::to_wstring(++serial) + L".tmp.txt";
        const std::wstring cache = m_root + L"\\cache" + std::to_wstring(serial);
        WriteFileBytes(copy, plain);
        {
            CTempWipeList ending;
            ending.Made(copy.c_str(), IdentityOf(copy));
            ending.Add(copy.c_str());
            ending.Save();
        }
        c.meanwhile(copy);
        if (c.linked) {
            ASSERT_TRUE(CreateHardLinkW(cache.c_str(), copy.c_str(), nullptr));
        }
        const Bytes there = ReadFileBytes(copy);
        CLinuxHolder seen(copy, m_base);
        CTempWipeList next;
        next.Load();
        EXPECT_EQ(0, next.WipeReleased());
        EXPECT_FALSE(Exists(copy));
        EXPECT_EQ(c.linked, Exists(cache));
        if (c.overwritten) {
            EXPECT_TRUE(Overwritten(seen.Read(), there));
        } else {
            EXPECT_TRUE(seen.Read() == there);
        }
        EXPECT_EQ(c.named ? std::vector<std::wstring>{copy} : std::vector<std::wstring>{}, NotOverwritten(next));
        next.Save();
        EXPECT_EQ(CString(L"<none>"), Remembered());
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

// The system gives a temporary name the first free one after a starting point of its
// own: with all but four names of the temporary folder taken, those four are the only
// ones it can give (Wine then gives a taken name). All four are listed (copies handed to
// programs, gone since, whose programs may write them again): the document's temporary
// name, which its jobs use, is none of them, and the names passed over are not left
// taken.
TEST_F(TempWipeList, AJobNeverGetsAListedName)
{
    const char* source = getenv("QUORVEL_SOURCE");
    ASSERT_NE(nullptr, source) << "QUORVEL_SOURCE does not name the source folder";
    const std::string script = std::string(source) + "/tests/app/fixtures/take_temp_names.py";
    const unsigned free[] = {0x1a, 0x2b3, 0x4c5d, 0xfffe};
    std::vector<std::string> take = {"/usr/bin/python3", script, HostPath(m_temp), "take"};
    for (unsigned n : free) {
        char hex[8];
        snprintf(hex, sizeof hex, "%x", n);
        take.push_back(hex);
    }
    ASSERT_EQ(0, RunHostTool(take).exitCode);
    auto lower = [](std::wstring path) {
        std::transform(path.begin(), path.end(), path.begin(), towlower);
        return path;
    };
    std::set<std::wstring> listed;
    for (unsigned n : free) {
        wchar_t name[16];
        swprintf(name, 16, L"ENC%x.tmp", n);
        listed.insert(lower(m_temp + L"\\" + name));
        doc->m_tempWipes.Add((m_temp + L"\\" + name).c_str());
    }

    const std::wstring given = lower(doc->MakeTempFileName().GetString());
    EXPECT_EQ(0u, listed.count(given)) << Utf8(given);
    for (const std::wstring& path : listed)
        EXPECT_FALSE(Exists(path)) << Utf8(path);
    RunHostTool({"/usr/bin/python3", script, HostPath(m_temp), "free"});
}

} // namespace
