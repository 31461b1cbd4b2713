// Save and Save Decrypted As of the secure text editor: the text back into the file it
// came from (encrypted again, in its encoding, with its own line ends and its long lines
// whole, its recovery record renewed, nothing written for an unchanged text), never under
// another key, into a read-only or damaged file, nor without a record it cannot check,
// nor in place of the old text before it is on the drive; a plain copy where the user
// chooses, which likewise takes the chosen name only once it is on the drive.
#include "viewers/EditorWindow.h"

#include "core/FileCipher.h"
#include "core/FileKeys.h"
#include "core/RecoveryRecord.h"
#include "framework/CommonDialogs.h"
#include "framework/base/MessageBox.h"
#include "res/Resource.h"
#include "tests/support/DriveImage.h"
#include "tests/support/SmallDrive.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowTest.h"
#include "tests/viewers/EditorTestSupport.h"
#include "viewers/CustomEditCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

class EditorSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetNameKeyFromPassword(L"editor key");
        SetFileKeyFromHash(g_nameKey);
        m_folder = TestFolder();
        m_path = m_folder + L"\\xx{0123456789-ABCD}.dat";
        m_plain = m_folder + L"\\plain.bin";
    }
    void TearDown() override
    {
        AfxSetMessageBoxHandler(nullptr);
        ClearFileKey();
        SetNameKeyFromPassword(L"");
    }
    // Message boxes answered with OK; their texts, in order.
    std::vector<CString>& CollectMessages()
    {
        AfxSetMessageBoxHandler([this](HWND, const CString& text, const CString&, UINT) {
            m_messages.push_back(text);
            return IDOK;
        });
        return m_messages;
    }
    // An encrypted file of the text, stored under the name.
    void MakeEncrypted(const std::string& text, const wchar_t* name)
    {
        CFileCipher cipher;
        ASSERT_EQ(0, cipher.EncryptFromMemory(reinterpret_cast<const BYTE*>(text.data()), text.size(), name,
                                              m_path.c_str(), TRUE));
    }
    std::string Decrypted(CString* pName = nullptr)
    {
        CFileCipher cipher;
        CString name;
        EXPECT_EQ(0, cipher.DecryptToMemory(m_path.c_str(), name));
        if (pName)
            *pName = name;
        return std::string(reinterpret_cast<const char*>(cipher.m_pDecrypted), cipher.m_nDecryptedSize);
    }
    // File > Save Decrypted As, with `path` chosen in the save dialog.
    static void SaveDecryptedAs(CEditorWindow& editor, const std::wstring& path)
    {
        AfxSetDoModalHandler([&](CDialog& dialog) -> INT_PTR {
            auto* pFile = dynamic_cast<CFileDialog*>(&dialog);
            if (!pFile)
                return IDCANCEL;
            pFile->m_strPathName = path.c_str();
            return IDOK;
        });
        editor.SendMessage(WM_COMMAND, ID_EDITOR_SAVE_DECRYPTED_AS);
        AfxSetDoModalHandler({});
    }
    CEditorWindow* OpenOnFile(const std::string& text, const wchar_t* name)
    {
        CEditorWindow* pEditor = OpenEditor(text, name);
        pEditor->m_strSourcePath = m_path.c_str();
        pEditor->m_bSourceEncrypted = TRUE;
        return pEditor;
    }

    std::wstring m_folder, m_path, m_plain;
    std::vector<CString> m_messages;
};

TEST_F(EditorSave, SaveWritesTheEditedTextEncryptedInPlace)
{
    MakeEncrypted("first line\n", L"notes.cpp");
    CEditorWindow* pEditor = OpenOnFile("first line\n", L"notes.cpp");
    CCustomEditCtrl& edit = *pEditor->GetEditCtrl();
    edit.InsertText(L"new ", 0, TRUE, FALSE, TRUE, FALSE, FALSE);
    ASSERT_TRUE(pEditor->IsModified());
    ASSERT_TRUE(PressKey(*pEditor, edit.m_hWnd, 'S', true));
    EXPECT_FALSE(pEditor->IsModified());
    CString name;
    EXPECT_EQ("new first line\n", Decrypted(&name));
    EXPECT_EQ(CString(L"notes.cpp"), name);
    EXPECT_EQ(std::vector<std::wstring>{m_path}, FilesIn(m_folder)) << "nothing left beside it";
    pEditor->DestroyWindow();
}

