#include "tests/imaging/ReferenceModel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#ifdef _WIN32
#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"
#endif

namespace {

std::string ScriptPath(const std::string& script)
{
    const char* source = getenv("QUORVEL_SOURCE");
    return std::string(source ? source : ".") + "/tests/imaging/" + script;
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

std::string RunReferenceModel(const std::string& script, const std::vector<std::string>& args,
                              const std::wstring& input)
{
#ifdef _WIN32
    std::vector<std::string> argv = {"/usr/bin/python3", ScriptPath(script)};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(HostPath(input));
    HostToolResult r = RunHostTool(argv);
    EXPECT_EQ(0, r.exitCode) << script << ": " << r.err;
    return r.out;
#else
    std::string command = "/usr/bin/python3 " + Quoted(ScriptPath(script));
    for (const std::string& arg : args)
        command += " " + Quoted(arg);
    // Wide scratch paths hold UTF-32 code points; the path gives them as UTF-8.
    command += " " + Quoted(std::filesystem::path(std::u32string(input.begin(), input.end())).string());
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot start " << command;
        return {};
    }
    std::string out;
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    EXPECT_EQ(0, pclose(pipe)) << command;
    return out;
#endif
}

Bytes FromHex(const std::string& text)
{
    Bytes bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}
