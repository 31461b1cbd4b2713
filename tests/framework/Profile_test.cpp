// Profile settings over HKEY_CURRENT_USER\Software\<key>\<profile>\<section>.
#include "framework/WinApp.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class Profile : public testing::Test {
protected:
    void SetUp() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\QuorvelTests");
        app.SetRegistryKey(L"QuorvelTests");
        free(const_cast<LPWSTR>(app.m_pszProfileName));
        app.m_pszProfileName = _wcsdup(L"Profile");
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\QuorvelTests"); }

    static DWORD RawType(LPCWSTR section, LPCWSTR entry)
    {
        CString key(L"Software\\QuorvelTests\\Profile\\");
        key += section;
        DWORD type = 0;
        RegGetValueW(HKEY_CURRENT_USER, key, entry, RRF_RT_ANY, &type, nullptr, nullptr);
        return type;
    }

    CWinApp app{L"ProfileTest"};
};

TEST_F(Profile, ValuesRoundTripWithTheirRegistryTypes)
{
    EXPECT_TRUE(app.WriteProfileInt(L"Settings", L"Count", -3));
    EXPECT_TRUE(app.WriteProfileString(L"Settings", L"Path", L"C:\\data"));
    BYTE bytes[] = {1, 2, 0, 255};
    EXPECT_TRUE(app.WriteProfileBinary(L"Workspace\\Frame", L"Rect", bytes, sizeof bytes));

    EXPECT_EQ(static_cast<UINT>(-3), app.GetProfileInt(L"Settings", L"Count", 9));
    EXPECT_EQ(CString(L"C:\\data"), app.GetProfileString(L"Settings", L"Path"));
    LPBYTE data = nullptr;
    UINT size = 0;
    ASSERT_TRUE(app.GetProfileBinary(L"Workspace\\Frame", L"Rect", &data, &size));
    ASSERT_EQ(sizeof bytes, size);
    EXPECT_EQ(0, memcmp(bytes, data, size));
    delete[] data;
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), RawType(L"Settings", L"Count"));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), RawType(L"Settings", L"Path"));
}

TEST_F(Profile, MissingOrMistypedValuesGiveTheDefault)
{
    EXPECT_EQ(13u, app.GetProfileInt(L"Nowhere", L"Appversion", 13));
    EXPECT_EQ(CString(L"x"), app.GetProfileString(L"Nowhere", L"LastPath", L"x"));
    EXPECT_EQ(CString(), app.GetProfileString(L"Nowhere", L"LastPath"));
    app.WriteProfileString(L"Settings", L"Appversion", L"13");
    EXPECT_EQ(0u, app.GetProfileInt(L"Settings", L"Appversion", 0)) << "a text is no number";
    app.WriteProfileInt(L"Settings", L"LastPath", 1);
    EXPECT_EQ(CString(L"d"), app.GetProfileString(L"Settings", L"LastPath", L"d"));
}

TEST_F(Profile, NullEntryDeletesTheSectionAndNullValueTheEntry)
{
    app.WriteProfileInt(L"Workspace\\Panes", L"Width", 260);
    app.WriteProfileInt(L"Settings", L"Keep", 1);
    app.WriteProfileInt(L"Settings", L"Drop", 1);
    EXPECT_TRUE(app.WriteProfileString(L"Settings", L"Drop", nullptr));
    EXPECT_TRUE(app.WriteProfileString(L"Workspace", nullptr, nullptr));
    EXPECT_EQ(7u, app.GetProfileInt(L"Workspace\\Panes", L"Width", 7));
    EXPECT_EQ(7u, app.GetProfileInt(L"Settings", L"Drop", 7));
    EXPECT_EQ(1u, app.GetProfileInt(L"Settings", L"Keep", 7));
    EXPECT_TRUE(app.WriteProfileString(L"Never", nullptr, nullptr)) << "deleting what is not there succeeds";
}

TEST(ProfileWithoutKey, ReadsDefaultsAndWritesNothing)
{
    CWinApp app(L"NoKey");
    EXPECT_EQ(5u, app.GetProfileInt(L"Settings", L"Value", 5));
    EXPECT_FALSE(app.WriteProfileInt(L"Settings", L"Value", 1));
}

} // namespace
