// The plaintext the jobs and the temporary copies wipe, on a real disk: after the job
// or the wipe, and after everything held in memory was written out, the raw drive
// image holds none of its lines, also when the file had reached the disk before. And
// a wipe whose overwrite cannot reach the disk (of an original or of a temporary
// plaintext copy) is an error in the job's log, never "Ok".
#include "app/jobs/TempWipeList.h"
#include "core/FileCipher.h"
#include "core/FileUtility.h"
#include "tests/app/JobTest.h"
#include "tests/support/DriveImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

class WipeOnDisk : public JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        UseKnownOptions(false);
        doc->m_bSecureDelete = 1;
        RecordMessageBoxes();
    }

    // The user's temporary folder on `drive`: where the jobs put their temporary files
    // and the copies handed to other programs are made.
    void UseTempFolderOn(const CDriveImage& drive)
    {
        const std::wstring temp = drive.Root() + L"\\temp";
        CreateDirectoryW(temp.c_str(), nullptr);
        SetEnvironmentVariableW(L"TMP", temp.c_str());
    }

    // A new folder for one case, with the file `name` holding `text`.
    std::wstring Folder(const std::wstring& parent, const wchar_t* name, const std::string& text)
    {
        const std::wstring folder = parent + L"\\case" + std::to_wstring(++m_cases);
        CreateDirectoryW(folder.c_str(), nullptr);
        WriteFileBytes(folder + L"\\" + name, Bytes(text.begin(), text.end()));
        return folder;
    }

    int m_cases = 0;
};

// An original that had been on the disk for a while is encrypted with secure delete;
// another is encrypted with verification, whose plaintext copy reached the disk before
// its wipe (the system writes a file's data out whenever it sees fit; here a sync
// stands in for that while the job compares the copy).
TEST_F(WipeOnDisk, NoPlaintextOfAnEncryptionIsLeftOnTheDisk)
{
    CDriveImage drive(kTestImageBytes, CDriveImage::Kind::Working);
    if (!drive.Ready())
        GTEST_SKIP() << drive.Why();
    UseTempFolderOn(drive);
    struct Case {
        const char* marker;
        bool originalOnDrive;   // else on another disk
        bool verify;
    };
    const Case cases[] = {
        {"QUORVEL-SECURELY-DELETED-ORIGINAL", true, false},
        {"QUORVEL-VERIFICATION-COPY", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker);
        const std::wstring folder =
            Folder(c.originalOnDrive ? drive.Root() : m_root, L"secret.txt", MarkedLines(c.marker, kMarkedLineCount));
        drive.Sync();
        if (c.originalOnDrive) {
            ASSERT_GE(drive.CountInImage(c.marker), kMarkedLinesFound) << "the original is on the disk";
        }
        doc->m_bVerifyEncryption = c.verify;
        int copyOnDisk = -1;
        recorder.m_onNote = [&](const JobNote& note) {
            if (note.kind == NOTIFY_LOG && note.text == L"Binary Comparing Files") {
                drive.Sync();
                copyOnDisk = drive.CountInImage(c.marker);
            }
        };

        RunJob(OP_ENCRYPT_FOLDER, folder);
        recorder.m_onNote = nullptr;
        EXPECT_THAT(Log(), testing::Contains("3|Ok: secret.txt >>> " + StaticName(L"secret.txt")));
        EXPECT_THAT(Log(), testing::Contains("30|Finished with No Errors")) << testing::PrintToString(Log());
        if (c.verify) {
            EXPECT_GE(copyOnDisk, kMarkedLinesFound) << "the verification copy was on the disk before its wipe";
        }
        drive.Sync();
        EXPECT_EQ(0, drive.CountInImage(c.marker)) << "marker lines left on the disk";
    }
}

