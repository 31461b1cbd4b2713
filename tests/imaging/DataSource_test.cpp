#include "imaging/ImgApi.h"
#include "imaging/io/FileSource.h"
#include "imaging/io/MemorySource.h"

#include "tests/imaging/ScratchFiles.h"
#include "tests/imaging/TestBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace VevArevoz;

namespace {

const Bytes kTen = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

DWORD Position(CISIO& source)
{
    DWORD position = 0xDEADBEEF;
    EXPECT_TRUE(source.GetPos(position));
    return position;
}

TEST(DataSource, MemorySeeksInsideTheBlock)
{
    CISIO_Memory source;
    ASSERT_TRUE(source.OpenRead(kTen.data(), 10));
    const struct {
        LONG offset;
        int origin;
        bool ok;
        DWORD position; // afterwards
    } steps[] = {
        {10, 0, false, 0}, {9, 0, true, 9},  {0, 2, true, 10},  {-11, 2, false, 10}, {1, 2, false, 10},
        {-10, 2, true, 0}, {4, 1, true, 4},  {-5, 1, false, 4}, {6, 1, false, 4},    {5, 1, true, 9},
        {-9, 1, true, 0},  {0, 3, false, 0}, {-1, 0, false, 0},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(s.ok, source.Seek(s.offset, s.origin)) << s.offset << " from " << s.origin;
        EXPECT_EQ(s.position, Position(source)) << s.offset << " from " << s.origin;
    }
}

TEST(DataSource, MemoryReadsAndEnd)
{
    CISIO_Memory source;
    ASSERT_TRUE(source.OpenRead(kTen.data(), 10));
    EXPECT_TRUE(source.IsValid());
    EXPECT_STREQ("[Memory]", source.Name());
    DWORD size = 0;
    EXPECT_TRUE(source.GetSize(size));
    EXPECT_EQ(10u, size);

    BYTE buffer[16] = {};
    EXPECT_EQ(4u, source.Read(buffer, 4));
    EXPECT_EQ(13, buffer[3]);
    EXPECT_TRUE(source.ReadExact(buffer, 4));
    EXPECT_EQ(17, buffer[3]);
    EXPECT_FALSE(source.AtEnd()); // position 8
    EXPECT_EQ(1u, source.Read(buffer, 1));
    EXPECT_TRUE(source.AtEnd()); // 9: the last byte
    EXPECT_FALSE(source.ReadExact(buffer, 2));
    EXPECT_EQ(19, buffer[0]);
    EXPECT_TRUE(source.AtEnd()); // 10
    EXPECT_EQ(0u, source.Read(buffer, 16));

    EXPECT_TRUE(source.Seek(0, 2));
    EXPECT_EQ(0u, source.Read(buffer, 1));
    EXPECT_TRUE(source.Rewind());
    EXPECT_EQ(0u, Position(source));

    // The caller's block is never written through a source opened for reading.
    const Bytes before = kTen;
    EXPECT_FALSE(source.WriteBytes(buffer, 1));
    EXPECT_EQ(before, kTen);

    CISIO_Memory copy;
    source.Seek(3, 0);
    copy.CopyFrom(source);
    EXPECT_EQ(3u, Position(copy));
    EXPECT_EQ(1u, copy.Read(buffer, 1));
    EXPECT_EQ(13, buffer[0]);

    EXPECT_TRUE(source.Close());
    EXPECT_FALSE(source.IsValid());
    EXPECT_FALSE(CISIO_Memory().OpenRead(kTen.data(), 0));
    EXPECT_FALSE(CISIO_Memory().OpenRead(nullptr, 4));
}

TEST(DataSource, MemoryWrites)
{
    Bytes block(8, 0);
    CISIO_Memory sink;
    ASSERT_TRUE(sink.OpenForWrite(block.data(), 8, 7));
    EXPECT_EQ(7, sink.extraFlag);
    DWORD size = 99;
    EXPECT_TRUE(sink.GetSize(size));
    EXPECT_EQ(0u, size);
    const WORD words[2] = {0x0201, 0x0403};
    EXPECT_TRUE(sink.Write(words, 2, 2));
    EXPECT_FALSE(sink.Write(words, 2, 3)); // past the capacity
    EXPECT_TRUE(sink.Seek(6, 0));          // raises the written size
    EXPECT_TRUE(sink.GetSize(size));
    EXPECT_EQ(6u, size);
    EXPECT_TRUE(sink.WriteBytes("xy", 2));
    EXPECT_FALSE(sink.WriteBytes("z", 1));
    EXPECT_EQ((Bytes{1, 2, 3, 4, 0, 0, 'x', 'y'}), block);
    EXPECT_TRUE(sink.Seek(-8, 2));
    BYTE buffer[8];
    EXPECT_EQ(8u, sink.Read(buffer, 9));
    EXPECT_FALSE(CISIO_Memory().OpenForWrite(nullptr, 8, 0));
}

TEST(DataSource, FileFromAWideUnicodePath)
{
    const std::wstring path = ScratchFile(L"Bild \u00C4\u00F6\u00DF \u65E5\u672C.bin", Bytes{1, 2, 3, 4, 5});
    CISIO* source = img_OpenFileSourceW(path.c_str());
    ASSERT_NE(nullptr, source);
    EXPECT_EQ(0, img_LastError());
    EXPECT_TRUE(source->IsValid());
    EXPECT_EQ(1, source->kind);
    const std::string name = source->Name();
    EXPECT_EQ(".bin", name.substr(name.size() - 4));

    DWORD size = 0;
    EXPECT_TRUE(source->GetSize(size));
    EXPECT_EQ(5u, size);
    BYTE buffer[8] = {};
    EXPECT_EQ(1u, source->Read(buffer, 1));
    EXPECT_EQ(1, buffer[0]);
    EXPECT_TRUE(source->Seek(2, 1));
    EXPECT_EQ(3u, Position(*source));
    EXPECT_TRUE(source->Seek(-1, 2));
    EXPECT_FALSE(source->AtEnd());
    EXPECT_EQ(1u, source->Read(buffer, 2)); // one byte left
    EXPECT_EQ(5, buffer[0]);
    EXPECT_TRUE(source->AtEnd());
    EXPECT_TRUE(img_Seek(source, 1, 0));
    EXPECT_FALSE(source->AtEnd());
    EXPECT_TRUE(source->ReadExact(buffer, 2));
    EXPECT_EQ(3, buffer[1]);
    EXPECT_TRUE(source->Rewind());
    EXPECT_EQ(5u, source->Read(buffer, 8));
    EXPECT_FALSE(source->WriteBytes(buffer, 1)); // never opened for writing
    EXPECT_FALSE(source->Seek(0, 7));
    EXPECT_TRUE(source->Seek(3, 0));
    EXPECT_EQ(3u, img_CloseSource(source));
}

#ifdef _WIN32
TEST(DataSource, AFileBeingReadCanBeRenamedAndDeleted)
{
    // A picture being read must not make the program's own rename or delete of it fail.
    const std::wstring path = ScratchFile(L"shown.bin", Bytes{1, 2, 3, 4, 5});
    const std::wstring moved = path + L".moved";
    CISIO_File file;
    ASSERT_TRUE(file.OpenW(path.c_str()));
    BYTE byte = 0;
    ASSERT_EQ(1u, file.Read(&byte, 1));
    EXPECT_TRUE(MoveFileW(path.c_str(), moved.c_str())) << GetLastError();
    EXPECT_TRUE(DeleteFileW(moved.c_str())) << GetLastError();
    EXPECT_EQ(1u, file.Read(&byte, 1));
    EXPECT_EQ(2, byte) << "the open file still reads";
}
#endif

TEST(DataSource, FileCloseAndCopy)
{
    const std::wstring path = ScratchFile(L"closed.bin", Bytes{9, 8, 7});
    CISIO_File file;
    ASSERT_TRUE(file.OpenW(path.c_str()));
    CISIO_File copy;
    copy.CopyFrom(file);
    BYTE byte = 0;
    EXPECT_EQ(1u, copy.Read(&byte, 1));
    EXPECT_EQ(1u, Position(file)); // one stream
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsValid());
    EXPECT_FALSE(file.Close());
    DWORD value = 7;
    EXPECT_FALSE(file.GetSize(value));
    EXPECT_EQ(0u, value);
    EXPECT_EQ(0u, file.Read(&byte, 1));
    EXPECT_FALSE(CISIO_File().OpenW(L""));
    EXPECT_FALSE(CISIO_File().Open(nullptr));
}

