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

std::string ScriptPath(const std::string& script)
{
    const char* source = getenv("QUORVEL_SOURCE");
    if (!source)
        ADD_FAILURE() << "QUORVEL_SOURCE does not name the source folder";
    return std::string(source ? source : ".") + "/tests/imaging/" + script;
}

fs::path PathOf(const std::wstring& scratch)
{
#ifdef _WIN32
    return fs::path(scratch);
#else
    // Wide scratch paths hold UTF-32 code points; the path gives them as UTF-8.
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

PythonRun RunPythonOnHost(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"/usr/bin/python3"};
    argv.insert(argv.end(), args.begin(), args.end());
    PythonRun run;
#ifdef _WIN32
    HostToolResult tool = RunHostTool(argv);
    run.exitCode = tool.exitCode;
    run.out = tool.out;
    run.err = tool.err;
#else
    std::string command;
    for (const std::string& arg : argv)
        command += Quoted(arg) + " ";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            run.out.append(buffer, n);
        const int status = pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
        run.err = "cannot start " + command;
    }
#endif
    return run;
}

namespace {

// Runs Debian's python3 with the script and its arguments (Linux paths).
PythonRun RunPython(const std::string& script, std::vector<std::string> args)
{
    args.insert(args.begin(), ScriptPath(script));
    return RunPythonOnHost(args);
}

} // namespace

std::string RunReferenceModel(const std::string& script, const std::vector<std::string>& args,
                              const std::wstring& input)
{
    std::vector<std::string> all = args;
    all.push_back(LinuxPath(PathOf(input)));
    const PythonRun run = RunPython(script, all);
    EXPECT_EQ(0, run.exitCode) << script << ": " << run.err;
    return run.out;
}

ReferenceRun RunReferenceModel(const std::string& script,
                               const std::vector<std::pair<std::string, std::vector<unsigned char>>>& inputs,
                               const std::string& resultName)
{
    // The scratch folder is made afresh by its first file.
    const fs::path folder = PathOf(ScratchFile(L"reference-model", {})).parent_path();
    std::vector<std::string> args;
    for (const auto& [name, bytes] : inputs) {
        const fs::path file = folder / name;
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(out.good()) << file;
        args.push_back(LinuxPath(file));
    }
    const fs::path result = folder / resultName;
    args.push_back(LinuxPath(result));
    const PythonRun python = RunPython(script, args);
    ReferenceRun run;
    run.exitCode = python.exitCode;
    run.output = python.out + python.err;
    std::ifstream in(result, std::ios::binary);
    run.result.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}

Bytes FromHex(const std::string& text)
{
    Bytes bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}
