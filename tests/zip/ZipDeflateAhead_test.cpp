// Deflating ahead: the memory the files ahead of the archive hold is bounded by a file
// count and a byte budget, whatever the number of files, and the file the archive
// asks for next is never held up by the others.
#include "tests/zip/ZipTestSupport.h"
#include "zip/ZipDeflateAhead.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

namespace {

// Waits until `condition` holds; false when it still does not after two minutes (the
// threads are stuck), so that a fault fails the test instead of hanging it.
template <typename F>
bool WaitUntil(F condition)
{
    for (int i = 0; i < 120000; ++i) {
        if (condition())
            return true;
        Sleep(1);
    }
    return false;
}

struct File {
    std::wstring path;
    Bytes data;
};

// Takes every file in order and checks what comes out against the file.
void TakeAll(CZipDeflateAhead& ahead, const std::vector<File>& files)
{
    for (const File& file : files) {
        CZipDeflatedFile out;
        ASSERT_TRUE(ahead.Take(file.path.c_str(), out)) << Utf8(file.path);
        EXPECT_EQ(file.data.size(), out.size);
        EXPECT_EQ(crc32(0, file.data.data(), static_cast<uInt>(file.data.size())), out.crc);
        EXPECT_FALSE(out.data.empty());
    }
}

// An archive that takes nothing for a while: many one-line files stop at the file
// count, larger ones at the byte budget (only the file asked for next may go beyond
// it, by itself). Taken then, every file comes out whole. Small limits keep the files
// few; the rule is the same at the defaults.
TEST(ZipDeflateAhead, HoldsNoMoreThanItsLimitsWhateverTheNumberOfFiles)
{
    const CZipAheadLimits limits{64, 1u << 20};
    const std::wstring folder = TestFolder();
    std::vector<File> lines;
    for (size_t i = 0; i < 5 * limits.files; ++i) {
        const std::string line = "line " + std::to_string(i) + " of many\r\n";
        lines.push_back({folder + L"\\" + std::to_wstring(i) + L".txt", Bytes(line.begin(), line.end())});
        WriteFileBytes(lines.back().path, lines.back().data);
    }
    {
        std::vector<CString> paths;
        for (const File& file : lines)
            paths.push_back(file.path.c_str());
        CZipDeflateAhead ahead(paths, 6, 65536, limits);
        ASSERT_TRUE(WaitUntil([&] { return ahead.Held().files >= limits.files; }));
        EXPECT_EQ(limits.files, ahead.Held().files);
        TakeAll(ahead, lines);
        EXPECT_EQ(limits.files, ahead.Peak().files);
        EXPECT_GE(limits.bytes, ahead.Peak().bytes);
    }

    // Random bytes do not deflate: each file counts for a little more than its size.
    const size_t size = 100000;
    const size_t oneFile = size + size / 1000 + 4096;   // more than any one file counts for
    std::vector<File> large;
    for (size_t i = 0; i < 3 * limits.bytes / size; ++i) {
        large.push_back({folder + L"\\large" + std::to_wstring(i) + L".bin", RandomBytes(size, static_cast<uint32_t>(i))});
        WriteFileBytes(large.back().path, large.back().data);
    }
    std::vector<CString> paths;
    for (const File& file : large)
        paths.push_back(file.path.c_str());
    CZipDeflateAhead ahead(paths, 6, 65536, limits);
    ASSERT_TRUE(WaitUntil([&] { return ahead.Held().bytes + oneFile > limits.bytes; }));
    EXPECT_GE(limits.bytes, ahead.Held().bytes);
    TakeAll(ahead, large);
    EXPECT_GE(limits.bytes + oneFile, ahead.Peak().bytes);
    EXPECT_EQ(0u, ahead.Held().bytes);
    EXPECT_EQ(0u, ahead.Held().files);
}

} // namespace
