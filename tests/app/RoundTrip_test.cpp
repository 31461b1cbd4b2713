// A folder tree encrypted and decrypted back by the jobs, for every combination of the
// encryption options: the files come back with their contents, names and (when kept)
// modification times; in between, every file and folder name has the encrypted form.
#include "app/jobs/JobFiles.h"
#include "core/FileCipher.h"
#include "core/FileUtility.h"
#include "core/NameCipher.h"
#include "core/RecoveryRecord.h"
#include "tests/app/JobTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tuple>

namespace {

// verify, secure delete, keep dates, random names, folder names, recovery records
using Options = std::tuple<bool, bool, bool, bool, bool, bool>;

const std::wstring kLongName = L"long " + std::wstring(130, L'n') + L".txt";

// Nested folders, an empty folder, empty and read-only files, sizes from 0 to a few
// megabytes around the 128-byte block, Unicode names, braces and "%" in names, and a
// name longer than the stored-name field.
Tree Fixture()
{
    auto bytes = [](size_t n, uint32_t seed) {
        Bytes b = RandomBytes(n, seed);
        return std::string(b.begin(), b.end());
    };
    return {
        {L"empty.txt", ""},
        {L"one.bin", "1"},
        {L"block.bin", bytes(128, 1)},
        {L"block+1.bin", bytes(129, 2)},
        {L"large.bin", bytes((3u << 20) + 7, 3)},
        {L"read-only.txt", "read only"},
        {L"r\x00e9sum\x00e9 \x4e2d\x6587.txt", "unicode"},
        {L"Meeting {2023-01-15}.docx", "braces"},
        {L"50% off %d.txt", "percent"},
        {kLongName, "long"},
        {L"a\\x.txt", bytes(1000, 4)},
        {L"a\\b\\c\\deep.txt", "deep"},
        {L"a\\b\\empty folder\\", ""},
        {L"\x00e9t\x00e9\\f.txt", "f"},
    };
}

// Each path with its size and a hash of its content: a failure prints names, not
// megabytes.
std::map<std::wstring, std::pair<size_t, size_t>> Summary(const Tree& tree)
{
    std::map<std::wstring, std::pair<size_t, size_t>> out;
    for (const auto& [path, content] : tree)
        out[path] = {content.size(), std::hash<std::string>()(content)};
    return out;
}

class RoundTrip : public JobTest, public testing::WithParamInterface<Options> {};

TEST_P(RoundTrip, EncryptsAndDecryptsBackIdentical)
{
    const auto [verify, secureDelete, keepDates, randomNames, folderNames, recovery] = GetParam();
    MakeTree(m_root, Fixture());
    const Tree plain = ReadTree(m_root);
    uint64_t time = 130000000000000000ull;
    for (const auto& [path, content] : plain) {
        if (path.back() != L'\\')
            SetWriteTime(m_root + L"\\" + path, time += 10000000);
    }
    SetFileAttributesW((m_root + L"\\read-only.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    const auto times = WriteTimes(m_root);

    doc->m_password = L"round trip";
    doc->SetPassword(doc->m_password);
    doc->m_bVerifyEncryption = verify;
    doc->m_bSecureDelete = secureDelete;
    doc->m_bKeepDates = keepDates;
    doc->m_bRandomNames = randomNames;
    doc->m_bEncryptFolderNames = folderNames;
    doc->m_bAddRecovery = recovery;
    RunJob(OP_ENCRYPT_FOLDER, m_root);
    ASSERT_THAT(Log(), testing::Contains("30|Finished with No Errors")) << testing::PrintToString(Log());

    int files = 0;
    for (const auto& [path, content] : ReadTree(m_root)) {
        bool folder = path.back() == L'\\';
        std::wstring relative = folder ? path.substr(0, path.size() - 1) : path;
        CString name = FileNameOf(relative.c_str());
        if (folder) {
            EXPECT_EQ(folderNames, IsCipheredName(name)) << Utf8(path);
            EXPECT_EQ(folderNames, CNameCipher().DecryptName(name) != name) << Utf8(path);
            continue;
        }
        ++files;
        EXPECT_TRUE(HasEncryptedNameForm(name)) << Utf8(path);
        int badIndex = 0, badCount = 0;
        int record = CRecoveryRecord().Verify((m_root + L"\\" + path).c_str(), badIndex, badCount);
        EXPECT_EQ(recovery ? 0 : 2, record) << Utf8(path);
    }
    EXPECT_EQ(13, files);

    RunJob(OP_DECRYPT_FOLDER, m_root);
    ASSERT_THAT(Log(), testing::Contains("30|Finished with No Errors")) << testing::PrintToString(Log());
    // The name field holds 117 bytes: a longer name keeps its first 111 characters and
    // its extension.
    Tree expected = plain;
    expected.erase(kLongName);
    expected[kLongName.substr(0, 111) + L".txt"] = "long";
    EXPECT_EQ(Summary(expected), Summary(ReadTree(m_root)));
    if (keepDates) {
        auto after = WriteTimes(m_root);
        after[kLongName] = after[kLongName.substr(0, 111) + L".txt"];
        after.erase(kLongName.substr(0, 111) + L".txt");
        EXPECT_EQ(times, after);
    }
    EXPECT_TRUE(TempFiles().empty());
}

std::string OptionsName(const testing::TestParamInfo<Options>& info)
{
    const auto [verify, secureDelete, keepDates, randomNames, folderNames, recovery] = info.param;
    std::string name;
    name += verify ? "Verify" : "NoVerify";
    name += secureDelete ? "Wipe" : "Delete";
    name += keepDates ? "KeepDates" : "NewDates";
    name += randomNames ? "Random" : "Static";
    name += folderNames ? "FolderNames" : "PlainFolders";
    name += recovery ? "Recovery" : "";
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryOption, RoundTrip,
                         testing::Combine(testing::Bool(), testing::Bool(), testing::Bool(), testing::Bool(),
                                          testing::Bool(), testing::Bool()),
                         OptionsName);

} // namespace
