#include "tests/support/MappedDrive.h"

#include "tests/support/HostTool.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <sstream>

CMappedDrive::CMappedDrive(const char* script, uint64_t bytes, const std::vector<std::string>& extra, const char* what)
{
    const char* source = getenv("QUORVEL_SOURCE");
    const char* prefix = getenv("WINEPREFIX");
    if (!source || !prefix || !HostToolsAvailable()) {
        m_why = std::string("cannot make ") + what +
                " here: run through ctest (WINEPREFIX, QUORVEL_SOURCE and the host-tool runner)";
        return;
    }
    m_script = std::string(source) + "/tests/support/" + script;
    m_prefix = prefix;
    std::vector<std::string> add = {"/bin/sh", m_script, "add", std::to_string(bytes), m_prefix};
    add.insert(add.end(), extra.begin(), extra.end());
    HostToolResult added = RunHostTool(add);
    std::istringstream out(added.out);
    std::string letter;
    out >> letter >> m_folder;
    if (added.exitCode != 0 || letter.size() != 1 || m_folder.empty()) {
        m_why = std::string("this machine cannot mount ") + what + ": " + added.err;
        return;
    }
    m_letter = static_cast<wchar_t>(towupper(static_cast<wint_t>(letter[0])));
}

CMappedDrive::~CMappedDrive()
{
    if (!m_letter)
        return;
    std::string letter(1, static_cast<char>(towlower(static_cast<wint_t>(m_letter))));
    HostToolResult removed = RunHostTool({"/bin/sh", m_script, "remove", letter, m_folder, m_prefix});
    EXPECT_EQ(0, removed.exitCode) << removed.err;
}

std::wstring CMappedDrive::Root() const
{
    return std::wstring(1, m_letter) + L":";
}
