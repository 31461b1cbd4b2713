#include "tests/imaging/ScratchFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#ifdef _WIN32
#include "tests/support/TestFiles.h"
#endif

namespace fs = std::filesystem;

namespace {

fs::path TestFolderPath()
{
#ifdef _WIN32
    return fs::path(TestFolder());
#else
    const char* root = getenv("QUORVEL_TEST_TMP");
    fs::path base = root ? fs::path(root) : fs::temp_directory_path() / "quorvel-native-tests";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "outside-test";
    for (char& c : name)
        if (c == '/')
            c = '_';
    fs::path folder = base / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
#endif
}

} // namespace

std::wstring ScratchFolder()
{
#ifdef _WIN32
    return TestFolderPath().wstring();
#else
    const std::u32string wide = TestFolderPath().u32string();
    return std::wstring(wide.begin(), wide.end());
#endif
}

std::wstring ScratchFile(const std::wstring& name, const std::vector<unsigned char>& bytes)
{
#ifdef _WIN32
    fs::path file = TestFolderPath() / fs::path(name);
#else
    // Wide text converts to file names as UTF-32 to UTF-8, whatever the C locale says.
    fs::path file = TestFolderPath() / fs::path(std::u32string(name.begin(), name.end()));
#endif
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << file;
#ifdef _WIN32
    return file.wstring();
#else
    const std::u32string wide = file.u32string();
    return std::wstring(wide.begin(), wide.end());
#endif
}
