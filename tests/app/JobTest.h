// Shared by the tests of the encryption and decryption jobs: a document run by the
// stand-in main window in a scratch folder of its own, with its own temporary folder
// (so that tests can see, link or remove the jobs' temporary files), and the job
// dialogs answered through the DoModal seam.
#pragma once

#include "app/jobs/ParvettoDoc.h"
#include "tests/support/FileTree.h"
#include "tests/app/JobRecorder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class JobTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Answers every message box with OK, keeping its text in m_messages.
    void RecordMessageBoxes();
    // The password of the document and the keys derived from it.
    void UsePassword(const wchar_t* password);
    // kPassword, static names with folder names, no secure delete, no recovery
    // records, dates kept; verification as given.
    void UseKnownOptions(bool verify);
    // The full path of a path below m_root, as the logs write it.
    std::string Path(const std::wstring& relative) const;
    // Runs one job on the document's worker and waits for its end.
    void RunJob(int job, const std::wstring& source = {});
    // Every notification of the last job, in order: "begin TITLE", "total N", "file
    // PATH", "CODE|TEXT" for a log line, "progress N", "long N", "end N TEXT", "done".
    std::vector<std::string> Transcript() const;
    // Every log line of the last job as "CODE|TEXT", in order; from the line `first` on.
    std::vector<std::string> Log() const;
    std::vector<std::string> LogFrom(size_t first) const;
    // The log lines of one code.
    std::vector<std::string> Lines(int code) const;
    // The jobs' temporary files left in the temporary folder.
    std::vector<std::wstring> TempFiles() const;
    // A hard link to `path` made from the Linux side, outside the folders the jobs see:
    // it keeps showing the file's bytes after the file is renamed, overwritten or
    // deleted.
    std::wstring Link(const std::wstring& path);

    std::wstring m_base;   // the test's scratch folder
    std::wstring m_root;   // its "data" sub-folder
    std::wstring m_temp;   // the temporary folder the jobs use
    CJobRecorder recorder;
    // Made after the stored options were removed, so it starts from the defaults.
    std::unique_ptr<CParvettoDoc> doc;
    std::vector<std::string> m_messages;

private:
    std::wstring m_oldTmp;
    int m_links = 0;
};

// The password of the job tests.
inline constexpr wchar_t kPassword[] = L"correct horse";
// The static encrypted name of a file name.
std::string StaticName(const wchar_t* name);
// A folder name enciphered under kPassword by the independent implementation.
std::string CipheredName(const std::string& name);

// Whether the keys in effect are those of `password` (UTF-8): the name key is the
// SHA-256 of its bytes, and a file key is set.
bool KeysAreFrom(const char* password);

// "code|text" of a log line.
std::string LogLine(int code, const std::wstring& text);

// The whole content of a file as text.
std::string Content(const std::wstring& path);