// ReadAt gives the bytes at a position whatever the source's position, fewer at the end
// and none past it, from several threads at once, over a file and over memory; the file
// reads on from where a Seek puts it afterwards, its buffer having been filled before.
TEST(DataSource, ReadAtFromManyThreads)
{
    Bytes content(300000);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<BYTE>(i * 7 + (i >> 9));
    const std::wstring path = ScratchFile(L"spans.bin", content);
    CISIO_File file;
    ASSERT_TRUE(file.OpenW(path.c_str()));
    CISIO_Memory memory;
    ASSERT_TRUE(memory.OpenRead(content.data(), static_cast<DWORD>(content.size())));
    for (CISIO* source : {static_cast<CISIO*>(&file), static_cast<CISIO*>(&memory)}) {
        SCOPED_TRACE(source->Name());
        BYTE first[3] = {};
        ASSERT_EQ(3u, source->Read(first, 3));
        std::vector<std::thread> threads;
        std::vector<int> wrong(4, 0);
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                Bytes buffer(70000);
                for (DWORD at = t * 1000; at < content.size(); at += 9973) {
                    const DWORD count = 1 + (at * 31) % 69999;
                    const DWORD expected = std::min<DWORD>(count, static_cast<DWORD>(content.size()) - at);
                    if (source->ReadAt(at, buffer.data(), count) != expected ||
                        !std::equal(buffer.begin(), buffer.begin() + expected, content.begin() + at))
                        ++wrong[t];
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(std::vector<int>(4, 0), wrong);
        BYTE buffer[8] = {};
        EXPECT_EQ(0u, source->ReadAt(content.size(), buffer, 8));
        EXPECT_EQ(0u, source->ReadAt(uint64_t{1} << 33, buffer, 8));
        EXPECT_EQ(2u, source->ReadAt(content.size() - 2, buffer, 8));
        EXPECT_EQ(content[content.size() - 1], buffer[1]);
        ASSERT_TRUE(source->Seek(5, kISSeekStart));
        EXPECT_EQ(8u, source->Read(buffer, 8));
        EXPECT_TRUE(std::equal(buffer, buffer + 8, content.begin() + 5));
    }
    EXPECT_EQ(0u, CISIO_File().ReadAt(0, &content[0], 1));
}

TEST(DataSource, SourceFunctionsRecordTheirErrors)
{
    const std::wstring missing = ScratchFile(L"present", {}) + L"-missing";
    const struct {
        const char* what;
        std::function<CISIO*()> open;
        int error;
    } opens[] = {
        {"missing file", [&] { return img_OpenFileSourceW(missing.c_str()); }, 2},
        {"no path", [] { return img_OpenFileSourceW(nullptr); }, 2},
        {"empty block", [] { return img_OpenMemorySource(kTen.data(), 0); }, 5},
        {"no block", [] { return img_OpenMemorySource(nullptr, 10); }, 5},
    };
    for (const auto& c : opens) {
        EXPECT_EQ(nullptr, c.open()) << c.what;
        EXPECT_EQ(c.error, img_LastError()) << c.what;
    }

    CISIO* memory = img_OpenMemorySource(kTen.data(), 10);
    ASSERT_NE(nullptr, memory);
    EXPECT_EQ(0, img_LastError());
    EXPECT_EQ(2, memory->kind);
    BYTE buffer[6];
    EXPECT_EQ(6u, memory->Read(buffer, 6));
    EXPECT_EQ(6u, img_CloseSource(memory));
    EXPECT_EQ(0, img_LastError());

    EXPECT_FALSE(img_Seek(nullptr, 0, 0));
    EXPECT_EQ(5, img_LastError());
    EXPECT_EQ(0u, img_CloseSource(nullptr));
    EXPECT_EQ(5, img_LastError());
}

} // namespace
