#include "tests/imaging/ReferenceModel.h"

#include "tests/imaging/ScratchFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#ifdef _WIN32
#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"
#else
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace {

fs::path PathOf(const std::wstring& scratch)
{
#ifdef _WIN32
    return fs::path(scratch);
#else
    return fs::path(std::u32string(scratch.begin(), scratch.end()));
#endif
}

// The path as the Linux side names it.
std::string LinuxPath(const fs::path& path)
{
#ifdef _WIN32
    return HostPath(path.wstring());
#else
    return path.string();
#endif
}

#ifndef _WIN32
std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
#endif

} // namespace

ReferenceRun RunReferenceModel(const std::string& script,
                               const std::vector<std::pair<std::string, std::vector<unsigned char>>>& inputs,
                               const std::string& resultName)
{
    ReferenceRun run;
    const char* source = getenv("QUORVEL_SOURCE");
    if (!source) {
        ADD_FAILURE() << "QUORVEL_SOURCE does not name the source folder";
        return run;
    }
    // The scratch folder is made afresh by its first file.
    const fs::path folder = PathOf(ScratchFile(L"reference-model", {})).parent_path();
    std::vector<std::string> argv = {"/usr/bin/python3", std::string(source) + "/tests/imaging/" + script};
    for (const auto& [name, bytes] : inputs) {
        const fs::path file = folder / name;
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(out.good()) << file;
        argv.push_back(LinuxPath(file));
    }
    const fs::path result = folder / resultName;
    argv.push_back(LinuxPath(result));
#ifdef _WIN32
    HostToolResult tool = RunHostTool(argv);
    run.exitCode = tool.exitCode;
    run.output = tool.out + tool.err;
#else
    std::string command;
    for (const std::string& arg : argv)
        command += Quoted(arg) + " ";
    command += "2>&1";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            run.output.append(buffer, n);
        const int status = pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
#endif
    std::ifstream in(result, std::ios::binary);
    run.result.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}