// A plain file is written back in place in the encoding it was read in: UTF-16 stays
// UTF-16 with its byte-order mark, and nothing is left beside it.
TEST_F(EditorSave, APlainFileIsSavedInPlaceInItsOwnEncoding)
{
    const Bytes utf16 = {0xFF, 0xFE, 'a', 0, 0xE9, 0, '\r', 0, '\n', 0};
    WriteFileBytes(m_plain, utf16);
    auto* pEditor = new CEditorWindow(nullptr);
    pEditor->SetTextBuffer(utf16.data(), static_cast<int>(utf16.size()));
    pEditor->m_bNoFileLoad = 1;
    pEditor->m_strFileName = L"plain.bin";
    pEditor->m_strSourcePath = m_plain.c_str();
    ASSERT_TRUE(pEditor->CreateModeless(nullptr));
    PumpPending();
    CCustomEditCtrl& edit = *pEditor->GetEditCtrl();
    edit.InsertText(L"\x263A", 0, TRUE, FALSE, TRUE, FALSE, FALSE);
    ASSERT_TRUE(PressKey(*pEditor, edit.m_hWnd, 'S', true));
    EXPECT_FALSE(pEditor->IsModified());
    const Bytes expected = {0xFF, 0xFE, 0x3A, 0x26, 'a', 0, 0xE9, 0, '\r', 0, '\n', 0};
    const Bytes saved = ReadFileBytes(m_plain);
    EXPECT_EQ(Hex(expected.data(), expected.size()), Hex(saved.data(), saved.size()));
    EXPECT_EQ(std::vector<std::wstring>{m_plain}, FilesIn(m_folder));
    pEditor->DestroyWindow();
}

// Save Decrypted As offers the name and the original extension, writes the text where the
// user chose, in its loaded encoding with CR LF line ends, and leaves the modified mark.
TEST_F(EditorSave, SaveDecryptedAsWritesAPlainCopyWhereTheUserChose)
{
    CEditorWindow* pEditor = OpenEditor("one\ntwo\n", L"report.sql");
    pEditor->GetEditCtrl()->InsertText(L"-- ", 0, TRUE, FALSE, TRUE, FALSE, FALSE);
    CString offered, filter;
    AfxSetDoModalHandler([&](CDialog& dialog) -> INT_PTR {
        auto* pFile = dynamic_cast<CFileDialog*>(&dialog);
        if (!pFile)
            return IDCANCEL;
        offered = pFile->m_ofn.lpstrFile;
        filter = pFile->m_ofn.lpstrFilter;
        pFile->m_strPathName = m_plain.c_str();
        return IDOK;
    });
    pEditor->SendMessage(WM_COMMAND, ID_EDITOR_SAVE_DECRYPTED_AS);
    AfxSetDoModalHandler({});
    EXPECT_EQ(CString(L"report.sql"), offered);
    EXPECT_EQ(CString(L"Original extension (*.sql)"), filter);
    const Bytes saved = ReadFileBytes(m_plain);
    EXPECT_EQ("-- one\r\ntwo\r\n", std::string(saved.begin(), saved.end()));
    EXPECT_TRUE(pEditor->IsModified());
    AfxSetMessageBoxHandler([](HWND, const CString&, const CString&, UINT) { return IDNO; });
    pEditor->SendMessage(WM_COMMAND, IDCANCEL);
}

// Enter at the end of a line that ends in CR LF, in a file where most lines end in LF:
// Save writes the line and the new one with CR LF and every other line as it was; a copy
// written with Save Decrypted As holds the same lines, each ended with CR LF.
TEST_F(EditorSave, ALineSplitByEnterKeepsItsEndAndTheOtherLinesTheirBytes)
{
    const std::string file = "one\r\ntwo\r\nthree\r\nfour\nfive\nsix\nseven\n";
    const std::string split = "one\r\ntwo\r\n\r\nthree\r\nfour\nfive\nsix\nseven\n";
    MakeEncrypted(file, L"mixed.txt");
    CEditorWindow* pEditor = OpenOnFile(file, L"mixed.txt");
    CCustomEditCtrl& edit = *pEditor->GetEditCtrl();
    edit.MoveCaretToOffset(edit.GetTextBuffer().Find(L"two") + 3, TRUE, FALSE);
    edit.SendMessage(WM_KEYDOWN, VK_RETURN, 1);
    ASSERT_TRUE(pEditor->IsModified());
    ASSERT_TRUE(PressKey(*pEditor, edit.m_hWnd, 'S', true));
    EXPECT_EQ(split, Decrypted());

    SaveDecryptedAs(*pEditor, m_plain);
    const Bytes copy = ReadFileBytes(m_plain);
    EXPECT_EQ("one\r\ntwo\r\n\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven\r\n", std::string(copy.begin(), copy.end()));
    pEditor->DestroyWindow();
}

