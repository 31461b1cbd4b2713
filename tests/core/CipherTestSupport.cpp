#include "tests/core/CipherTestSupport.h"

#include "core/CpuFeatures.h"
#include "core/FileKeys.h"

#include <windows.h>
#include <winioctl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

void UsePassword(const wchar_t* password)
{
    SetNameKeyFromPassword(password);
    if (*password)
        SetFileKeyFromHash(g_nameKey);
    else
        ClearFileKey();
}

std::string RunFormatTool(const std::vector<std::string>& args)
{
    static const std::string program = [] {
        const char* source = getenv("QUORVEL_SOURCE");
        std::ifstream in(std::filesystem::path(WindowsPath(std::string(source ? source : ".") + "/tests/core/encrypted_file.py")));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    EXPECT_FALSE(program.empty()) << "encrypted_file.py not found";
    HostToolResult r = RunHostPython(program, args);
    EXPECT_EQ(0, r.exitCode) << r.err;
    return r.out;
}

void CipherTest::SetUp()
{
    SetCoreCpuFeatureMask(~0u);
    g_cipherStop = 0;
    UsePassword(L"correct horse");
}

void CipherTest::TearDown()
{
    UsePassword(L"");
    g_cipherStop = 0;
}

std::string JsonField(const std::string& json, const std::string& key)
{
    std::string tag = "\"" + key + "\": ";
    size_t at = json.find(tag);
    if (at == std::string::npos)
        return {};
    at += tag.size();
    if (json[at] == '"')
        return json.substr(at + 1, json.find('"', at + 1) - at - 1);
    if (json[at] == '[')
        return json.substr(at, json.find(']', at) - at + 1);
    return json.substr(at, json.find_first_of(",}", at) - at);
}

void MakeSparseFile(const std::wstring& path, uint64_t size)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD unused;
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);  // NTFS; Linux files are sparse anyway
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    EXPECT_TRUE(SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h));
    CloseHandle(h);
    ASSERT_EQ(static_cast<int64_t>(size), FileSize(path));
}

int64_t FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}
