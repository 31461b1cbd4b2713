#include "core/FileKeys.h"

#include "tests/core/CipherTestSupport.h"

#include <sstream>

namespace {

// The name key is the SHA-256 of the UTF-8 password and the file key the MD5 of its
// bytes before the first zero byte, as Python's hashlib computes them. "pw0" has a
// zero byte at digest index 3 and "pw142" at index 0 (an empty name key, but a key).
TEST(FileKeys, DerivedFromThePassword)
{
    const std::wstring passwords[] = {L"correct horse", L"p\x00e4ssw\x00f6rd \x6587", L"pw0", L"pw142"};
    std::vector<std::string> args;
    for (const std::wstring& p : passwords)
        args.push_back(Utf8(p));
    HostToolResult expected = RunHostPython(
        "import hashlib, sys\n"
        "for p in sys.argv[1:]:\n"
        "    d = hashlib.sha256(p.encode()).digest()\n"
        "    print(d.hex(), hashlib.md5(d.split(b'\\0', 1)[0]).hexdigest())\n",
        args);
    ASSERT_EQ(0, expected.exitCode) << expected.err;
    std::istringstream lines(expected.out);
    for (const std::wstring& password : passwords) {
        SCOPED_TRACE(Utf8(password));
        std::string nameKey, fileKey;
        lines >> nameKey >> fileKey;
        UsePassword(password.c_str());
        EXPECT_EQ(nameKey, Hex(g_nameKey, 32));
        EXPECT_EQ(std::string(2 * (sizeof g_nameKey - 32), '0'), Hex(g_nameKey + 32, sizeof g_nameKey - 32));
        EXPECT_EQ(fileKey, Hex(reinterpret_cast<const BYTE*>(g_fileKey), 16));
        EXPECT_EQ(0u, g_fileKey[4]);
        EXPECT_TRUE(IsFileKeySet());
    }

    UsePassword(L"");
    EXPECT_EQ(std::string(2 * sizeof g_nameKey, '0'), Hex(g_nameKey, sizeof g_nameKey));
    EXPECT_FALSE(IsFileKeySet());
    UsePassword(L"correct horse");
    ClearFileKey();
    EXPECT_FALSE(IsFileKeySet());
}

} // namespace