// An ANSI text that gains a character ANSI cannot hold is not saved with it replaced:
// the user is asked, No keeps the file and the changes, Yes saves the text as UTF-16.
// A character the code page holds is saved as ANSI without a question.
TEST_F(EditorSave, CharactersAnsiCannotHoldAreNotLost)
{
    MakeEncrypted("abc\n", L"n.txt");
    CEditorWindow* pEditor = OpenOnFile("abc\n", L"n.txt");
    CCustomEditCtrl& edit = *pEditor->GetEditCtrl();
    int asked = 0;
    int answer = IDNO;
    AfxSetMessageBoxHandler([&](HWND, const CString&, const CString&, UINT) {
        ++asked;
        return answer;
    });
    edit.InsertText(L"\xE9", 0, TRUE, FALSE, TRUE, FALSE, FALSE);
    EXPECT_TRUE(pEditor->SaveText());
    EXPECT_EQ(0, asked);
    EXPECT_EQ("\xE9" "abc\n", Decrypted());

    edit.InsertText(L"\x263A", 0, TRUE, FALSE, TRUE, FALSE, FALSE);
    EXPECT_FALSE(pEditor->SaveText());
    EXPECT_EQ(1, asked);
    EXPECT_TRUE(pEditor->IsModified());
    EXPECT_EQ("\xE9" "abc\n", Decrypted()) << "the file is untouched";
    answer = IDYES;
    EXPECT_TRUE(pEditor->SaveText());
    EXPECT_EQ(std::string("\xFF\xFE\x3A\x26\xE9\0a\0b\0c\0\n\0", 14), Decrypted());
    pEditor->DestroyWindow();
}

TEST_F(EditorSave, AFailedSaveSaysWhyAndKeepsTheChanges)
{
    MakeEncrypted("text\n", L"n.txt");
    CEditorWindow* pEditor = OpenOnFile("text\n", L"n.txt");
    pEditor->GetEditCtrl()->InsertText(L"more ", 0, TRUE, FALSE, TRUE, FALSE, FALSE);
    ClearFileKey();   // the password was cleared meanwhile
    CString said;
    AfxSetMessageBoxHandler([&said](HWND, const CString& text, const CString&, UINT) {
        said = text;
        return IDOK;
    });
    EXPECT_FALSE(pEditor->SaveText());
    EXPECT_NE(-1, said.Find(L"password")) << Utf8(said.GetString());
    EXPECT_TRUE(pEditor->IsModified());
    SetFileKeyFromHash(g_nameKey);
    EXPECT_EQ("text\n", Decrypted()) << "the file is untouched";

    // Closing (File > Exit, or the close box) asks; Cancel keeps the window, No closes it
    // without saving.
    int asked = 0;
    AfxSetMessageBoxHandler([&asked](HWND, const CString&, const CString&, UINT) {
        ++asked;
        return asked == 1 ? IDCANCEL : IDNO;
    });
    HWND hWnd = pEditor->m_hWnd;
    pEditor->SendMessage(WM_COMMAND, ID_EDITOR_EXIT);
    EXPECT_TRUE(::IsWindow(hWnd));
    pEditor->SendMessage(WM_COMMAND, IDCANCEL);
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_EQ(2, asked);
    EXPECT_EQ("text\n", Decrypted());
}

// Save writes each line with the end it was read with: LF, CR LF or CR, mixed ends line
// by line; a new line takes the end of the line it was made in. A line too long
// for the control, which shows it broken, is written whole, also after typing or pasting
// into a row that is full.
struct LineEndCase {
    const char* label;
    std::string file;
    int offset;              // where the edit inserts its text
    const wchar_t* typed;
    std::string saved;
    bool keys = false;       // typed key by key rather than pasted
};

std::ostream& operator<<(std::ostream& out, const LineEndCase& c)
{
    return out << c.label;
}

