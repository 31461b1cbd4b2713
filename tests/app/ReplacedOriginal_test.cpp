// The encryption and decryption jobs delete an original only while it is still the file
// they read. Another program that saves a newer version over it (by rename, as editors
// and sync clients do) or writes to it between the read and the deletion keeps that
// version: the job leaves it as it is, keeps its own result, and warns, naming it. The
// newer version arrives from the recorder's hook at a log line of the job, while the
// worker waits, so the test needs no timing.
#include "core/FileUtility.h"
#include "tests/app/JobTest.h"
#include "tests/core/CipherTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

class ReplacedOriginal : public JobTest {
protected:
    // The plaintext of `encrypted`, read by the independent reader.
    std::string Decrypted(const std::wstring& encrypted)
    {
        const std::wstring out = m_base + L"\\read.out";
        RunFormatTool({"read", HostPath(encrypted), Utf8(kPassword), HostPath(out)});
        std::string plain = Content(out);
        DeleteFileW(out.c_str());
        return plain;
    }
};

TEST_F(ReplacedOriginal, ANewerVersionIsKeptBesideTheResultAndNamed)
{
    enum Job { kEncrypt, kDecrypt, kDecryptInto };
    struct Row {
        const char* what;
        Job job;
        bool verify;
        bool secure;
        const wchar_t* at;   // the log line (its start) at which the newer version comes
        bool inPlace;        // written into the file rather than renamed over it
    };
    const Row rows[] = {
        {"encryption", kEncrypt, false, false, L"Attempt to create:", false},
        {"encryption after its verification", kEncrypt, true, false, L"Binary Compare operation finished", false},
        {"encryption with secure delete", kEncrypt, true, true, L"Secure Delete Original", false},
        {"encryption, written in place", kEncrypt, false, true, L"Attempt to create:", true},
        {"decryption", kDecrypt, false, false, L"Creating:", false},
        {"decryption with secure delete", kDecrypt, false, true, L"Secure Delete Original", false},
        {"decryption into another folder", kDecryptInto, false, true, L"Decrypting Filename", false},
    };
    const std::wstring a = Wide(StaticName(L"a.txt")), b = Wide(StaticName(L"b.txt"));
    const std::string newer = "the newer version, saved during the job";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::wstring source = m_root + L"\\" + std::to_wstring(&row - rows);
        const std::wstring folder = row.job == kDecryptInto ? source + L"-into" : source;
        CreateDirectoryW(source.c_str(), nullptr);
        MakeTree(source, {{L"a.txt", "old"}, {L"b.txt", "bee"}});
        UseKnownOptions(row.verify);
        if (row.job != kEncrypt)
            RunJob(OP_ENCRYPT_FOLDER, source);
        doc->m_bSecureDelete = row.secure;
        doc->m_bLogOnErrors = 0;
        doc->m_bLogOnWarnings = 1;
        // The original of "a.txt": itself, or its encrypted file (in the destination
        // when decrypting into another folder: only the copy there is deleted).
        const std::wstring original = folder + L"\\" + (row.job == kEncrypt ? L"a.txt" : a);
        const std::wstring spare = m_base + L"\\newer";
        bool replaced = false;
        std::wstring current;
        recorder.m_onNote = [&](const JobNote& note) {
            if (note.kind == NOTIFY_CURRENT_FILE)
                current = note.text.GetString();
            if (replaced || note.kind != NOTIFY_LOG || current != original || note.text.Find(row.at) != 0)
                return;
            replaced = true;
            if (row.inPlace) {
                HANDLE file = CreateFileW(original.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
                DWORD written = 0;
                EXPECT_TRUE(WriteFile(file, newer.data(), static_cast<DWORD>(newer.size()), &written, nullptr));
                CloseHandle(file);
            } else {
                WriteFileBytes(spare, Bytes(newer.begin(), newer.end()));
                EXPECT_TRUE(MoveFileExW(spare.c_str(), original.c_str(), MOVEFILE_REPLACE_EXISTING));
            }
        };
        if (row.job == kDecryptInto) {
            CreateDirectoryW(folder.c_str(), nullptr);
            doc->m_selectedPaths.RemoveAll();
            for (const std::wstring& name : {a, b})
                doc->m_selectedPaths.Add((source + L"\\" + name).c_str());
            doc->m_fromPath = (source + L"\\").c_str();
            doc->m_toPath = (folder + L"\\").c_str();
            RunJob(OP_DECRYPT_SELECTED);
        } else {
            RunJob(row.job == kEncrypt ? OP_ENCRYPT_FOLDER : OP_DECRYPT_FOLDER, source);
        }
        recorder.m_onNote = nullptr;
        ASSERT_TRUE(replaced);

        const std::string expected = row.inPlace ? "old" + newer : newer;
        EXPECT_EQ(expected, Content(original)) << "the newer version is intact";
        const std::vector<std::string> log = Log();
        const std::string result = row.job == kEncrypt ? Utf8(a) : "a.txt";
        EXPECT_THAT(log, testing::Contains("4|Warning - replaced or changed during the job, not deleted: " +
                                           Utf8(original) + " >>> " + result));
        const std::string name = Utf8(original.substr(folder.size() + 1));
        EXPECT_THAT(log, testing::Not(testing::Contains(testing::HasSubstr("Ok: " + name))));
        EXPECT_THAT(log, testing::Contains("20|Warnings: 1 (replaced or changed during the job, not deleted)"));
        EXPECT_THAT(log, testing::Contains("30|Finished with No Errors"));
        EXPECT_EQ("end 1 " + std::string(row.job == kEncrypt ? "Encrypting" : "Decryping") + " Folder: ",
                  Transcript().end()[-2])
            << "the log opens as for other warnings";

        // The job's own results are in place, and the other file went as usual.
        if (row.job == kEncrypt) {
            EXPECT_EQ("old", Decrypted(folder + L"\\" + a));
            EXPECT_EQ("bee", Decrypted(folder + L"\\" + b));
            EXPECT_EQ(0, CFileUtility::GetPathKind((folder + L"\\b.txt").c_str()));
        } else {
            EXPECT_EQ("old", Content(folder + L"\\a.txt"));
            EXPECT_EQ("bee", Content(folder + L"\\b.txt"));
            EXPECT_EQ(0, CFileUtility::GetPathKind((folder + L"\\" + b).c_str()));
        }
    }
}

} // namespace
