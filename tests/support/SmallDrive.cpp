#include "tests/support/SmallDrive.h"

#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <sstream>

namespace {

std::string DriveScript()
{
    const char* source = getenv("QUORVEL_SOURCE");
    return source ? std::string(source) + "/tests/support/small-drive.sh" : std::string();
}

} // namespace

CSmallDrive::CSmallDrive(uint64_t bytes)
{
    const char* prefix = getenv("WINEPREFIX");
    const std::string script = DriveScript();
    if (!prefix || script.empty() || !HostToolsAvailable()) {
        m_why = "no small drive: run through ctest (WINEPREFIX, QUORVEL_SOURCE and the host-tool runner)";
        return;
    }
    m_prefix = prefix;
    HostToolResult added = RunHostTool({"/bin/sh", script, "add", std::to_string(bytes), m_prefix});
    std::istringstream out(added.out);
    std::string letter;
    out >> letter >> m_folder;
    if (added.exitCode != 0 || letter.size() != 1 || m_folder.empty()) {
        m_why = "this machine cannot mount a small drive: " + added.err;
        return;
    }
    m_letter = static_cast<wchar_t>(towupper(static_cast<wint_t>(letter[0])));
}

CSmallDrive::~CSmallDrive()
{
    if (!m_letter)
        return;
    std::string letter(1, static_cast<char>(towlower(static_cast<wint_t>(m_letter))));
    HostToolResult removed = RunHostTool({"/bin/sh", DriveScript(), "remove", letter, m_folder, m_prefix});
    EXPECT_EQ(0, removed.exitCode) << removed.err;
}

std::wstring CSmallDrive::Root() const
{
    return std::wstring(1, m_letter) + L":";
}

uint64_t CSmallDrive::FreeBytes() const
{
    ULARGE_INTEGER free{};
    EXPECT_TRUE(GetDiskFreeSpaceExW((Root() + L"\\").c_str(), &free, nullptr, nullptr));
    return free.QuadPart;
}

void CSmallDrive::FillLeaving(uint64_t bytes) const
{
    const uint64_t free = FreeBytes();
    if (free <= bytes)
        return;
    WriteFileBytes(Root() + L"\\filler.bin", Bytes(static_cast<size_t>(free - bytes), 0xAA));
}
