// Copying entries between archives, replacing entries in place and renaming them.
#include "tests/zip/ZipTestSupport.h"

#include "zip/ZipMemFile.h"

#include <gtest/gtest.h>

namespace {

std::map<std::wstring, Bytes> ReadEntries(const std::wstring& archive, const wchar_t* password = nullptr)
{
    std::map<std::wstring, Bytes> out;
    CZipArchive zip;
    zip.OpenOrCreate(archive.c_str(), CZipStorage::modeOpenReadOnly);
    if (password)
        zip.AssignPassword(password);
    for (WORD i = 0; i < zip.GetEntryCount(); ++i) {
        CZipFileHeader h;
        zip.CopyEntryHeader(h, i);
        Bytes data;
        if (zip.BeginEntryRead(i)) {
            char buffer[4096];
            while (DWORD n = zip.ReadEntryData(buffer, sizeof buffer))
                data.insert(data.end(), buffer, buffer + n);
            EXPECT_EQ(1, zip.EndEntryRead());
        }
        out[std::wstring(h.GetEntryName().GetString())] = data;
    }
    zip.FinishAndClose();
    return out;
}

void AddMemory(CZipArchive& zip, const wchar_t* name, const Bytes& data, int level, WORD replace = 0xFFFF)
{
    CZipMemFile memory;
    memory.Write(data.data(), static_cast<UINT>(data.size()));
    CZipAddRequest request;
    request.m_pSource = &memory;
    request.m_nameInArchive = name;
    request.m_level = level;
    request.m_replaceIndex = replace;
    ASSERT_TRUE(zip.AppendFile(request)) << Utf8(name);
}

TEST(ZipModify, CopyingEntriesBetweenArchives)
{
    std::wstring folder = TestFolder();
    Bytes text(30000, 't');
    Bytes noise = RandomBytes(20000, 9);
    struct Case {
        const char* name;
        const wchar_t* sourcePassword;
        const wchar_t* targetPassword;
        int level;
        int growth;  // compressed size of the copy minus that of the source
    };
    const Case cases[] = {
        {"plain to plain", nullptr, nullptr, 6, 0},
        {"plain into an encrypted archive", nullptr, L"pw", 6, 12},
        {"encrypted stays encrypted", L"pw", nullptr, 6, 0},
        {"stored", nullptr, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring source = folder + L"\\source.zip", target = folder + L"\\target.zip";
        DeleteFileW(source.c_str());
        DeleteFileW(target.c_str());
        CZipArchive from, to;
        ASSERT_TRUE(from.OpenOrCreate(source.c_str(), CZipStorage::modeCreate));
        if (c.sourcePassword)
            from.AssignPassword(c.sourcePassword);
        AddMemory(from, L"copied.txt", text, c.level);
        from.FinishAndClose();
        ASSERT_TRUE(from.OpenOrCreate(source.c_str(), CZipStorage::modeOpenReadOnly));
        ASSERT_TRUE(to.OpenOrCreate(target.c_str(), CZipStorage::modeCreate));
        AddMemory(to, L"first.bin", noise, 6);
        if (c.targetPassword)
            to.AssignPassword(c.targetPassword);
        ASSERT_TRUE(to.CopyEntryFrom(from, 0xFFFF, nullptr));
        CZipFileHeader original, copy;
        from.CopyEntryHeader(original, 0);
        to.FinishAndClose();
        from.FinishAndClose();
        CZipArchive check;
        ASSERT_TRUE(check.OpenOrCreate(target.c_str(), CZipStorage::modeOpenReadOnly));
        ASSERT_TRUE(check.CopyEntryHeader(copy, 1));
        check.FinishAndClose();
        EXPECT_EQ(static_cast<int>(original.m_compressedSize) + c.growth, static_cast<int>(copy.m_compressedSize));
        const wchar_t* password = c.sourcePassword ? c.sourcePassword : c.targetPassword;
        EXPECT_EQ("", CheckWithTools(target, password ? Utf8(password) : std::string()));
        auto entries = ReadEntries(target, password);
        EXPECT_EQ(text, entries[L"copied.txt"]);
        EXPECT_EQ(noise, entries[L"first.bin"]);
    }
}

TEST(ZipModify, ReplacingEntriesInPlace)
{
    std::wstring folder = TestFolder();
    struct Case {
        const char* name;
        WORD index;
        Bytes data;
        int level;
    };
    const Case cases[] = {
        {"smaller, stored", 1, Bytes(100, 's'), 0},
        {"larger, deflated through a trial", 1, RandomBytes(50000, 4), 6},
        {"same size", 1, Bytes(8000, 'm'), 0},
        {"the last entry", 3, Bytes(7000, 'L'), 6},
        {"the first entry", 0, Bytes(3, 'f'), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring archive = folder + L"\\r.zip";
        DeleteFileW(archive.c_str());
        std::vector<std::pair<std::wstring, Bytes>> items = {
            {L"a.txt", Bytes(5000, 'a')}, {L"b.txt", Bytes(8000, 'b')}, {L"c.bin", RandomBytes(9000, 2)},
            {L"d.txt", Bytes(4000, 'd')}};
        {
            CZipArchive zip;
            ASSERT_TRUE(zip.OpenOrCreate(archive.c_str(), CZipStorage::modeCreate));
            for (auto& [name, data] : items)
                AddMemory(zip, name.c_str(), data, name == L"b.txt" ? 0 : 6);
            zip.FinishAndClose();
        }
        CZipArchive zip;
        ASSERT_TRUE(zip.OpenOrCreate(archive.c_str(), CZipStorage::modeOpen));
        std::wstring name = L"new" + std::to_wstring(c.index) + L".dat";
        AddMemory(zip, name.c_str(), c.data, c.level, c.index);
        zip.FinishAndClose();
        items[c.index] = {name, c.data};
        EXPECT_EQ("", CheckWithTools(archive));
        auto entries = ReadEntries(archive);
        ASSERT_EQ(items.size(), entries.size());
        for (auto& [n, data] : items)
            EXPECT_EQ(data, entries[n]) << Utf8(n);
    }
}

TEST(ZipModify, RenamingEntries)
{
    std::wstring archive = TestFolder() + L"\\n.zip";
    std::vector<std::pair<std::wstring, Bytes>> items = {
        {L"one.txt", Bytes(3000, '1')}, {L"two.txt", RandomBytes(4000, 2)}, {L"three.txt", Bytes(5000, '3')}};
    {
        CZipArchive zip;
        ASSERT_TRUE(zip.OpenOrCreate(archive.c_str(), CZipStorage::modeCreate));
        for (auto& [name, data] : items)
            AddMemory(zip, name.c_str(), data, 6);
        zip.FinishAndClose();
    }
    CZipArchive zip;
    ASSERT_TRUE(zip.OpenOrCreate(archive.c_str(), CZipStorage::modeOpen));
    // Longer, shorter and into a folder: the data behind each moves both ways.
    EXPECT_TRUE(zip.RenameEntry(0, L"a much longer first name.txt"));
    EXPECT_TRUE(zip.RenameEntry(1, L"2"));
    EXPECT_TRUE(zip.RenameEntry(2, L"folder\\three renamed.txt"));
    zip.FinishAndClose();
    EXPECT_EQ("", CheckWithTools(archive));
    auto entries = ReadEntries(archive);
    EXPECT_EQ(items[0].second, entries[L"a much longer first name.txt"]);
    EXPECT_EQ(items[1].second, entries[L"2"]);
    EXPECT_EQ(items[2].second, entries[L"folder\\three renamed.txt"]);

    // A read-only archive refuses renaming and keeps its bytes.
    Bytes before = ReadFileBytes(archive);
    ASSERT_TRUE(zip.OpenOrCreate(archive.c_str(), CZipStorage::modeOpenReadOnly));
    EXPECT_FALSE(zip.RenameEntry(0, L"x.txt"));
    zip.FinishAndClose();
    EXPECT_EQ(before, ReadFileBytes(archive));
}

} // namespace
