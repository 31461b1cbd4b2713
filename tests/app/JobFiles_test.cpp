// The jobs' file steps that the job tests cannot reach on one volume: network paths in
// their long form, and a temporary file moved to another volume, which is copied and
// then wiped, and which leaves that volume as it was when it is full.
#include "app/jobs/JobFiles.h"
#include "tests/support/HostTool.h"
#include "tests/support/SmallDrive.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

TEST(JobFiles, NetworkPathsTakeTheirLongForm)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"\\\\server\\share\\a{1}.dat", L"\\\\?\\UNC\\server\\share\\a{1}.dat"},
        {L"\\\\?\\C:\\data\\a.txt", L"\\\\?\\C:\\data\\a.txt"},
        {L"C:\\data\\a.txt", L"C:\\data\\a.txt"},
        {L"\\data\\a.txt", L"\\data\\a.txt"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(CString(expected), LongUncPath(path)) << Utf8(path);
}

// /dev/shm is a memory file system, another volume than the build folder: the move
// becomes a copy, and the plaintext left behind is overwritten before it goes.
TEST(JobFiles, ATemporaryFileMovedToAnotherVolumeIsWipedBehind)
{
    // Wine's process numbers are small and come again in other prefixes: the tick count
    // keeps a folder left by an interrupted run, or another prefix's run, apart.
    const std::string shm =
        "/dev/shm/quorvel-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
    const std::wstring folder = TestFolder();
    HostToolResult devices = RunHostTool({"/usr/bin/stat", "-c", "%d", "/dev/shm", HostPath(folder)});
    std::istringstream lines(devices.out);
    std::string shmDevice, folderDevice;
    lines >> shmDevice >> folderDevice;
    if (devices.exitCode != 0 || shmDevice == folderDevice)
        GTEST_SKIP() << "no second volume: " << devices.out;
    ASSERT_EQ(0, RunHostTool({"/bin/mkdir", "-p", shm}).exitCode);
    const std::wstring temp = WindowsPath(shm + "/ENC1.tmp"), target = folder + L"\\a.txt";
    WriteFileBytes(temp, Bytes{'s', 'e', 'c', 'r', 'e', 't'});
    ASSERT_EQ(0, RunHostTool({"/bin/ln", shm + "/ENC1.tmp", shm + "/seen"}).exitCode);
    WriteFileBytes(target, Bytes{'o', 'l', 'd'});

    EXPECT_EQ(TempMove::NotMoved, MoveTempFile(temp.c_str(), target.c_str(), false)) << "never over an existing file";
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(temp.c_str()));
    DeleteFileW(target.c_str());
    EXPECT_EQ(TempMove::Moved, MoveTempFile(temp.c_str(), target.c_str(), false));
    EXPECT_EQ((Bytes{'s', 'e', 'c', 'r', 'e', 't'}), ReadFileBytes(target));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(temp.c_str()));
    Bytes behind = ReadFileBytes(WindowsPath(shm + "/seen"));
    EXPECT_EQ(6u, behind.size());
    EXPECT_NE((Bytes{'s', 'e', 'c', 'r', 'e', 't'}), behind);
    RunHostTool({"/bin/rm", "-rf", shm});
}

// A move to a drive that fills up: the decrypted plaintext (never replacing) and the
// ciphertext that replaces an older encrypted copy both fail without a partial file on
// the drive, the older copy keeps its bytes, and the temporary file stays for the job.
TEST(JobFiles, AMoveToAFullDriveLeavesItAsItWas)
{
    CSmallDrive drive(512 * 1024);
    if (!drive.Ready())
        GTEST_SKIP() << drive.Why();
    const std::wstring folder = TestFolder(), temp = folder + L"\\ENC1.tmp";
    const Bytes content = RandomBytes(1200000, 5), older = RandomBytes(100000, 6);
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "ciphertext over an older copy" : "plaintext");
        const std::wstring target = drive.Root() + (replace ? L"\\xx{0123456789-ABCD}.dat" : L"\\a.txt");
        WriteFileBytes(temp, content);
        if (replace)
            WriteFileBytes(target, older);
        EXPECT_NE(TempMove::Moved, MoveTempFile(temp.c_str(), target.c_str(), replace));
        EXPECT_EQ(content, ReadFileBytes(temp));
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((drive.Root() + L"\\*").c_str(), &found);
        std::vector<std::wstring> names;
        if (find != INVALID_HANDLE_VALUE) {
            do
                names.push_back(found.cFileName);
            while (FindNextFileW(find, &found));
            FindClose(find);
        }
        std::erase_if(names, [](const std::wstring& n) { return n == L"." || n == L".."; });
        if (replace) {
            EXPECT_EQ(std::vector<std::wstring>{target.substr(3)}, names);
            EXPECT_EQ(older, ReadFileBytes(target));
            DeleteFileW(target.c_str());
        } else {
            EXPECT_TRUE(names.empty()) << Utf8(names.empty() ? L"" : names[0]);
        }
    }
}

} // namespace