// A decrypted copy handed to another program, which had it on the disk, is wiped from
// the wipe list.
TEST_F(WipeOnDisk, NoPlaintextOfAWipedTemporaryCopyIsLeftOnTheDisk)
{
    CDriveImage drive(kTestImageBytes, CDriveImage::Kind::Working);
    if (!drive.Ready())
        GTEST_SKIP() << drive.Why();
    UseTempFolderOn(drive);
    const std::string marker = "QUORVEL-TEMPORARY-COPY";
    const std::wstring source = Folder(m_base, L"notes.txt", MarkedLines(marker, kMarkedLineCount)) + L"\\notes.txt";
    const std::wstring encrypted = m_root + L"\\" + Wide(StaticName(L"notes.txt"));
    CString stored;
    BYTE crc[4];
    ASSERT_EQ(0, CFileCipher().ProcessFile(source.c_str(), encrypted.c_str(), 0, stored, crc, TRUE));

    int entered = 0, background = 0, large = 0;
    const CString copy = doc->OpenEncryptedFile(encrypted.c_str(), entered, background, large);
    ASSERT_EQ(0, copy.Find(drive.Root().c_str())) << Utf8(copy.GetString());
    doc->m_tempWipes.Add(copy);
    drive.Sync();
    ASSERT_GE(drive.CountInImage(marker), kMarkedLinesFound) << "the copy is on the disk";

    EXPECT_EQ(0, doc->m_tempWipes.WipeReleased());
    EXPECT_EQ(0, CFileUtility::GetPathKind(copy));
    drive.Sync();
    EXPECT_EQ(0, drive.CountInImage(marker)) << "marker lines left on the disk";
}

// On a drive that stores nothing more, the overwrite is taken but never reaches the
// disk: the job logs an error for the plaintext copy it could not wipe, and counts it.
// An original on that drive is never overwritten: its result cannot reach the disk
// there either, and the job keeps the original and says so.
TEST_F(WipeOnDisk, AWipeThatCannotReachTheDiskIsAnError)
{
    struct Case {
        const char* what;
        int job;
        bool originalOnDrive;   // else the temporary folder is on the drive
        bool verify;
        bool damaged;           // a data byte of the encrypted file changed
        std::wstring name;
        std::string okLine;     // the line of a file done without fault, not to be logged
        std::string summary;
        // The error line of a temporary copy: how it begins after the drive's root, and
        // how it ends ("": the original's error line).
        std::string copyLineStart, copyLineEnd;
    };
    const std::wstring encryptedName = Wide(StaticName(L"secret.txt"));
    const std::string encryptionSummary = "2|Finished with 1 Erros and 0 restricted (>4GB) file(s)";
    const std::string decryptedOk = LogLine(LOG_SUCCESS, L"Ok: " + encryptedName + L" >>> secret.txt");
    const std::string notWiped = " could not be wiped: ";
    const Case cases[] = {
        {"an encrypted original", OP_ENCRYPT_FOLDER, true, false, false, L"secret.txt",
         LogLine(LOG_SUCCESS, L"Ok: secret.txt >>> " + encryptedName), encryptionSummary},
        {"a decrypted original", OP_DECRYPT_FOLDER, true, false, false, encryptedName, decryptedOk,
         "20|Finished with 1 Errors"},
        {"a verification copy", OP_ENCRYPT_FOLDER, false, true, false, L"secret.txt", "", encryptionSummary,
         "2|Error, the decrypted verification copy ", notWiped},
        {"a decryption's copy moved to another drive", OP_DECRYPT_FOLDER, false, false, false, encryptedName, "",
         "20|Finished with 1 Errors", "2|Error, the temporary decrypted copy ", notWiped},
        {"a damaged file's decryption", OP_DECRYPT_FOLDER, false, false, true, encryptedName, "",
         "20|Finished with 2 Errors", "2|Error, the temporary decrypted copy ", notWiped},
        {"an integrity test's copy", OP_INTEGRITY_TEST, false, false, false, L"secret.txt", "",
         "20|Decrypted copies not wiped: 1", "2|ERROR - The decrypted copy ",
         " could not be wiped (its data may remain on the drive)"},
    };
    // Large enough to reach well past the blocks that mke2fs wrote.
    const std::string text = MarkedLines("QUORVEL-NOT-WIPED", kMarkedLineCount);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A drive of its own for each: blocks that an earlier case got written to the
        // memory drive before it was full could take this case's writes.
        CDriveImage drive(kTestImageBytes, CDriveImage::Kind::Failing);
        if (!drive.Ready())
            GTEST_SKIP() << drive.Why();
        SetEnvironmentVariableW(L"TMP", m_temp.c_str());
        if (!c.originalOnDrive)
            UseTempFolderOn(drive);
        const std::wstring folder = (c.originalOnDrive ? drive.Root() : m_root) + L"\\" + Wide(c.what);
        CreateDirectoryW(folder.c_str(), nullptr);
        const std::wstring original = folder + L"\\" + c.name;
        if (c.job == OP_DECRYPT_FOLDER) {
            const std::wstring plain = m_base + L"\\secret.txt";
            WriteFileBytes(plain, Bytes(text.begin(), text.end()));
            CString stored;
            BYTE crc[4];
            ASSERT_EQ(0, CFileCipher().ProcessFile(plain.c_str(), original.c_str(), 0, stored, crc, TRUE));
            DeleteFileW(plain.c_str());
            if (c.damaged) {
                Bytes bytes = ReadFileBytes(original);
                bytes[3 * 128 + 200] ^= 0x40;
                WriteFileBytes(original, bytes);
            }
        } else {
            WriteFileBytes(original, Bytes(text.begin(), text.end()));
        }
        doc->m_bVerifyEncryption = c.verify;

        RunJob(c.job, folder);
        const std::vector<std::string> log = Log();
        EXPECT_THAT(log, testing::Contains(c.summary)) << testing::PrintToString(log);
        if (c.copyLineEnd.empty()) {
            const std::string start = std::string("2|ERROR - The ") +
                                      (c.job == OP_ENCRYPT_FOLDER ? "encrypted" : "decrypted") + " file of " +
                                      Utf8(original) + " could not be written to the drive: ";
            EXPECT_THAT(log, testing::Contains(testing::StartsWith(start)));
            EXPECT_EQ(1, CFileUtility::GetPathKind(original.c_str())) << "the original is kept";
        } else {
            const std::string end = c.copyLineEnd == notWiped ? notWiped + Utf8(original) : c.copyLineEnd;
            EXPECT_THAT(log, testing::Contains(testing::AllOf(
                                 testing::StartsWith(c.copyLineStart + Utf8(drive.Root())), testing::EndsWith(end))));
        }
        if (!c.okLine.empty()) {
            EXPECT_THAT(log, testing::Not(testing::Contains(c.okLine)));
        }
    }
}