class EditorSaveLineEnds : public EditorSave, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(EditorSaveLineEnds, LinesKeepTheEndsTheyWereReadWith)
{
    const LineEndCase& c = GetParam();
    MakeEncrypted(c.file, L"ends.txt");
    CEditorWindow* pEditor = OpenOnFile(c.file, L"ends.txt");
    CCustomEditCtrl& edit = *pEditor->GetEditCtrl();
    ASSERT_TRUE(edit.MoveCaretToOffset(c.offset, FALSE, FALSE));
    if (c.keys) {
        for (const wchar_t* p = c.typed; *p; ++p)
            ASSERT_TRUE(edit.InsertChar(*p, TRUE));
    } else {
        edit.InsertText(c.typed, c.offset, TRUE, FALSE, TRUE, FALSE, FALSE);
    }
    ASSERT_TRUE(pEditor->SaveText());
    EXPECT_EQ(c.saved, Decrypted());
    pEditor->DestroyWindow();
}

const std::string kLong(3000, 'q');   // shown as rows of 2047 and 953 characters
const std::wstring kPasted = std::wstring(3000, L'p') + L"\n";   // a pasted line longer than a row

std::string Qs(size_t count)
{
    return std::string(count, 'q');
}

const LineEndCase kLineEndCases[] = {
    {"LF", "one\ntwo\n", 0, L"new ", "new one\ntwo\n"},
    {"CR LF", "one\r\ntwo\r\n", 0, L"new ", "new one\r\ntwo\r\n"},
    {"CR", "one\rtwo\r", 4, L"new\n", "one\rnew\rtwo\r"},
    {"mixed", "one\r\ntwo\nthree\rfour", 8, L"new\n", "one\r\ntwo\nnew\rthree\rfour"},
    {"mostly LF", "a\r\nb\nc\n", 2, L"new\n", "a\r\nnew\nb\nc\n"},
    {"UTF-16 with LF", std::string("\xFF\xFE" "a\0\n\0b\0", 8), 0, L"x", std::string("\xFF\xFEx\0a\0\n\0b\0", 10)},
    {"a long line, LF", "one\n" + kLong + "\ntwo\n", 0, L"new ", "new one\n" + kLong + "\ntwo\n"},
    {"a long line, CR LF", "one\r\n" + kLong + "\r\ntwo\r\n", 0, L"new ", "new one\r\n" + kLong + "\r\ntwo\r\n"},
    {"a long line, CR", "one\r" + kLong + "\rtwo\r", 0, L"new ", "new one\r" + kLong + "\rtwo\r"},
    {"a long line edited in its second row", "one\r\n" + kLong + "\r\n", 2062, L"x",
     "one\r\n" + std::string(2057, 'q') + "x" + std::string(943, 'q') + "\r\n"},
    {"typed at the start of a full row", "one\n" + kLong + "\n", 4, L"x", "one\nx" + kLong + "\n", true},
    {"typed inside a full row", "one\n" + kLong + "\n", 1004, L"xy", "one\n" + Qs(1000) + "xy" + Qs(2000) + "\n", true},
    {"typed at the end of a full row", "one\n" + kLong + "\n", 2051, L"x", "one\n" + Qs(2047) + "x" + Qs(953) + "\n",
     true},
    {"typed into an indented full row", "  " + kLong + "\n", 102, L"x", "  " + Qs(100) + "x" + Qs(2900) + "\n", true},
    {"pasted into a full row", "one\n" + kLong + "\n", 1004, L"abc", "one\n" + Qs(1000) + "abc" + Qs(2000) + "\n"},
    {"pasted near the end of a row", "one\n" + kLong + "\n", 2044, L"0123456789",
     "one\n" + Qs(2040) + "0123456789" + Qs(960) + "\n"},
    {"a pasted line longer than a row", "one\r\ntwo\r\n", 4, kPasted.c_str(),
     "one\r\n" + std::string(3000, 'p') + "\r\ntwo\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Files, EditorSaveLineEnds, ::testing::ValuesIn(kLineEndCases));

// A text as it was loaded is not written again, also after a change that was taken back:
// the file keeps its bytes (a new encryption would differ in every block).
TEST_F(EditorSave, AnUnchangedTextIsNotWrittenAgain)
{
    MakeEncrypted("same text\n", L"same.txt");
    const Bytes before = ReadFileBytes(m_path);
    CEditorWindow* pEditor = OpenOnFile("same text\n", L"same.txt");
    CCustomEditCtrl& edit = *pEditor->GetEditCtrl();
    ASSERT_TRUE(PressKey(*pEditor, edit.m_hWnd, 'S', true));
    EXPECT_TRUE(ReadFileBytes(m_path) == before);
    edit.InsertText(L"x", 4, TRUE, FALSE, TRUE, FALSE, FALSE);
    ASSERT_TRUE(PressKey(*pEditor, edit.m_hWnd, 'Z', true));
    ASSERT_TRUE(pEditor->IsModified());
    EXPECT_TRUE(pEditor->SaveText());
    EXPECT_FALSE(pEditor->IsModified());
    EXPECT_TRUE(ReadFileBytes(m_path) == before);
    // A real change is written, and then the text as saved is the one compared with.
    edit.InsertText(L"x", 4, TRUE, FALSE, TRUE, FALSE, FALSE);
    EXPECT_TRUE(pEditor->SaveText());
    EXPECT_EQ("samex text\n", Decrypted());
    const Bytes saved = ReadFileBytes(m_path);
    EXPECT_TRUE(pEditor->SaveText());
    EXPECT_TRUE(ReadFileBytes(m_path) == saved);
    pEditor->DestroyWindow();
}

// A file that carried a recovery record carries a fresh one for its new content after
// Save; a file without one gets none.
TEST_F(EditorSave, ARecoveryRecordIsKept)
{
    for (bool withRecord : {true, false}) {
        SCOPED_TRACE(withRecord ? "with a record" : "without");
        MakeEncrypted("protected text\n", L"kept.txt");
        if (withRecord) {
            ASSERT_EQ(0, CRecoveryRecord().Append(m_path.c_str()));
        }
        CEditorWindow* pEditor = OpenOnFile("protected text\n", L"kept.txt");
        pEditor->GetEditCtrl()->InsertText(L"more ", 0, TRUE, FALSE, TRUE, FALSE, FALSE);
        ASSERT_TRUE(pEditor->SaveText());
        int badIndex = 0, badCount = 0;
        EXPECT_EQ(withRecord ? 0 : 2, CRecoveryRecord().Verify(m_path.c_str(), badIndex, badCount));
        EXPECT_EQ(0, badCount);
        EXPECT_EQ("more protected text\n", Decrypted());
        pEditor->DestroyWindow();
    }
}

// The password changed while the file was open: Save does not encrypt the text under the
// new one. It says why, the window stays modified and the file unchanged; under the file's
// own password again, Save works.
TEST_F(EditorSave, AFileIsNeverGivenAnotherPassword)
{
    MakeEncrypted("keyed text\n", L"keyed.txt");
    const Bytes before = ReadFileBytes(m_path);
    CEditorWindow* pEditor = OpenOnFile("keyed text\n", L"keyed.txt");
    pEditor->GetEditCtrl()->InsertText(L"new ", 0, TRUE, FALSE, TRUE, FALSE, FALSE);
    SetNameKeyFromPassword(L"another password");
    SetFileKeyFromHash(g_nameKey);
    const std::vector<CString>& said = CollectMessages();
    EXPECT_FALSE(pEditor->SaveText());
    ASSERT_EQ(1u, said.size());
    EXPECT_NE(-1, said[0].Find(L"password has changed")) << Utf8(said[0].GetString());
    EXPECT_TRUE(pEditor->IsModified());
    EXPECT_TRUE(ReadFileBytes(m_path) == before);

    SetNameKeyFromPassword(L"editor key");
    SetFileKeyFromHash(g_nameKey);
    EXPECT_TRUE(pEditor->SaveText());
    EXPECT_EQ("new keyed text\n", Decrypted());
    pEditor->DestroyWindow();
}

// A file that no longer reads under the password the text was opened with (damaged, or
// not an encrypted file at all), or whose recovery record finds a damaged block, is not
// written, and the password is not blamed for it.
struct DamageCase {
    const char* label;
    std::function<void(const std::wstring& path)> damage;
};

std::ostream& operator<<(std::ostream& out, const DamageCase& c)
{
    return out << c.label;
}

class EditorSaveDamaged : public EditorSave, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(EditorSaveDamaged, ADamagedFileIsReportedAsSuch)
{
    MakeEncrypted("damaged text\n", L"damaged.txt");
    CEditorWindow* pEditor = OpenOnFile("damaged text\n", L"damaged.txt");
    GetParam().damage(m_path);
    const Bytes before = ReadFileBytes(m_path);
    pEditor->GetEditCtrl()->InsertText(L"new ", 0, TRUE, FALSE, TRUE, FALSE, FALSE);
    const std::vector<CString>& said = CollectMessages();
    EXPECT_FALSE(pEditor->SaveText());
    ASSERT_EQ(1u, said.size());
    EXPECT_NE(-1, said[0].Find(L"damaged")) << Utf8(said[0].GetString());
    EXPECT_EQ(-1, said[0].Find(L"password has changed")) << Utf8(said[0].GetString());
    EXPECT_TRUE(pEditor->IsModified());
    EXPECT_TRUE(ReadFileBytes(m_path) == before);
    pEditor->DestroyWindow();
}

const DamageCase kDamageCases[] = {
    {"its header damaged",
     [](const std::wstring& path) {
         Bytes bytes = ReadFileBytes(path);
         bytes[130] ^= 0xFF;   // inside header block 1, which holds the length and the name
         WriteFileBytes(path, bytes);
     }},
    {"replaced by a plain text",
     [](const std::wstring& path) {
         const std::string text(600, 't');
         WriteFileBytes(path, Bytes(text.begin(), text.end()));
     }},
    {"cut inside its first block",
     [](const std::wstring& path) {
         Bytes bytes = ReadFileBytes(path);
         bytes.resize(100);
         WriteFileBytes(path, bytes);
     }},
    // Its recovery record can still rebuild the block; a record renewed over the file
    // could not.
    {"a data byte changed that its recovery record finds",
     [](const std::wstring& path) {
         ASSERT_EQ(0, CRecoveryRecord().Append(path.c_str()));
         Bytes bytes = ReadFileBytes(path);
         bytes[384 + 3] ^= 0x20;
         WriteFileBytes(path, bytes);
     }},
};

INSTANTIATE_TEST_SUITE_P(Files, EditorSaveDamaged, ::testing::ValuesIn(kDamageCases));

// A recovery record that cannot be checked (here another program holds the file open with
// the right to delete it, which the check does not share) is not dropped: Save writes
// nothing and says why. Once the file is free, Save renews the record.
TEST_F(EditorSave, ARecordThatCannotBeCheckedStopsTheSave)
{
    MakeEncrypted("protected text\n", L"kept.txt");
    ASSERT_EQ(0, CRecoveryRecord().Append(m_path.c_str()));
    const Bytes before = ReadFileBytes(m_path);
    CEditorWindow* pEditor = OpenOnFile("protected text\n", L"kept.txt");
    pEditor->GetEditCtrl()->InsertText(L"more ", 0, TRUE, FALSE, TRUE, FALSE, FALSE);
    HANDLE holder = ::CreateFileW(m_path.c_str(), GENERIC_READ | DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    int badIndex = 0, badCount = 0;
    ASSERT_EQ(-1, CRecoveryRecord().Verify(m_path.c_str(), badIndex, badCount)) << "the check cannot open the file";
    const std::vector<CString>& said = CollectMessages();
    EXPECT_FALSE(pEditor->SaveText());
    ::CloseHandle(holder);
    ASSERT_EQ(1u, said.size());
    EXPECT_NE(-1, said[0].Find(L"recovery record")) << Utf8(said[0].GetString());
    EXPECT_TRUE(pEditor->IsModified());
    EXPECT_TRUE(ReadFileBytes(m_path) == before);

    EXPECT_TRUE(pEditor->SaveText());
    EXPECT_EQ(0, CRecoveryRecord().Verify(m_path.c_str(), badIndex, badCount));
    EXPECT_EQ("more protected text\n", Decrypted());
    pEditor->DestroyWindow();
}

// On a drive that fails after the file was stored, Save says that it failed, for which
// file and why, and the old text stays: a full drive would still take the rename of the
// new file, whose data it cannot store, and a drive that went takes nothing. Mounted
// again, the drive holds the file as it was and nothing beside it; the window keeps the
// changes.
TEST_F(EditorSave, ASaveThatCannotReachTheDriveKeepsTheOldText)
{
    const struct {
        const char* what;
        bool encrypted;   // with a recovery record
        CDriveImage::Failure failure;
    } cases[] = {
        {"encrypted, the drive full", true, CDriveImage::Failure::Full},
        {"encrypted, the drive gone", true, CDriveImage::Failure::Gone},
        {"plain, the drive full", false, CDriveImage::Failure::Full},
        {"plain, the drive gone", false, CDriveImage::Failure::Gone},
    };
    const std::string text = MarkedLines("QUORVEL-OLD-TEXT", 300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDriveImage drive(16 << 20, CDriveImage::Kind::FailingLater);
        if (!drive.Ready())
            GTEST_SKIP() << drive.Why();
        const std::wstring folder = drive.Root() + L"\\notes";
        ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
        const std::wstring path = folder + (c.encrypted ? L"\\xx{0123456789-ABCD}.dat" : L"\\notes.txt");
        if (c.encrypted) {
            ASSERT_EQ(0, CFileCipher().EncryptFromMemory(reinterpret_cast<const BYTE*>(text.data()), text.size(),
                                                         L"notes.txt", path.c_str(), TRUE));
            ASSERT_EQ(0, CRecoveryRecord().Append(path.c_str()));
        } else {
            WriteFileBytes(path, Bytes(text.begin(), text.end()));
        }
        const Bytes before = ReadFileBytes(path);
        ASSERT_TRUE(drive.Fail(c.failure));

        CEditorWindow* pEditor = OpenEditor(text, L"notes.txt");
        pEditor->m_strSourcePath = path.c_str();
        pEditor->m_bSourceEncrypted = c.encrypted;
        pEditor->GetEditCtrl()->InsertText(L"new ", 0, TRUE, FALSE, TRUE, FALSE, FALSE);
        std::vector<CString>& said = CollectMessages();
        said.clear();
        EXPECT_FALSE(pEditor->SaveText());
        EXPECT_EQ(1u, said.size());
        EXPECT_TRUE(SaysNotOnDrive(said.empty() ? "" : Utf8(said[0].GetString()), "The new version of " + Utf8(path)));
        EXPECT_TRUE(pEditor->IsModified());
        pEditor->DestroyWindow();

        ASSERT_TRUE(drive.Remount());
        EXPECT_TRUE(ReadFileBytes(path) == before) << "the old text is on the drive";
        EXPECT_EQ(std::vector<std::wstring>{path}, FilesIn(folder)) << "nothing left beside it";
    }
}

// A read-only file, encrypted or plain, is not written: the user is told, the window
// stays modified, the file keeps its bytes and its attribute.
TEST_F(EditorSave, AReadOnlyFileIsRefused)
{
    MakeEncrypted("locked text\n", L"locked.txt");
    WriteFileBytes(m_plain, {'p', '\n'});
    for (bool encrypted : {true, false}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        const std::wstring& path = encrypted ? m_path : m_plain;
        const Bytes before = ReadFileBytes(path);
        ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
        CEditorWindow* pEditor = encrypted ? OpenOnFile("locked text\n", L"locked.txt") : OpenEditor("p\n", L"plain.bin");
        pEditor->m_strSourcePath = path.c_str();
        pEditor->GetEditCtrl()->InsertText(L"new ", 0, TRUE, FALSE, TRUE, FALSE, FALSE);
        std::vector<CString>& said = CollectMessages();
        said.clear();
        EXPECT_FALSE(pEditor->SaveText());
        ASSERT_EQ(1u, said.size());
        EXPECT_NE(-1, said[0].Find(L"read-only")) << Utf8(said[0].GetString());
        EXPECT_TRUE(pEditor->IsModified());
        EXPECT_TRUE(ReadFileBytes(path) == before);
        EXPECT_TRUE(::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY);
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        pEditor->DestroyWindow();
    }
}

// Save Decrypted As onto a drive that fails after an older file was stored there: the
// user is told that the text could not be saved, for which file and why. Mounted again,
// the drive holds the older file as it was and nothing beside it; a new file is not
// there, under its name or any other.
TEST_F(EditorSave, SaveDecryptedAsThatCannotReachTheDriveKeepsTheOlderFile)
{
    const struct {
        const char* what;
        bool older;   // a file under the chosen name
        CDriveImage::Failure failure;
    } cases[] = {
        {"over a file, the drive full", true, CDriveImage::Failure::Full},
        {"over a file, the drive gone", true, CDriveImage::Failure::Gone},
        {"a new file, the drive full", false, CDriveImage::Failure::Full},
        {"a new file, the drive gone", false, CDriveImage::Failure::Gone},
    };
    const std::string older = MarkedLines("QUORVEL-OLDER-FILE", kMarkedLineCount);
    const std::string text = MarkedLines("QUORVEL-NEW-TEXT", kMarkedLineCount);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDriveImage drive(kTestImageBytes, CDriveImage::Kind::FailingLater);
        if (!drive.Ready())
            GTEST_SKIP() << drive.Why();
        const std::wstring folder = drive.Root() + L"\\saved", path = folder + L"\\report.txt";
        ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
        if (c.older)
            WriteFileBytes(path, Bytes(older.begin(), older.end()));
        ASSERT_TRUE(drive.Fail(c.failure));

        CEditorWindow* pEditor = OpenEditor(text, L"report.txt");
        std::vector<CString>& said = CollectMessages();
        said.clear();
        SaveDecryptedAs(*pEditor, path);
        pEditor->DestroyWindow();
        EXPECT_EQ(1u, said.size());
        const std::string message = said.empty() ? "" : Utf8(said[0].GetString());
        EXPECT_TRUE(SaysNotOnDrive(message, (c.older ? "The new version of " : "") + Utf8(path)));
        EXPECT_NE(std::string::npos, message.find(c.older ? "The file is unchanged." : "The file was not created."))
            << message;

        ASSERT_TRUE(drive.Remount());
        EXPECT_EQ(c.older ? std::vector<std::wstring>{path} : std::vector<std::wstring>{}, FilesIn(folder));
        if (c.older) {
            EXPECT_TRUE(ReadFileBytes(path) == Bytes(older.begin(), older.end())) << "the older file on the drive";
        }
    }
}

// Save Decrypted As onto a drive with too little room for the new text: one message tells
// that it could not be written and why, and the older file keeps every byte (it is not cut
// first), with nothing left beside it.
TEST_F(EditorSave, SaveDecryptedAsOntoAFullDriveKeepsTheOlderFile)
{
    CSmallDrive drive(1 << 20);
    if (!drive.Ready())
        GTEST_SKIP() << drive.Why();
    const std::string older = MarkedLines("QUORVEL-OLDER-FILE", 1000);
    const std::wstring path = drive.Root() + L"\\report.txt";
    WriteFileBytes(path, Bytes(older.begin(), older.end()));
    drive.FillLeaving(older.size() / 2);

    CEditorWindow* pEditor = OpenEditor(MarkedLines("QUORVEL-NEW-TEXT", 2000), L"report.txt");
    std::vector<CString>& said = CollectMessages();
    said.clear();
    SaveDecryptedAs(*pEditor, path);
    pEditor->DestroyWindow();
    EXPECT_EQ(1u, said.size());
    EXPECT_TRUE(SaysNotOnDrive(said.empty() ? "" : Utf8(said[0].GetString()), "The new version of " + Utf8(path)));
    EXPECT_TRUE(ReadFileBytes(path) == Bytes(older.begin(), older.end())) << "the older file whole";
    std::vector<std::wstring> files = FilesIn(drive.Root());
    std::sort(files.begin(), files.end());
    EXPECT_EQ((std::vector<std::wstring>{drive.Root() + L"\\filler.bin", path}), files) << "nothing left beside it";
}

// Save Decrypted As over a file keeps the file's attributes: a hidden one stays hidden
// with the new text. A read-only one is refused, as Windows refuses it, on every system:
// the user is told, and the file keeps its bytes and its attribute.
TEST_F(EditorSave, SaveDecryptedAsKeepsAFilesAttributesAndNeverReplacesAReadOnlyOne)
{
    const struct {
        const char* what;
        DWORD attributes;
        bool saved;
    } cases[] = {
        {"hidden", FILE_ATTRIBUTE_HIDDEN, true},
        {"read-only", FILE_ATTRIBUTE_READONLY, false},
    };
    const Bytes older = {'o', 'l', 'd', '\r', '\n'};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::SetFileAttributesW(m_plain.c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteFileBytes(m_plain, older);
        ASSERT_TRUE(::SetFileAttributesW(m_plain.c_str(), c.attributes));
        CEditorWindow* pEditor = OpenEditor("one\ntwo\n", L"report.txt");
        std::vector<CString>& said = CollectMessages();
        said.clear();
        SaveDecryptedAs(*pEditor, m_plain);
        pEditor->DestroyWindow();
        if (c.saved) {
            EXPECT_TRUE(said.empty());
            const Bytes saved = ReadFileBytes(m_plain);
            EXPECT_EQ("one\r\ntwo\r\n", std::string(saved.begin(), saved.end()));
        } else {
            ASSERT_EQ(1u, said.size());
            EXPECT_NE(-1, said[0].Find(L"read-only")) << Utf8(said[0].GetString());
            EXPECT_TRUE(ReadFileBytes(m_plain) == older);
        }
        EXPECT_EQ(c.attributes, ::GetFileAttributesW(m_plain.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
        EXPECT_EQ(std::vector<std::wstring>{m_plain}, FilesIn(m_folder)) << "nothing left beside it";
    }
    ::SetFileAttributesW(m_plain.c_str(), FILE_ATTRIBUTE_NORMAL);
}

} // namespace
