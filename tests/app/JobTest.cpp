#include "tests/app/JobTest.h"

#include "app/shell/ParvettoApp.h"
#include "core/FileCipher.h"
#include "core/FileKeys.h"
#include "core/Sha256Digest.h"
#include "framework/Dialog.h"
#include "framework/base/MessageBox.h"
#include "tests/core/CipherTestSupport.h"
#include "tests/support/HostTool.h"

#include <algorithm>
#include <cstring>

namespace {

const wchar_t kBrightwold[] = L"Software\\Brightwold";

} // namespace

void JobTest::SetUp()
{
    RegDeleteTreeW(HKEY_CURRENT_USER, kBrightwold);
    g_app.SelectProfile();
    CFileCipher::SetStaticNameKey(CFileCipher::kDefaultStaticNameKey);
    m_base = TestFolder();
    m_root = m_base + L"\\data";
    m_temp = m_base + L"\\temp";
    CreateDirectoryW(m_root.c_str(), nullptr);
    CreateDirectoryW(m_temp.c_str(), nullptr);
    wchar_t old[MAX_PATH] = {};
    GetEnvironmentVariableW(L"TMP", old, MAX_PATH);
    m_oldTmp = old;
    SetEnvironmentVariableW(L"TMP", m_temp.c_str());
    doc = std::make_unique<CParvettoDoc>();
}

void JobTest::TearDown()
{
    AfxSetDoModalHandler({});
    AfxSetMessageBoxHandler({});
    recorder.m_onNote = nullptr;
    SetEnvironmentVariableW(L"TMP", m_oldTmp.empty() ? nullptr : m_oldTmp.c_str());
    doc.reset();
    SetNameKeyFromPassword(L"");
    ClearFileKey();
    g_stopRequest = 0;
    g_cipherStop = 0;
    RegDeleteTreeW(HKEY_CURRENT_USER, kBrightwold);
}

void JobTest::RecordMessageBoxes()
{
    AfxSetMessageBoxHandler([this](HWND, const CString& text, const CString&, UINT) {
        m_messages.push_back(Utf8(text.GetString()));
        return IDOK;
    });
}

void JobTest::UsePassword(const wchar_t* password)
{
    doc->m_password = password;
    doc->SetPassword(password);
}

void JobTest::UseKnownOptions(bool verify)
{
    UsePassword(kPassword);
    doc->m_bVerifyEncryption = verify;
    doc->m_bSecureDelete = 0;
    doc->m_bKeepDates = 1;
    doc->m_bRandomNames = 0;
    doc->m_bEncryptFolderNames = 1;
    doc->m_bAddRecovery = 0;
}

std::string JobTest::Path(const std::wstring& relative) const
{
    return Utf8(m_root + L"\\" + relative);
}

std::string StaticName(const wchar_t* name)
{
    return Utf8(CFileCipher::MakeStaticName(name).GetString());
}

std::string CipheredName(const std::string& name)
{
    return RunFormatTool({"name", Utf8(kPassword), name});
}

void JobTest::RunJob(int job, const std::wstring& source)
{
    recorder.m_notes.clear();
    if (!source.empty())
        doc->m_sourcePath = source.c_str();
    ASSERT_TRUE(recorder.RunJob(*doc, job)) << "the job did not end";
}

bool KeysAreFrom(const char* password)
{
    BYTE digest[32];
    CSha256Digest sha;
    sha.AddData(password, strlen(password));
    sha.Finish(digest);
    return memcmp(digest, g_nameKey, 32) == 0 && IsFileKeySet();
}

std::string LogLine(int code, const std::wstring& text)
{
    return std::to_string(code) + "|" + Utf8(text);
}

std::vector<std::string> JobTest::Transcript() const
{
    std::vector<std::string> lines;
    for (const JobNote& note : recorder.m_notes) {
        std::string value = std::to_string(note.value), text = Utf8(note.text.GetString());
        switch (note.kind) {
        case NOTIFY_BEGIN: lines.push_back("begin " + text); break;
        case NOTIFY_END: lines.push_back("end " + value + " " + text); break;
        case NOTIFY_TOTAL: lines.push_back("total " + value); break;
        case NOTIFY_PROGRESS: lines.push_back("progress " + value); break;
        case NOTIFY_CURRENT_FILE: lines.push_back("file " + text); break;
        case NOTIFY_LOG: lines.push_back(value + "|" + text); break;
        case NOTIFY_DONE: lines.push_back("done"); break;
        case NOTIFY_LONG_OPERATION: lines.push_back("long " + value); break;
        default: lines.push_back("kind " + std::to_string(note.kind)); break;
        }
    }
    return lines;
}

std::vector<std::string> JobTest::Log() const
{
    std::vector<std::string> lines;
    for (const JobNote& note : recorder.Notes(NOTIFY_LOG))
        lines.push_back(LogLine(static_cast<int>(note.value), note.text.GetString()));
    return lines;
}

std::vector<std::string> JobTest::LogFrom(size_t first) const
{
    std::vector<std::string> log = Log();
    return std::vector<std::string>(log.begin() + static_cast<ptrdiff_t>(std::min(first, log.size())), log.end());
}

std::vector<std::string> JobTest::Lines(int code) const
{
    std::vector<std::string> lines;
    for (const CString& line : recorder.LogLines(code))
        lines.push_back(Utf8(line.GetString()));
    return lines;
}

std::vector<std::wstring> JobTest::TempFiles() const
{
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((m_temp + L"\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return files;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files.push_back(m_temp + L"\\" + found.cFileName);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return files;
}

std::wstring JobTest::Link(const std::wstring& path)
{
    std::wstring link = m_base + L"\\link" + std::to_wstring(++m_links);
    EXPECT_EQ(0, RunHostTool({"/bin/ln", HostPath(path), HostPath(link)}).exitCode) << Utf8(path);
    return link;
}

std::string Content(const std::wstring& path)
{
    Bytes data = ReadFileBytes(path);
    return std::string(data.begin(), data.end());
}

