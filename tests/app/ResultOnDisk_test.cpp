// The jobs' results on a real disk: an original goes only once the file that replaces it
// is on the disk. On a drive that stops storing anything under the job (a drive that
// failed, a thin volume that ran out of space), every write is still taken into memory
// but no flush goes through: the job must say for each file that its result could not
// be written, and after the drive was mounted again (as after a restart) every user file
// must be there as it was. And a file with a second name keeps that name's content on
// the disk through a secure delete.
#include "core/FileCipher.h"
#include "core/FileUtility.h"
#include "tests/app/JobTest.h"
#include "tests/support/DriveImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

class ResultOnDisk : public JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        UseKnownOptions(false);
        RecordMessageBoxes();
    }
};

TEST_F(ResultOnDisk, AResultThatCannotReachTheDiskLeavesEveryOriginalAsItWas)
{
    struct Row {
        const char* what;
        bool encrypting;
        bool verify;
        bool secure;
        bool tempOnDrive;   // the user's temporary folder on the failing drive, else on another
        // The errors of each file: its result, and a temporary plaintext copy on the
        // drive that could not be wiped either.
        int errorsEach;
    };
    const Row rows[] = {
        {"encryption", true, false, false, false, 1},
        {"encryption with verification", true, true, false, true, 2},
        {"encryption with secure delete", true, false, true, true, 1},
        {"encryption with verification and secure delete", true, true, true, false, 1},
        {"decryption", false, false, false, true, 2},
        {"decryption with secure delete", false, false, true, false, 1},
    };
    const std::vector<std::wstring> names = {L"a.txt", L"b.txt", L"c.txt"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A drive of its own for each: blocks that an earlier case got written to the
        // memory drive beneath it would take this case's writes.
        CDriveImage drive(kTestImageBytes, CDriveImage::Kind::FailingLater);
        if (!drive.Ready())
            GTEST_SKIP() << drive.Why();
        const std::wstring folder = drive.Root() + L"\\folder";
        CreateDirectoryW(folder.c_str(), nullptr);
        std::vector<std::wstring> originals;
        for (const std::wstring& name : names) {
            const std::string text = MarkedLines("QUORVEL-" + Utf8(name), kMarkedLineCount);
            if (row.encrypting) {
                originals.push_back(folder + L"\\" + name);
                WriteFileBytes(originals.back(), Bytes(text.begin(), text.end()));
                continue;
            }
            const std::wstring plain = m_base + L"\\" + name;
            WriteFileBytes(plain, Bytes(text.begin(), text.end()));
            originals.push_back(folder + L"\\" + Wide(StaticName(name.c_str())));
            CString stored;
            BYTE crc[4];
            ASSERT_EQ(0, CFileCipher().ProcessFile(plain.c_str(), originals.back().c_str(), 0, stored, crc, TRUE));
        }
        SetEnvironmentVariableW(L"TMP", m_temp.c_str());
        if (row.tempOnDrive) {
            const std::wstring temp = drive.Root() + L"\\temp";
            CreateDirectoryW(temp.c_str(), nullptr);
            SetEnvironmentVariableW(L"TMP", temp.c_str());
        }
        const Tree before = ReadTree(folder);
        // The user's files are on the disk; from here on the drive stores nothing more.
        ASSERT_TRUE(drive.Fail());
        doc->m_bVerifyEncryption = row.verify;
        doc->m_bSecureDelete = row.secure;

        RunJob(row.encrypting ? OP_ENCRYPT_FOLDER : OP_DECRYPT_FOLDER, folder);
        const std::vector<std::string> log = Log();
        for (const std::wstring& original : originals) {
            const std::string start = std::string("2|ERROR - The ") + (row.encrypting ? "encrypted" : "decrypted") +
                                      " file of " + Utf8(original) + " could not be written to the drive: ";
            EXPECT_THAT(log, testing::Contains(testing::AllOf(testing::StartsWith(start),
                                                              testing::SizeIs(testing::Gt(start.size())))))
                << "the file and the system's reason";
        }
        EXPECT_THAT(log, testing::Not(testing::Contains(testing::HasSubstr("|Ok: "))));
        EXPECT_THAT(log, testing::Not(testing::Contains(testing::HasSubstr("No Errors"))));
        const std::string errors = std::to_string(row.errorsEach * static_cast<int>(names.size()));
        EXPECT_THAT(log, testing::Contains(row.encrypting ? "2|Finished with " + errors + " Erros and 0 restricted "
                                                                                          "(>4GB) file(s)"
                                                          : "20|Finished with " + errors + " Errors"))
            << testing::PrintToString(log);
        SetEnvironmentVariableW(L"TMP", m_temp.c_str());

        // Every user file as it was, and nothing of the job's under a name of the folder.
        ASSERT_TRUE(drive.Remount());
        EXPECT_EQ(before, ReadTree(folder));
    }
}

// A file that had been on the disk for a while, with a second name outside the folder
// (as a backup's snapshot keeps one), is encrypted with secure delete: the second name
// still holds every byte after the drive was mounted again, and the log says why the
// content is still readable.
TEST_F(ResultOnDisk, ASecondNameKeepsItsContentOnTheDisk)
{
    CDriveImage drive(kTestImageBytes, CDriveImage::Kind::Working);
    if (!drive.Ready())
        GTEST_SKIP() << drive.Why();
    const std::string marker = "QUORVEL-SECOND-NAME";
    const std::string text = MarkedLines(marker, kMarkedLineCount);
    const std::wstring folder = drive.Root() + L"\\folder", original = folder + L"\\notes.txt";
    const std::wstring second = drive.Root() + L"\\snapshot of notes.txt";
    CreateDirectoryW(folder.c_str(), nullptr);
    WriteFileBytes(original, Bytes(text.begin(), text.end()));
    ASSERT_TRUE(CreateHardLinkW(second.c_str(), original.c_str(), nullptr));
    drive.Sync();
    ASSERT_GE(drive.CountInImage(marker), kMarkedLinesFound);
    doc->m_bSecureDelete = 1;

    RunJob(OP_ENCRYPT_FOLDER, folder);
    const std::string encrypted = StaticName(L"notes.txt");
    EXPECT_THAT(Log(), testing::Contains("2|Warning - the file has other names (hard links), only this one was deleted, "
                                         "not overwritten - its content remains readable under its other name(s): " +
                                         Utf8(original) + " >>> " + encrypted));
    ASSERT_TRUE(drive.Remount());
    EXPECT_EQ(text, Content(second));
    EXPECT_EQ(0, CFileUtility::GetPathKind(original.c_str()));
    EXPECT_GE(drive.CountInImage(marker), kMarkedLinesFound);
}

} // namespace
