// The encryption and decryption jobs delete an original only while it is still the file
// they read. Another program that saves a newer version over it (by rename, as editors
// and sync clients do) or writes to it between the read and the deletion keeps that
// version: the job leaves it as it is, keeps its own result, and warns in red, naming it
// and saying that it is still there (unencrypted, or still encrypted); the job does not
// finish "with No Errors", and the log opens whatever the options say. A newer version
// that comes before the verification compares the file is no encryption failure: the
// comparison with another file says nothing of the encryption. The newer version arrives
// from the recorder's hook at a log line of the job, while the worker waits, so the test
// needs no timing.
#include "core/FileCipher.h"
#include "core/FileUtility.h"
#include "tests/app/JobTest.h"
#include "tests/core/CipherTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

const char kNewer[] = "the newer version, saved during the job";

// The jobs whose originals another program changes or takes away.
enum Job { kEncrypt, kDecrypt, kDecryptInto };

class ReplacedOriginal : public JobTest {
protected:
    // The folder `source` with "a.txt" and "b.txt" in it, encrypted first unless the job
    // encrypts, and the known options; returns the folder of the job's results.
    std::wstring PrepareRow(Job job, bool verify, const std::wstring& source)
    {
        CreateDirectoryW(source.c_str(), nullptr);
        MakeTree(source, {{L"a.txt", "old"}, {L"b.txt", "bee"}});
        UseKnownOptions(verify);
        if (job != kEncrypt)
            RunJob(OP_ENCRYPT_FOLDER, source);
        return job == kDecryptInto ? source + L"-into" : source;
    }

    // Runs `job` over the folder `source`: decrypting into another folder, the encrypted
    // files `selected` of it into `folder`.
    void RunRowJob(Job job, const std::wstring& source, const std::wstring& folder,
                   std::initializer_list<std::wstring> selected)
    {
        if (job != kDecryptInto) {
            RunJob(job == kEncrypt ? OP_ENCRYPT_FOLDER : OP_DECRYPT_FOLDER, source);
            return;
        }
        CreateDirectoryW(folder.c_str(), nullptr);
        doc->m_selectedPaths.RemoveAll();
        for (const std::wstring& name : selected)
            doc->m_selectedPaths.Add((source + L"\\" + name).c_str());
        doc->m_fromPath = (source + L"\\").c_str();
        doc->m_toPath = (folder + L"\\").c_str();
        RunJob(OP_DECRYPT_SELECTED);
    }

    // The plaintext of `encrypted`, read by the independent reader.
    std::string Decrypted(const std::wstring& encrypted)
    {
        const std::wstring out = m_base + L"\\read.out";
        RunFormatTool({"read", HostPath(encrypted), Utf8(kPassword), HostPath(out)});
        std::string plain = Content(out);
        DeleteFileW(out.c_str());
        return plain;
    }

    // At the first log line that begins with `at` while the job works on `original`,
    // `act` runs (as another program would act then), and `acted` is set.
    void ActAt(const std::wstring& original, const wchar_t* at, std::function<void()> act, bool& acted)
    {
        acted = false;
        m_current.clear();
        recorder.m_onNote = [this, original, at, act, &acted](const JobNote& note) {
            if (note.kind == NOTIFY_CURRENT_FILE)
                m_current = note.text.GetString();
            if (acted || note.kind != NOTIFY_LOG || m_current != original || note.text.Find(at) != 0)
                return;
            acted = true;
            act();
        };
    }

