#include "tests/imaging/HostImages.h"

#include "tests/imaging/ScratchFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#ifdef _WIN32
#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"
#else
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace {

// Runs the program with the folder as its one argument; the exit code and error text.
int RunPython(const std::string& program, const fs::path& folder, std::string& errors)
{
#ifdef _WIN32
    const HostToolResult result = RunHostPython(program, {HostPath(folder.wstring())});
    errors = result.err;
    return result.exitCode;
#else
    const std::string path = folder.string();
    const char* argv[] = {"/usr/bin/python3", "-c", program.c_str(), path.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        errors = "cannot start /usr/bin/python3";
        return -1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

} // namespace

HostFiles HostImages(const std::string& program)
{
    const fs::path folder(ScratchFolder());
    std::string errors;
    const int code = RunPython(program, folder, errors);
    EXPECT_EQ(0, code) << errors;
    HostFiles files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = Bytes(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

const Bytes& HostFixtures::operator()(const std::string& name)
{
    static const Bytes none;
    if (!m_files)
        m_files = HostImages(m_program);
    const auto found = m_files->find(name);
    EXPECT_NE(m_files->end(), found) << name;
    return found == m_files->end() ? none : found->second;
}
