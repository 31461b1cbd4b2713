// An original with more than one name (hard links, as backup snapshots and users make
// them) is one file under each: a secure delete that overwrote it would destroy what its
// other names hold. The jobs remove only the name they worked on, without an overwrite,
// and, when a name of the file is still there at the end of the job, warn in red, naming
// it and saying that its content remains readable under its other name(s); the log opens
// for that whatever the options say. When every name of the file is in the job, each is
// done as any file, the last one wiped as the only name left, and the log says nothing
// more.
#include "core/FileCipher.h"
#include "core/FileIdentity.h"
#include "core/FileUtility.h"
#include "tests/app/JobTest.h"
#include "tests/support/LinuxHolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

const char kLinkedWarning[] = "2|Warning - the file has other names (hard links), only this one was deleted, not "
                              "overwritten - its content remains readable under its other name(s): ";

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

    // A fresh folder for one row of a table; when `encrypted`, its files encrypted first
    // (without secure delete).
    std::wstring RowFolder(const void* row, const void* rows, const Tree& tree, bool encrypted)
    {
        const std::wstring folder = m_root + L"\\" + std::to_wstring(static_cast<const char*>(row) -
                                                                     static_cast<const char*>(rows));
        CreateDirectoryW(folder.c_str(), nullptr);
        MakeTree(folder, tree);
        doc->m_bSecureDelete = 0;
        if (encrypted)
            RunJob(OP_ENCRYPT_FOLDER, folder);
        return folder;
    }

    // Secure delete on; neither option asks for the log.
    void AskForWipeOnly()
    {
        doc->m_bSecureDelete = 1;
        doc->m_bLogOnErrors = 0;
        doc->m_bLogOnWarnings = 0;
    }
};

// Whether hardly any byte of `seen` equals the byte of `before` at the same place: the
// file was overwritten (the fixtures are random).
bool Overwritten(const Bytes& seen, const Bytes& before)
{
    if (seen.size() != before.size() || seen.empty())
        return false;
    size_t same = 0;
    for (size_t i = 0; i < seen.size(); ++i)
        same += seen[i] == before[i];
    return same < seen.size() / 16;
}