    // At the first log line that begins with `at` while the job works on `original`,
    // a newer version is renamed over it, or (`inPlace`) appended to it. `replaced` is
    // set then.
    void ReplaceAt(const std::wstring& original, const wchar_t* at, bool inPlace, bool& replaced)
    {
        const std::wstring spare = m_base + L"\\newer";
        ActAt(original, at, [original, inPlace, spare] {
            const std::string newer = kNewer;
            if (inPlace) {
                HANDLE file = CreateFileW(original.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
                DWORD written = 0;
                EXPECT_TRUE(WriteFile(file, newer.data(), static_cast<DWORD>(newer.size()), &written, nullptr));
                CloseHandle(file);
            } else {
                WriteFileBytes(spare, Bytes(newer.begin(), newer.end()));
                EXPECT_TRUE(MoveFileExW(spare.c_str(), original.c_str(), MOVEFILE_REPLACE_EXISTING));
            }
        }, replaced);
    }

    // The log of a job that kept `original` beside its result `result`: the red line
    // that names both and says what is still there, the count, a final line that does
    // not claim a clean run, and the log window asked for.
    void ExpectKeptAndTold(bool encrypting, const std::wstring& original, const std::string& result)
    {
        const std::vector<std::string> log = Log();
        const std::string still = encrypting ? "the file is still there, unencrypted" : "the encrypted file is still there";
        EXPECT_THAT(log, testing::Contains("2|Warning - replaced or changed during the job, not deleted - " + still +
                                           ": " + Utf8(original) + " >>> " + result));
        EXPECT_THAT(log, testing::Contains("20|Warnings: 1 (replaced or changed during the job, not deleted)"));
        EXPECT_THAT(log, testing::Contains(std::string("20|Finished with Warnings - file(s) changed during the job are "
                                                       "still there, ") +
                                           (encrypting ? "unencrypted" : "encrypted")));
        EXPECT_THAT(log, testing::Not(testing::Contains(testing::HasSubstr("No Errors"))));
        EXPECT_THAT(log, testing::Not(testing::Contains(testing::HasSubstr("FAILED"))))
            << "a changed original is not an encryption failure";
        EXPECT_EQ("end 1 " + std::string(encrypting ? "Encrypting" : "Decryping") + " Folder: ", Transcript().end()[-2])
            << "the log opens";
    }

    // The encrypted file in `folder` that holds the stored name `name`; empty when none.
    static std::wstring EncryptedFileOf(const std::wstring& folder, const wchar_t* name)
    {
        for (const auto& [file, content] : ReadTree(folder)) {
            const std::wstring path = folder + L"\\" + file;
            if (IsEncryptedFilePath(path.c_str()) && CFileCipher().ReadStoredName(path.c_str()) == name)
                return path;
        }
        return {};
    }

private:
    std::wstring m_current;   // the file the job works on
};

TEST_F(ReplacedOriginal, ANewerVersionIsKeptBesideTheResultAndNamed)
{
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
        {"encryption before its verification compares", kEncrypt, true, false, L"Binary Comparing Files", false},
        {"encryption before its verification, written in place", kEncrypt, true, true, L"Veryfying encryption", true},
        {"encryption with secure delete", kEncrypt, true, true, L"Secure Delete Original", false},
        {"encryption, written in place", kEncrypt, false, true, L"Attempt to create:", true},
        {"decryption", kDecrypt, false, false, L"Creating:", false},
        {"decryption with secure delete", kDecrypt, false, true, L"Secure Delete Original", false},
        {"decryption into another folder", kDecryptInto, false, true, L"Decrypting Filename", false},
    };
    const std::wstring a = Wide(StaticName(L"a.txt")), b = Wide(StaticName(L"b.txt"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::wstring source = m_root + L"\\" + std::to_wstring(&row - rows);
        const std::wstring folder = PrepareRow(row.job, row.verify, source);
        doc->m_bSecureDelete = row.secure;
        // Neither option asks for the log: a kept original opens it all the same.
        doc->m_bLogOnErrors = 0;
        doc->m_bLogOnWarnings = 0;
        // The original of "a.txt": itself, or its encrypted file (in the destination
        // when decrypting into another folder: only the copy there is deleted).
        const std::wstring original = folder + L"\\" + (row.job == kEncrypt ? L"a.txt" : a);
        bool replaced = false;
        ReplaceAt(original, row.at, row.inPlace, replaced);
        RunRowJob(row.job, source, folder, {a, b});
        recorder.m_onNote = nullptr;
        ASSERT_TRUE(replaced);

        const std::string newer = kNewer;
        const std::string expected = row.inPlace ? "old" + newer : newer;
        EXPECT_EQ(expected, Content(original)) << "the newer version is intact";
        ExpectKeptAndTold(row.job == kEncrypt, original, row.job == kEncrypt ? Utf8(a) : "a.txt");
        const std::string name = Utf8(original.substr(folder.size() + 1));
        EXPECT_THAT(Log(), testing::Not(testing::Contains(testing::HasSubstr("Ok: " + name))));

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

// With the options as a new user has them (verification, random names, the log only on
// errors), a newer version saved during an encryption or a decryption is told as well:
// the log opens with its line.
TEST_F(ReplacedOriginal, UnderTheDefaultSettingsTheLogOpensWithTheKeptOriginal)
{
    struct Row {
        const char* what;
        bool encrypting;
        const wchar_t* at;   // the log line (its start) at which the newer version comes
    };
    const Row rows[] = {
        {"encryption", true, L"Attempt to create:"},
        {"encryption, before its verification compares", true, L"Binary Comparing Files"},
        {"decryption", false, L"Creating:"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::wstring folder = m_root + L"\\" + std::to_wstring(&row - rows);
        CreateDirectoryW(folder.c_str(), nullptr);
        MakeTree(folder, {{L"a.txt", "old"}, {L"b.txt", "bee"}});
        // The fixture's document was made without stored options: only the password
        // is given.
        UsePassword(kPassword);
        ASSERT_FALSE(doc->m_bLogOnWarnings);
        std::wstring original = folder + L"\\a.txt";
        if (!row.encrypting) {
            RunJob(OP_ENCRYPT_FOLDER, folder);
            original = EncryptedFileOf(folder, L"a.txt");
            ASSERT_FALSE(original.empty());
        }
        bool replaced = false;
        ReplaceAt(original, row.at, false, replaced);
        RunJob(row.encrypting ? OP_ENCRYPT_FOLDER : OP_DECRYPT_FOLDER, folder);
        recorder.m_onNote = nullptr;
        ASSERT_TRUE(replaced);

        EXPECT_EQ(kNewer, Content(original)) << "the newer version is intact";
        // The job's result: the encrypted file under its random name, or "a.txt".
        std::string result = "a.txt";
        if (row.encrypting) {
            const std::wstring encrypted = EncryptedFileOf(folder, L"a.txt");
            ASSERT_FALSE(encrypted.empty());
            EXPECT_EQ("old", Decrypted(encrypted));
            result = Utf8(encrypted.substr(folder.size() + 1));
        } else {
            EXPECT_EQ("old", Content(folder + L"\\a.txt"));
        }
        ExpectKeptAndTold(row.encrypting, original, result);
    }
}

// An original that another program deletes, or moves elsewhere, after the job read it
// and before the job deletes it (during the verification, for one) is no original held
// open: the job's result is in place, and a warning in red names the original and says
// that it was taken away, not deleted (nor overwritten) by the job. Encrypting, the log
// opens for it whatever the options say: the plaintext the user asked to remove may
// live on where it went. Decrypting, the encrypted file's going leaves nothing behind.
TEST_F(ReplacedOriginal, AnOriginalTakenAwayDuringTheJobIsToldAsGone)
{
    struct Row {
        const char* what;
        Job job;
        bool verify;
        bool secure;
        const wchar_t* at;   // the log line (its start) at which the original goes
        bool moved;          // moved beside the folder rather than deleted
        const char* step;    // a line the job logs for it on the way, when any
    };
    const Row rows[] = {
        {"encryption, after its verification compared", kEncrypt, true, false, L"Binary Compare operation finished",
         false, nullptr},
        {"encryption, before its verification compares", kEncrypt, true, false, L"Binary Comparing Files", false,
         "1|Taken away since it was read: the encryption was checked by the CRC of what was read"},
        {"encryption with secure delete", kEncrypt, true, true, L"Secure Delete Original", false, nullptr},
        {"encryption, moved elsewhere", kEncrypt, false, true, L"Attempt to create:", true, nullptr},
        {"decryption", kDecrypt, false, false, L"Creating:", false, nullptr},
        {"decryption into another folder with secure delete", kDecryptInto, false, true, L"Decrypting Filename",
         false, nullptr},
    };
    const std::wstring a = Wide(StaticName(L"a.txt")), b = Wide(StaticName(L"b.txt"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::wstring source = m_root + L"\\" + std::to_wstring(&row - rows);
        const std::wstring folder = PrepareRow(row.job, row.verify, source);
        const bool encrypting = row.job == kEncrypt;
        doc->m_bSecureDelete = row.secure;
        doc->m_bLogOnErrors = 0;
        doc->m_bLogOnWarnings = 0;
        const std::wstring original = folder + L"\\" + (encrypting ? L"a.txt" : a);
        const std::wstring elsewhere = source + L" elsewhere";
        bool taken = false;
        ActAt(original, row.at, [&] {
            if (row.moved)
                EXPECT_TRUE(MoveFileW(original.c_str(), elsewhere.c_str()));
            else
                EXPECT_TRUE(DeleteFileW(original.c_str()));
        }, taken);
        RunRowJob(row.job, source, folder, {a, b});
        recorder.m_onNote = nullptr;
        ASSERT_TRUE(taken);

        const std::vector<std::string> log = Log();
        EXPECT_THAT(log, testing::Contains(std::string("2|Warning - taken away during the job by another program "
                                                       "(deleted or moved), not deleted by the job") +
                                           (row.secure ? " nor overwritten" : "") + " - the " +
                                           (encrypting ? "encrypted" : "decrypted") + " file is in place: " +
                                           Utf8(original) + " >>> " + (encrypting ? Utf8(a) : "a.txt")))
            << testing::PrintToString(log);
        EXPECT_THAT(log, testing::Contains("20|Warnings: 1 (taken away during the job by another program, not "
                                           "deleted by the job)"));
        EXPECT_THAT(log, testing::Not(testing::Contains(testing::StartsWith("2|Error"))));
        EXPECT_THAT(log, testing::Not(testing::Contains(testing::HasSubstr("FAILED"))));
        EXPECT_THAT(log, testing::Contains("30|Finished with No Errors"));
        if (row.step) {
            EXPECT_THAT(log, testing::Contains(row.step));
        }
        EXPECT_EQ("end " + std::string(encrypting ? "1 Encrypting" : "0 Decryping") + " Folder: ",
                  Transcript().end()[-2])
            << "the log opens for a plaintext original only";

        // The job's results are in place, the original is not under its name, and a
        // moved original is whole where it went.
        EXPECT_EQ(0, CFileUtility::GetPathKind(original.c_str()));
        if (row.moved) {
            EXPECT_EQ("old", Content(elsewhere));
        }
        if (encrypting) {
            EXPECT_EQ("old", Decrypted(folder + L"\\" + a));
            EXPECT_EQ("bee", Decrypted(folder + L"\\" + b));
        } else {
            EXPECT_EQ("old", Content(folder + L"\\a.txt"));
            EXPECT_EQ("bee", Content(folder + L"\\b.txt"));
            EXPECT_EQ(0, CFileUtility::GetPathKind((folder + L"\\" + b).c_str()));
        }
    }
}

} // namespace