// The streaming job's copy of a file cut short, on a drive that stores nothing more:
// the copy goes, and the log says that what it held may remain on the drive.
TEST_F(WipeOnDisk, AStreamedCopyThatCannotBeOverwrittenIsAnError)
{
    CDriveImage drive(kTestImageBytes, CDriveImage::Kind::Failing);
    if (!drive.Ready())
        GTEST_SKIP() << drive.Why();
    const std::string text = MarkedLines("QUORVEL-NOT-WIPED", kMarkedLineCount);
    const std::wstring plain = m_base + L"\\clip.mp4";
    const std::wstring encrypted = m_root + L"\\" + Wide(StaticName(L"clip.mp4"));
    WriteFileBytes(plain, Bytes(text.begin(), text.end()));
    CString stored;
    BYTE crc[4];
    ASSERT_EQ(0, CFileCipher().ProcessFile(plain.c_str(), encrypted.c_str(), 0, stored, crc, TRUE));
    Bytes bytes = ReadFileBytes(encrypted);
    bytes.resize(bytes.size() - 1000);
    WriteFileBytes(encrypted, bytes);
    CreateDirectoryW((drive.Root() + L"\\temp").c_str(), nullptr);
    const std::wstring copy = drive.Root() + L"\\temp\\clip.mp4";

    doc->m_fromPath = encrypted.c_str();
    doc->m_toPath = copy.c_str();
    RunJob(OP_TEMP_DECRYPT);
    EXPECT_THAT(Log(), testing::Contains(LogLine(
                           LOG_ERROR, L"Error, the decrypted copy could not be overwritten before it went (what it "
                                      L"held may still be readable on the drive): " + copy)))
        << testing::PrintToString(Log());
    EXPECT_EQ(0, CFileUtility::GetPathKind(copy.c_str()));
}

} // namespace
