#include "tests/support/DriveImage.h"

#include "tests/support/HostTool.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

std::string ImageScript()
{
    const char* source = getenv("QUORVEL_SOURCE");
    return source ? std::string(source) + "/tests/support/drive-image.sh" : std::string();
}

} // namespace

CDriveImage::CDriveImage(uint64_t bytes, Kind kind)
{
    const char* prefix = getenv("WINEPREFIX");
    const std::string script = ImageScript();
    if (!prefix || script.empty() || !HostToolsAvailable()) {
        m_why = "no drive image: run through ctest (WINEPREFIX, QUORVEL_SOURCE and the host-tool runner)";
        return;
    }
    m_prefix = prefix;
    std::vector<std::string> add = {"/bin/sh", script, "add", std::to_string(bytes), m_prefix};
    if (kind == Kind::Failing)
        add.push_back("failing");
    HostToolResult added = RunHostTool(add);
    std::istringstream out(added.out);
    std::string letter;
    out >> letter >> m_folder;
    if (added.exitCode != 0 || letter.size() != 1 || m_folder.empty()) {
        m_why = "this machine cannot mount an ext2 drive image: " + added.err;
        return;
    }
    m_letter = static_cast<wchar_t>(towupper(static_cast<wint_t>(letter[0])));
}

CDriveImage::~CDriveImage()
{
    if (!m_letter)
        return;
    std::string letter(1, static_cast<char>(towlower(static_cast<wint_t>(m_letter))));
    HostToolResult removed = RunHostTool({"/bin/sh", ImageScript(), "remove", letter, m_folder, m_prefix});
    EXPECT_EQ(0, removed.exitCode) << removed.err;
}

std::wstring CDriveImage::Root() const
{
    return std::wstring(1, m_letter) + L":";
}

void CDriveImage::Sync() const
{
    HostToolResult synced = RunHostTool({"/bin/sh", ImageScript(), "sync", m_folder});
    EXPECT_EQ(0, synced.exitCode) << synced.err;
}

int CDriveImage::CountInImage(const std::string& text) const
{
    HostToolResult counted = RunHostTool({"/bin/sh", ImageScript(), "count", m_folder, text});
    EXPECT_EQ(0, counted.exitCode) << counted.err;
    return counted.exitCode == 0 ? atoi(counted.out.c_str()) : -1;
}

std::string MarkedLines(const std::string& marker, int count)
{
    std::string text;
    char line[96];
    for (int i = 1; i <= count; ++i) {
        snprintf(line, sizeof line, "%s %05d: a line of a file that must not outlive its wipe\n", marker.c_str(), i);
        text += line;
    }
    return text;
}
