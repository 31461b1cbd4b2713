#include "tests/imaging/HostImages.h"

#include "tests/imaging/ReferenceModel.h"
#include "tests/imaging/ScratchFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#ifdef _WIN32
#include "tests/support/TestFiles.h"
#endif

namespace fs = std::filesystem;

HostFiles HostImages(const std::string& program)
{
    const fs::path folder(ScratchFolder());
#ifdef _WIN32
    const std::string path = HostPath(folder.wstring());
#else
    const std::string path = folder.string();
#endif
    const PythonRun run = RunPythonOnHost({"-c", program, path});
    EXPECT_EQ(0, run.exitCode) << run.err;
    HostFiles files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = Bytes(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

std::string ScriptProgram(const char* script)
{
    const char* root = std::getenv("QUORVEL_SOURCE");
    return std::string("import runpy, sys\nrunpy.run_path('") + (root ? root : ".") + "/tests/imaging/" + script +
           "', run_name='__main__')\n";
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
