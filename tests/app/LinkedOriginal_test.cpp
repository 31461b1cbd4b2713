// An original with more than one name (hard links, as backup snapshots and users make
// them) is one file under each: a secure delete that overwrote it would destroy what its
// other names hold. The jobs remove only the name they worked on, without an overwrite,
// and warn in red, naming it and saying that its content remains readable under its
// other name(s); the log opens for that whatever the options say. When both names are
// in the job's folder, the second is encrypted from its real content and then wiped as
// the only name left.
#include "core/FileCipher.h"
#include "core/FileUtility.h"
#include "tests/app/JobTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

class LinkedOriginal : public JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        UseKnownOptions(false);
    }

    // The plaintext of an encrypted file, decrypted under the job's key.
    std::string Decrypted(const std::wstring& encrypted)
    {
        const std::wstring out = m_base + L"\\decrypted.out";
        CString name;
        BYTE crc[4];
        EXPECT_EQ(0, CFileCipher().ProcessFile(encrypted.c_str(), out.c_str(), 1, name, crc, TRUE));
        const std::string plain = Content(out);
        DeleteFileW(out.c_str());
        return plain;
    }
};

TEST_F(LinkedOriginal, OnlyItsOwnNameGoesAndItsOtherNamesKeepTheContent)
{
    enum Second { kOutside, kInside };
    struct Row {
        const char* what;
        bool encrypting;
        Second second;
        bool readOnly;
    };
    const Row rows[] = {
        {"encryption, second name outside the folder", true, kOutside, false},
        {"encryption of a read-only file, second name outside the folder", true, kOutside, true},
        {"encryption, both names in the folder", true, kInside, false},
        {"decryption, second name outside the folder", false, kOutside, false},
    };
    const std::string text = "the content that both names hold";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::wstring case_ = std::to_wstring(&row - rows);
        const std::wstring folder = m_root + L"\\" + case_;
        CreateDirectoryW(folder.c_str(), nullptr);
        MakeTree(folder, {{L"a.txt", text}, {L"b.txt", "bee"}});
        doc->m_bSecureDelete = 0;
        if (!row.encrypting)
            RunJob(OP_ENCRYPT_FOLDER, folder);
        // The original with two names: "a.txt" or its encrypted file; its second name
        // "c.txt" in the folder, or a file beside the folder.
        const std::wstring a = Wide(StaticName(L"a.txt"));
        const std::wstring original = folder + L"\\" + (row.encrypting ? L"a.txt" : a);
        const std::wstring second = row.second == kInside ? folder + L"\\c.txt" : m_base + L"\\second " + case_;
        ASSERT_TRUE(CreateHardLinkW(second.c_str(), original.c_str(), nullptr));
        const std::string held = Content(second);
        if (row.readOnly) {
            ASSERT_TRUE(SetFileAttributesW(original.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        doc->m_bSecureDelete = 1;
        // Neither option asks for the log: the warning opens it all the same.
        doc->m_bLogOnErrors = 0;
        doc->m_bLogOnWarnings = 0;

        RunJob(row.encrypting ? OP_ENCRYPT_FOLDER : OP_DECRYPT_FOLDER, folder);
        const std::vector<std::string> log = Log();
        EXPECT_THAT(log, testing::Contains("2|Warning - the file has other names (hard links), only this one was "
                                           "deleted, not overwritten - its content remains readable under its other "
                                           "name(s): " +
                                           Utf8(original) + " >>> " + (row.encrypting ? Utf8(a) : "a.txt")))
            << testing::PrintToString(log);
        EXPECT_THAT(log, testing::Contains("20|Warnings: 1 (other names of the file keep its content, not overwritten)"));
        EXPECT_THAT(log, testing::Not(testing::Contains(testing::StartsWith("2|Error"))));
        EXPECT_EQ("end 1 " + std::string(row.encrypting ? "Encrypting" : "Decryping") + " Folder: ",
                  Transcript().end()[-2])
            << "the log opens";
        EXPECT_EQ(0, CFileUtility::GetPathKind(original.c_str()));

        if (row.second == kOutside) {
            EXPECT_EQ(held, Content(second)) << "the second name keeps every byte";
            if (row.readOnly) {
                EXPECT_NE(0u, GetFileAttributesW(second.c_str()) & FILE_ATTRIBUTE_READONLY)
                    << "the second name stays read-only";
                SetFileAttributesW(second.c_str(), FILE_ATTRIBUTE_NORMAL);
            }
        } else {
            // Encrypted from its real content, then wiped as the only name left.
            EXPECT_EQ(text, Decrypted(folder + L"\\" + Wide(StaticName(L"c.txt"))));
            EXPECT_EQ(0, CFileUtility::GetPathKind(second.c_str()));
            EXPECT_THAT(log, testing::Contains("3|Ok: c.txt >>> " + StaticName(L"c.txt")));
        }
        // The job's result, and the file with one name, as without a second name.
        if (row.encrypting) {
            EXPECT_EQ(text, Decrypted(folder + L"\\" + a));
            EXPECT_THAT(log, testing::Contains("3|Ok: b.txt >>> " + StaticName(L"b.txt")));
        } else {
            EXPECT_EQ(text, Content(folder + L"\\a.txt"));
            EXPECT_EQ("bee", Content(folder + L"\\b.txt"));
        }
    }
}

} // namespace
