#include "core/FileUtility.h"

#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

constexpr size_t kPatternSize = 65536;

// A second name for the file's data, made on the Linux side: it keeps whatever the
// wipe left in the data after the Windows name is gone.
std::wstring HardLink(const std::wstring& path)
{
    std::wstring link = path + L".link";
    HostToolResult r = RunHostTool({"/bin/ln", HostPath(path), HostPath(link)});
    EXPECT_EQ(0, r.exitCode) << r.err;
    return link;
}

// A file of `size` bytes that holds data only at its start and its end; a large one
// is sparse (Wine extends a file with ftruncate).
void MakeFile(const std::wstring& path, unsigned long long size)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    ASSERT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h));
    Bytes data = RandomBytes(static_cast<size_t>(std::min<unsigned long long>(size, 100000)), 7);
    DWORD written;
    at.QuadPart = 0;
    ASSERT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
    ASSERT_TRUE(WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr));
    if (size > data.size()) {
        at.QuadPart = static_cast<LONGLONG>(size - data.size());
        ASSERT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
        ASSERT_TRUE(WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr));
    }
    CloseHandle(h);
}

unsigned long long FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info))
        return ~0ull;
    return (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

// What a wipe leaves: the random pattern repeated from offset 0, and its first byte
// as the file's last byte. Returns the pattern seen (empty when the file does not
// hold one pattern throughout).
Bytes WipedPattern(const std::wstring& path)
{
    unsigned long long size = FileSize(path);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, h);
    if (h == INVALID_HANDLE_VALUE || size == 0) {
        CloseHandle(h);
        return {};
    }
    Bytes pattern(std::min<unsigned long long>(size - 1, kPatternSize)), chunk(kPatternSize);
    bool same = true;
    for (unsigned long long done = 0; same && done < size - 1;) {
        DWORD want = static_cast<DWORD>(std::min<unsigned long long>(size - 1 - done, kPatternSize)), got = 0;
        same = ReadFile(h, chunk.data(), want, &got, nullptr) && got == want;
        if (done == 0)
            std::copy(chunk.begin(), chunk.begin() + want, pattern.begin());
        same = same && std::equal(chunk.begin(), chunk.begin() + want, pattern.begin());
        done += want;
    }
    unsigned char last = 0;
    DWORD got = 0;
    same = same && ReadFile(h, &last, 1, &got, nullptr) && got == 1;
    CloseHandle(h);
    if (!same)
        return {};
    if (pattern.empty())
        pattern.push_back(last);  // a one-byte file is its last byte
    return last == pattern[0] ? pattern : Bytes{};
}

TEST(CFileUtility, SecureDeleteLeavesOnlyTheRandomPatternInTheData)
{
    std::wstring dir = TestFolder();
    // The last size is above the "large" threshold: one random pass.
    const unsigned long long sizes[] = {65537, 0, 1, 70000, 100000001};
    Bytes pattern;
    for (unsigned long long size : sizes) {
        SCOPED_TRACE(testing::Message() << size << " bytes");
        std::wstring path = dir + L"\\victim.bin";
        MakeFile(path, size);
        if (size == 1 && !pattern.empty())  // a byte the wipe is sure to change
            WriteFileBytes(path, {static_cast<unsigned char>(pattern[0] ^ 0xFF)});
        std::wstring link = HardLink(path);
        Bytes before = size && size <= 100000 ? ReadFileBytes(link) : Bytes{};

        EXPECT_EQ(0, CFileUtility::SecureDelete(path.c_str()));
        EXPECT_EQ(0, CFileUtility::GetPathKind(path.c_str()));
        ASSERT_EQ(size, FileSize(link));
        if (size > 0) {
            Bytes seen = WipedPattern(link);
            ASSERT_FALSE(seen.empty()) << "the data is not one pattern throughout";
            if (pattern.empty())
                pattern = seen;  // from the 65,537-byte file: the whole pattern
            EXPECT_TRUE(std::equal(seen.begin(), seen.end(), pattern.begin()));
            if (!before.empty()) {
                EXPECT_NE(before, ReadFileBytes(link));
            }
        }
        DeleteFileW(link.c_str());
    }
    // Random, not one of the constant passes.
    ASSERT_EQ(kPatternSize, pattern.size());
    EXPECT_NE(std::count(pattern.begin(), pattern.end(), pattern[0]), static_cast<long>(pattern.size()));
}

