#include "tests/support/TestFiles.h"

#include "tests/support/HostTool.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string HostPath(const std::wstring& windowsPath)
{
    // Wine exports its own path mapping; Z: is the Linux root in every prefix.
    using ToUnix = char*(CDECL*)(const wchar_t*);
    static auto toUnix = reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name"));
    if (toUnix) {
        if (char* p = toUnix(windowsPath.c_str())) {
            std::string out(p);
            HeapFree(GetProcessHeap(), 0, p);
            return out;
        }
    }
    std::wstring p = windowsPath;
    if (p.size() >= 2 && (p[0] == L'Z' || p[0] == L'z') && p[1] == L':')
        p = p.substr(2);
    for (wchar_t& c : p)
        if (c == L'\\')
            c = L'/';
    return Utf8(p);
}

std::wstring WindowsPath(const std::string& hostPath)
{
    std::wstring p = L"Z:" + Wide(hostPath);
    for (wchar_t& c : p)
        if (c == L'/')
            c = L'\\';
    return p;
}

std::wstring ProgramBesideTest(const wchar_t* name)
{
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    const std::wstring path = program;
    return path.substr(0, path.rfind(L'\\') + 1) + name;
}

std::wstring TestFolder()
{
    const char* root = getenv("QUORVEL_TEST_TMP");
    std::wstring base;
    if (root) {
        base = WindowsPath(root);
    } else {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        base = std::wstring(temp) + L"quorvel-tests";
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::wstring name = info ? Wide(std::string(info->test_suite_name()) + "." + info->name()) : L"outside-test";
    for (wchar_t& c : name)
        if (c == L'/' || c == L'\\' || c == L':')
            c = L'_';
    fs::path folder = fs::path(base) / name;
    std::error_code ec;
    // Left-overs of an earlier run may hold Unix links, which removal through Wine
    // can follow; the Linux side removes them as links.
    if (HostToolsAvailable())
        RunHostTool({"/bin/rm", "-rf", "--one-file-system", HostPath(folder.wstring())});
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    if (ec)
        ADD_FAILURE() << "cannot create the test folder " << folder.string();
    return folder.wstring();
}

Bytes ReadFileBytes(const std::wstring& path)
{
    std::ifstream in(fs::path(path), std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << Utf8(path);
        return {};
    }
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::wstring& path, const Bytes& data)
{
    std::ofstream out(fs::path(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out)
        ADD_FAILURE() << "cannot write " << Utf8(path);
}

std::vector<std::wstring> FilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return files;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files.push_back(folder + L"\\" + found.cFileName);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return files;
}

Bytes RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 gen(seed);
    Bytes out(count);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint32_t v = gen();
        memcpy(&out[i], &v, 4);
    }
    for (; i < count; ++i)
        out[i] = static_cast<unsigned char>(gen());
    return out;
}

std::string Hex(const unsigned char* data, size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}
