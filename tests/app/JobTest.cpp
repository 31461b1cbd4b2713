#include "tests/app/JobTest.h"

#include "app/shell/ParvettoApp.h"
#include "core/FileCipher.h"
#include "core/FileKeys.h"
#include "framework/Dialog.h"
#include "framework/MessageBox.h"
#include "tests/support/HostTool.h"

namespace {

const wchar_t kBrightwold[] = L"Software\\Brightwold";

void CollectTimes(const std::wstring& root, const std::wstring& relative, std::map<std::wstring, uint64_t>& out)
{
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((root + L"\\" + relative + L"*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out[relative + name + L"\\"] = 0;
            CollectTimes(root, relative + name + L"\\", out);
        } else {
            out[relative + name] = (static_cast<uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                                   found.ftLastWriteTime.dwLowDateTime;
        }
    } while (FindNextFileW(h, &found));
    FindClose(h);
}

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

void JobTest::UsePassword(const wchar_t* password)
{
    doc->m_password = password;
    doc->SetPassword(password);
}

void JobTest::RunJob(int job, const std::wstring& source)
{
    recorder.m_notes.clear();
    if (!source.empty())
        doc->m_sourcePath = source.c_str();
    ASSERT_TRUE(recorder.RunJob(*doc, job)) << "the job did not end";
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

std::map<std::wstring, uint64_t> WriteTimes(const std::wstring& root)
{
    std::map<std::wstring, uint64_t> out;
    CollectTimes(root, L"", out);
    return out;
}

void SetWriteTime(const std::wstring& path, uint64_t time)
{
    HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    FILETIME ft{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
    CloseHandle(h);
}