TEST(CFileUtility, WhatCannotBeWipedIsLeftAlone)
{
    std::wstring dir = TestFolder();
    CreateDirectoryW((dir + L"\\folder").c_str(), nullptr);
    EXPECT_EQ(-1, CFileUtility::SecureDelete((dir + L"\\missing.bin").c_str()));
    EXPECT_EQ(-1, CFileUtility::SecureDelete((dir + L"\\folder").c_str()));
    EXPECT_EQ(2, CFileUtility::GetPathKind((dir + L"\\folder").c_str()));
    EXPECT_EQ(64, CFileUtility::WipeFile((dir + L"\\missing.bin").c_str()));

    // A process status file of Linux shows as read-only, and its mode cannot be
    // changed: the wipe stops before opening it.
    const wchar_t* fixed = L"Z:\\proc\\self\\stat";
    DWORD attributes = GetFileAttributesW(fixed);
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
    ASSERT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(65, CFileUtility::WipeFile(fixed));
}

TEST(CFileUtility, AFileNotOverwrittenOrStillThereIsNeverReportedWiped)
{
    struct Case {
        const char* name;
        DWORD share;         // sharing of another open handle
        bool overwritten;    // the wipe could write
        bool goneAfterClose; // the delete went through once the handle closes
    } cases[] = {
        {"held exclusively", 0, false, false},
        {"held without delete sharing", FILE_SHARE_READ | FILE_SHARE_WRITE, true, false},
        {"held without write sharing", FILE_SHARE_READ | FILE_SHARE_DELETE, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring path = TestFolder() + L"\\held.bin";
        Bytes original = RandomBytes(5000, 3);
        WriteFileBytes(path, original);
        std::wstring link = HardLink(path);
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        EXPECT_EQ(64, CFileUtility::WipeFile(path.c_str()));
        EXPECT_EQ(-1, CFileUtility::SecureDelete(path.c_str()));
        CloseHandle(h);
        EXPECT_EQ(c.goneAfterClose ? 0 : 1, CFileUtility::GetPathKind(path.c_str()));
        if (c.overwritten)
            EXPECT_FALSE(WipedPattern(link).empty());
        else
            EXPECT_EQ(original, ReadFileBytes(link));
    }
}

TEST(CFileUtility, WipeFileClearsTheReadOnlyAttribute)
{
    std::wstring path = TestFolder() + L"\\read-only.bin";
    WriteFileBytes(path, RandomBytes(3000, 4));
    std::wstring link = HardLink(path);
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(0, CFileUtility::WipeFile(path.c_str()));
    EXPECT_EQ(0, CFileUtility::GetPathKind(path.c_str()));
    EXPECT_FALSE(WipedPattern(link).empty());
}

TEST(CFileUtility, ThreadsWipingTogetherShareOnePattern)
{
    std::wstring dir = TestFolder();
    constexpr int kThreads = 4, kFiles = 6;
    std::vector<std::wstring> links;
    for (int i = 0; i < kThreads * kFiles; ++i) {
        std::wstring path = dir + L"\\f" + std::to_wstring(i);
        WriteFileBytes(path, RandomBytes(70000, i));
        links.push_back(HardLink(path));
    }
    std::vector<std::thread> threads;
    std::vector<int> results(kThreads * kFiles, 1);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = t * kFiles; i < (t + 1) * kFiles; ++i)
                results[i] = CFileUtility::SecureDelete((dir + L"\\f" + std::to_wstring(i)).c_str());
        });
    for (std::thread& t : threads)
        t.join();
    Bytes first = WipedPattern(links[0]);
    ASSERT_FALSE(first.empty());
    for (size_t i = 0; i < links.size(); ++i) {
        EXPECT_EQ(0, results[i]);
        EXPECT_EQ(first, WipedPattern(links[i])) << "file " << i;
    }
}

} // namespace