// A name of the file stays: beside the folder, or in it when the job did not come to it.
TEST_F(LinkedOriginal, WhileANameOfTheFileRemainsTheOthersAreNotOverwrittenAndNamed)
{
    struct Row {
        const char* what;
        bool encrypting;
        bool outside;    // a name beside the folder
        bool inside;     // a second name in the folder
        bool readOnly;
        bool stopAtSecond;   // a stop request comes as the job reaches the second name in the folder
    };
    const Row rows[] = {
        {"encryption, second name outside the folder", true, true, false, false, false},
        {"encryption of a read-only file, second name outside the folder", true, true, false, true, false},
        {"decryption, second name outside the folder", false, true, false, false, false},
        {"encryption, three names: two in the folder, one outside", true, true, true, false, false},
        {"decryption, three names: two in the folder, one outside", false, true, true, false, false},
        {"encryption, both names in the folder, stopped at the second", true, false, true, false, true},
    };
    const std::string text = "the content that every name holds";
    const std::wstring a = Wide(StaticName(L"a.txt")), c = Wide(StaticName(L"c.txt"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::wstring folder = RowFolder(&row, rows, {{L"a.txt", text}, {L"b.txt", "bee"}}, !row.encrypting);
        // The original with more names: "a.txt" or its encrypted file; a name "c.txt"
        // (or an encrypted file's name) in the folder, and one beside the folder.
        const std::wstring original = folder + L"\\" + (row.encrypting ? L"a.txt" : a);
        const std::wstring inside = folder + L"\\" + (row.encrypting ? L"c.txt" : c);
        const std::wstring outside = folder + L" outside";
        if (row.inside) {
            ASSERT_TRUE(CreateHardLinkW(inside.c_str(), original.c_str(), nullptr));
        }
        if (row.outside) {
            ASSERT_TRUE(CreateHardLinkW(outside.c_str(), original.c_str(), nullptr));
        }
        const std::string held = Content(original);
        if (row.readOnly) {
            ASSERT_TRUE(SetFileAttributesW(original.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        if (row.stopAtSecond) {
            recorder.m_onNote = [&inside](const JobNote& note) {
                if (note.kind == NOTIFY_CURRENT_FILE && inside == note.text.GetString()) {
                    g_stopRequest = 1;
                    g_cipherStop = 1;
                }
            };
        }
        AskForWipeOnly();

        RunJob(row.encrypting ? OP_ENCRYPT_FOLDER : OP_DECRYPT_FOLDER, folder);
        recorder.m_onNote = nullptr;
        const std::vector<std::string> log = Log();
        // Each name the job removed while a name of the file stayed is named, with what
        // became of it; a name the job did not come to is not.
        std::vector<std::wstring> warned = {original};
        if (row.inside && !row.stopAtSecond)
            warned.push_back(inside);
        for (const std::wstring& name : warned)
            EXPECT_THAT(log, testing::Contains(testing::StartsWith(kLinkedWarning + Utf8(name) + " >>> ")))
                << testing::PrintToString(log);
        if (row.encrypting) {
            EXPECT_THAT(log, testing::Contains(kLinkedWarning + Utf8(original) + " >>> " + Utf8(a)));
        }
        EXPECT_EQ(warned.size(), static_cast<size_t>(std::count_if(log.begin(), log.end(), [](const std::string& line) {
                                     return line.rfind(kLinkedWarning, 0) == 0;
                                 })));
        EXPECT_THAT(log, testing::Contains("20|Warnings: " + std::to_string(warned.size()) +
                                           " (other names of the file keep its content, not overwritten)"));
        EXPECT_THAT(log, testing::Not(testing::Contains(testing::StartsWith("2|Error"))));
        EXPECT_EQ("end 1 " + std::string(row.encrypting ? "Encrypting" : "Decryping") + " Folder: ",
                  Transcript().end()[-2])
            << "the log opens";
        EXPECT_EQ(0, CFileUtility::GetPathKind(original.c_str()));

        // The names that stay keep every byte.
        if (row.outside) {
            EXPECT_EQ(held, Content(outside));
            if (row.readOnly) {
                EXPECT_NE(0u, GetFileAttributesW(outside.c_str()) & FILE_ATTRIBUTE_READONLY)
                    << "the name outside stays read-only";
                SetFileAttributesW(outside.c_str(), FILE_ATTRIBUTE_NORMAL);
            }
        }
        if (row.stopAtSecond) {
            EXPECT_EQ(held, Content(inside));
        } else if (row.inside) {
            // Done from its real content; its own name went.
            EXPECT_EQ(0, CFileUtility::GetPathKind(inside.c_str()));
            if (row.encrypting)
                EXPECT_EQ(text, Decrypted(folder + L"\\" + c));
            else
                EXPECT_EQ(text, Content(folder + L"\\a (2).txt"));
        }
        // The job's result, and the file with one name, as without other names.
        if (row.encrypting) {
            EXPECT_EQ(text, Decrypted(folder + L"\\" + a));
            EXPECT_THAT(log, testing::Contains("3|Ok: b.txt >>> " + StaticName(L"b.txt")));
        } else {
            EXPECT_EQ(text, Content(folder + L"\\a.txt"));
            EXPECT_EQ("bee", Content(folder + L"\\b.txt"));
        }
    }
}

// Every name of the file is in the job: each is encrypted (or decrypted) from the real
// content, the names go, the last one wiped, and nothing remains to warn of.
TEST_F(LinkedOriginal, WhenEveryNameIsInTheJobTheLastIsWipedAndNothingMoreIsSaid)
{
    enum Job { kEncrypt, kEncryptSelected, kDecrypt, kDecryptInto };
    struct Row {
        const char* what;
        Job job;
        std::vector<const wchar_t*> names;   // of the file's names in the folder (the first is the original's)
    };
    const Row rows[] = {
        {"encryption of the folder", kEncrypt, {L"a.txt", L"c.txt"}},
        {"encryption of a selection", kEncryptSelected, {L"a.txt", L"c.txt"}},
        {"encryption of the folder, three names, one in a sub-folder", kEncrypt, {L"a.txt", L"c.txt", L"sub\\d.txt"}},
        {"decryption of the folder", kDecrypt, {L"a.txt", L"c.txt"}},
        {"decryption into another folder", kDecryptInto, {L"a.txt", L"c.txt"}},
    };
    const Bytes plain = RandomBytes(5000, 52);
    const std::string text(plain.begin(), plain.end());
    // The sub-folder keeps its name, so that the encrypted files are found under it.
    doc->m_bEncryptFolderNames = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const bool encrypting = row.job == kEncrypt || row.job == kEncryptSelected;
        const std::wstring folder =
            RowFolder(&row, rows, {{L"sub\\", ""}, {L"a.txt", text}, {L"b.txt", "bee"}}, !encrypting);
        // The names: as given when encrypting, their encrypted names when decrypting.
        std::vector<std::wstring> names;
        for (const wchar_t* name : row.names) {
            std::wstring path = name;
            if (!encrypting) {
                const size_t cut = path.rfind(L'\\') + 1;   // 0 without a folder
                path = path.substr(0, cut) + Wide(StaticName(path.substr(cut).c_str()));
            }
            names.push_back(folder + L"\\" + path);
        }
        for (size_t i = 1; i < names.size(); ++i)
            ASSERT_TRUE(CreateHardLinkW(names[i].c_str(), names[0].c_str(), nullptr));
        const Bytes before = ReadFileBytes(names[0]);
        // What the file holds when its last name has gone, read by a process outside.
        CLinuxHolder witness(names[0], m_base);
        AskForWipeOnly();

        const std::wstring into = folder + L"-into";
        if (row.job == kEncryptSelected || row.job == kDecryptInto) {
            doc->m_selectedPaths.RemoveAll();
            for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.txt"})
                doc->m_selectedPaths.Add((folder + L"\\" + (encrypting ? name : Wide(StaticName(name)))).c_str());
        }
        if (row.job == kDecryptInto) {
            // Only the copies are decrypted: they are files of their own.
            CreateDirectoryW(into.c_str(), nullptr);
            doc->m_fromPath = (folder + L"\\").c_str();
            doc->m_toPath = (into + L"\\").c_str();
        }
        const int jobs[] = {OP_ENCRYPT_FOLDER, OP_ENCRYPT_SELECTED, OP_DECRYPT_FOLDER, OP_DECRYPT_SELECTED};
        RunJob(jobs[row.job], folder);

        const std::vector<std::string> log = Log();
        EXPECT_THAT(log, testing::Not(testing::Contains(testing::StartsWith("2|")))) << testing::PrintToString(log);
        EXPECT_THAT(log, testing::Not(testing::Contains(testing::HasSubstr("Warning"))));
        EXPECT_THAT(log, testing::Contains("30|Finished with No Errors"));
        EXPECT_EQ(names.size() + 1, static_cast<size_t>(std::count_if(log.begin(), log.end(), [](const std::string& line) {
                                        return line.rfind("3|Ok: ", 0) == 0;
                                    })))
            << "each name, and b.txt, is done";
        EXPECT_EQ("end 0 " + std::string(encrypting ? "Encrypting" : "Decryping") + " Folder: ", Transcript().end()[-2])
            << "the log does not open";

        if (row.job == kDecryptInto) {
            // The source keeps its names, one file; the destination has a plain file for each.
            CFileIdentity first, other;
            ASSERT_TRUE(first.Read(names[0].c_str()));
            ASSERT_TRUE(other.Read(names[1].c_str()));
            EXPECT_TRUE(first.IsSameFile(other));
            EXPECT_TRUE(ReadFileBytes(names[0]) == before);
            EXPECT_EQ(text, Content(into + L"\\a.txt"));
            EXPECT_EQ(text, Content(into + L"\\a (2).txt"));
            for (const std::wstring& name : names)
                EXPECT_EQ(0, CFileUtility::GetPathKind((into + name.substr(folder.size())).c_str()));
            continue;
        }
        for (const std::wstring& name : names)
            EXPECT_EQ(0, CFileUtility::GetPathKind(name.c_str())) << Utf8(name);
        EXPECT_TRUE(Overwritten(witness.Read(), before)) << "the last name went wiped";
        if (encrypting) {
            // No name holds the text; each encrypted file decrypts to it.
            for (const auto& [file, content] : ReadTree(folder))
                EXPECT_NE(text, content) << Utf8(file);
            for (const wchar_t* name : row.names) {
                std::wstring path = name;
                const size_t cut = path.rfind(L'\\') + 1;
                EXPECT_EQ(text, Decrypted(folder + L"\\" + path.substr(0, cut) +
                                          Wide(StaticName(path.substr(cut).c_str()))));
            }
        } else {
            EXPECT_EQ(text, Content(folder + L"\\a.txt"));
            EXPECT_EQ(text, Content(folder + L"\\a (2).txt"));
        }
    }
}

} // namespace
