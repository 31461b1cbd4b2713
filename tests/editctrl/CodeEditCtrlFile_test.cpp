// Text files read into the control and written back: UTF-16 and ANSI forms, line ends,
// long lines, empty files, memory files and archives, and the failures the user is told of.
#include "tests/editctrl/EditTestSupport.h"
#include "tests/support/TestFiles.h"

#include "framework/base/Archive.h"
#include "framework/base/MemFile.h"
#include "framework/base/MessageBox.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

Bytes Ansi(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes Utf16(const std::wstring& text, bool mark)
{
    Bytes bytes;
    if (mark)
        bytes = {0xFF, 0xFE};
    for (wchar_t ch : text) {
        bytes.push_back(static_cast<unsigned char>(ch & 0xFF));
        bytes.push_back(static_cast<unsigned char>(ch >> 8));
    }
    return bytes;
}

struct FileCase {
    const char* name;
    Bytes content;
    std::wstring text;      // as the control holds it
    bool unicode;           // read as UTF-16
    Bytes saved;            // written back; empty: the content itself
    Bytes kept;             // written back with the lines' own ends; empty: the content itself
};

std::ostream& operator<<(std::ostream& os, const FileCase& c)
{
    return os << c.name;
}

const std::string kLong(3000, 'q');

const FileCase kFileCases[] = {
    {"AnsiCrLf", Ansi("one\r\ntwo"), L"one\ntwo", false, {}},
    {"AnsiHighCharacters", Ansi("\x80 caf\xE9\r\n\xFF"), L"\u20AC caf\u00E9\n\u00FF", false, {}},
    {"Utf16WithMark", Utf16(L"one\r\ntwo \u4E2D\u6587", true), L"one\ntwo \u4E2D\u6587", true, {}},
    {"Utf16WithoutMarkGainsIt", Utf16(L"plain text of some length\r\n", false), L"plain text of some length\n", true,
     Utf16(L"plain text of some length\r\n", true), Utf16(L"plain text of some length\r\n", true)},
    // UTF-8 is not decoded, but every byte comes back as it was.
    {"Utf8WithMarkKeptByteForByte", Ansi("\xEF\xBB\xBF" "caf\xC3\xA9 \xE2\x82\xAC\r\n"),
     L"\u00EF\u00BB\u00BFcaf\u00C3\u00A9 \u00E2\u201A\u00AC\n", false, {}},
    {"Utf8WithoutMarkKeptByteForByte", Ansi("na\xC3\xAFve\r\nx"), L"na\u00C3\u00AFve\nx", false, {}},
    {"LoneCarriageReturnsEndLines", Ansi("a\rb\r"), L"a\nb\n", false, Ansi("a\r\nb\r\n")},
    {"LineFeedsWrittenAsCrLf", Ansi("a\nb\n"), L"a\nb\n", false, Ansi("a\r\nb\r\n")},
    {"MixedEnds", Ansi("a\r\nb\nc\rd"), L"a\nb\nc\nd", false, Ansi("a\r\nb\r\nc\r\nd")},
    {"Utf16LineFeeds", Utf16(L"one\ntwo\n", true), L"one\ntwo\n", true, Utf16(L"one\r\ntwo\r\n", true)},
    // A line too long for the control is shown broken, and saved whole, with CR LF ends or
    // with the lines' own ends.
    {"LongLineBrokenInTwo", Ansi(kLong), std::wstring(2047, L'q') + L"\n" + std::wstring(953, L'q'), false, {}},
    {"LongCrLfLineBrokenInTwo", Ansi("a\r\n" + kLong + "\r\nb"),
     L"a\n" + std::wstring(2047, L'q') + L"\n" + std::wstring(953, L'q') + L"\nb", false, {}},
    {"LongLineAmongLoneCarriageReturns", Ansi("a\r" + kLong + "\rb"),
     L"a\n" + std::wstring(2047, L'q') + L"\n" + std::wstring(953, L'q') + L"\nb", false,
     Ansi("a\r\n" + kLong + "\r\nb")},
    {"EmptyFile", {}, L"", false, {}},
};

class TextFiles : public testing::TestWithParam<FileCase> {};

TEST_P(TextFiles, LoadAsTheControlsTextAndSaveBack)
{
    const FileCase& c = GetParam();
    EditFixture f;
    std::wstring folder = TestFolder();
    WriteFileBytes(folder + L"\\in.txt", c.content);

    f.host.m_nChanges = 0;
    ASSERT_TRUE(f.edit.LoadTextFile((folder + L"\\in.txt").c_str()));
    EXPECT_EQ(c.text, f.Text());
    EXPECT_EQ(c.unicode, f.edit.IsLoadedAsUnicode() != FALSE);
    EXPECT_EQ(1, f.host.m_nChanges);   // the text is set once

    ASSERT_TRUE(f.edit.SaveTextFile((folder + L"\\out.txt").c_str()));
    EXPECT_EQ(c.saved.empty() ? c.content : c.saved, ReadFileBytes(folder + L"\\out.txt"));

    EXPECT_EQ(c.kept.empty() ? c.content : c.kept, WrittenWithLineEnds(f.edit));
}

INSTANTIATE_TEST_SUITE_P(EditFiles, TextFiles, testing::ValuesIn(kFileCases),
                         [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST(EditFiles, AnEmptyTextTruncatesTheFileInEitherForm)
{
    EditFixture f;
    std::wstring path = TestFolder() + L"\\t.txt";
    WriteFileBytes(path, Utf16(L"some text to replace", true));
    ASSERT_TRUE(f.edit.LoadTextFile(path.c_str()));
    ASSERT_TRUE(f.edit.IsLoadedAsUnicode());
    f.SetText(L"");
    ASSERT_TRUE(f.edit.SaveTextFile(path.c_str()));
    EXPECT_TRUE(ReadFileBytes(path).empty());

    // Through a memory file that already holds bytes, in the ANSI form.
    CMemFile memory;
    memory.Write("leftover", 8);
    WriteFileBytes(path, Ansi("x"));
    ASSERT_TRUE(f.edit.LoadTextFile(path.c_str()));
    f.SetText(L"");
    ASSERT_TRUE(f.edit.SaveTextToFile(memory));
    EXPECT_EQ(0u, memory.GetLength());
}

TEST(EditFiles, SavingMarksTheTextUnmodifiedAndLoadingLeavesTheFlag)
{
    EditFixture f;
    std::wstring path = TestFolder() + L"\\t.txt";
    f.SetText(L"abc");
    TypeKeys(f.edit, L"x");
    ASSERT_TRUE(f.edit.IsModified());
    ASSERT_TRUE(f.edit.SaveTextFile(path.c_str()));
    EXPECT_FALSE(f.edit.IsModified());
    EXPECT_EQ(Ansi("xabc"), ReadFileBytes(path));

    f.edit.SetModified(TRUE);
    ASSERT_TRUE(f.edit.LoadTextFile(path.c_str()));
    EXPECT_TRUE(f.edit.IsModified());
    EXPECT_FALSE(f.edit.HasUndoStep());   // a new text starts a new history
}

TEST(EditFiles, MemoryFilesAndArchivesCarryTheText)
{
    EditFixture f;
    CMemFile source;
    Bytes utf16 = Utf16(L"first\r\nsecond \u03A9", true);
    source.Write(utf16.data(), static_cast<UINT>(utf16.size()));
    source.SeekToBegin();
    ASSERT_TRUE(f.edit.LoadTextFromFile(source));
    EXPECT_EQ(L"first\nsecond \u03A9", f.Text());

    CMemFile stored;
    {
        CArchive ar(&stored, CArchive::store);
        f.edit.Serialize(ar);
    }
    ASSERT_EQ(utf16.size(), stored.GetLength());
    stored.SeekToBegin();
    Bytes back(utf16.size());
    ASSERT_EQ(back.size(), stored.Read(back.data(), static_cast<UINT>(back.size())));
    EXPECT_EQ(utf16, back);

    EditFixture other;
    stored.SeekToBegin();
    CArchive ar(&stored, CArchive::load);
    other.edit.Serialize(ar);
    EXPECT_EQ(f.Text(), other.Text());
    EXPECT_TRUE(other.edit.IsLoadedAsUnicode());
}

// A file whose reads fail as a broken disk would.
class CFailingFile : public CMemFile {
public:
    UINT Read(void*, UINT) override { AfxThrowFileException(CFileException::hardIO, ERROR_CRC); }
    void Write(const void*, UINT) override { AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL); }
};

struct MessageRecorder {
    std::vector<CString> messages;
    MessageRecorder()
    {
        AfxSetMessageBoxHandler([this](HWND, const CString& text, const CString&, UINT) {
            messages.push_back(text);
            return IDOK;
        });
    }
    ~MessageRecorder() { AfxSetMessageBoxHandler({}); }
};

TEST(EditFiles, FailuresLeaveTheTextAndTellTheUserOnlyOfReadAndWriteErrors)
{
    EditFixture f;
    f.SetText(L"kept");
    std::wstring folder = TestFolder();
    MessageRecorder recorder;

    // Files that cannot be opened or created, or replaced (read-only): FALSE without a
    // message, the system's reason left for the caller to tell, nothing left beside.
    const std::wstring locked = folder + L"\\locked.txt";
    WriteFileBytes(locked, Ansi("older"));
    ASSERT_TRUE(::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(f.edit.LoadTextFile((folder + L"\\missing.txt").c_str()));
    ::SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(f.edit.SaveTextFile((folder + L"\\no folder\\out.txt").c_str()));
    EXPECT_NE(DWORD(ERROR_SUCCESS), ::GetLastError());
    EXPECT_FALSE(f.edit.SaveTextFile(locked.c_str()));
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), ::GetLastError());
    EXPECT_EQ(Ansi("older"), ReadFileBytes(locked));
    EXPECT_EQ(std::vector<std::wstring>{locked}, FilesIn(folder));
    EXPECT_TRUE(recorder.messages.empty());
    ::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);

    CFailingFile failing;
    failing.SetLength(10);
    EXPECT_FALSE(f.edit.LoadTextFromFile(failing));
    f.edit.SetModified(TRUE);
    EXPECT_FALSE(f.edit.SaveTextToFile(failing));
    ASSERT_EQ(2u, recorder.messages.size());
    EXPECT_NE(recorder.messages[0], recorder.messages[1]);
    EXPECT_EQ(L"kept", f.Text());
    EXPECT_TRUE(f.edit.IsModified());   // a failed save is no save point
}

TEST(EditFiles, AFileTooLargeToEditIsRefusedBeforeItIsRead)
{
    EditFixture f;
    f.SetText(L"kept");
    MessageRecorder recorder;
    // 256 MiB and one byte; any read would fail with a different message.
    struct CHugeFile : CFailingFile {
        ULONGLONG GetLength() const override { return 0x10000001; }
    } huge;
    EXPECT_FALSE(f.edit.LoadTextFromFile(huge));
    ASSERT_EQ(1u, recorder.messages.size());
    EXPECT_EQ(L"The file is too large to be edited.", recorder.messages[0]);
    EXPECT_EQ(L"kept", f.Text());
}

} // namespace
