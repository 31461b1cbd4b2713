// The profile functions of CWinApp over HKEY_CURRENT_USER.
#include "framework/WinApp.h"

#include <cstdlib>
#include <memory>

void CWinApp::SetRegistryKey(LPCWSTR lpszRegistryKey)
{
    free(const_cast<LPWSTR>(m_pszRegistryKey));
    m_pszRegistryKey = _wcsdup(lpszRegistryKey);
    // The profile is named after the application until the program chooses otherwise.
    free(const_cast<LPWSTR>(m_pszProfileName));
    m_pszProfileName = _wcsdup(m_pszAppName ? m_pszAppName : L"");
}

HKEY CWinApp::GetAppRegistryKey()
{
    if (!m_pszRegistryKey || !m_pszProfileName)
        return nullptr;
    CString path;
    path.Format(L"Software\\%s\\%s", m_pszRegistryKey, m_pszProfileName);
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                          nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

HKEY CWinApp::GetSectionKey(LPCWSTR lpszSection, BOOL bCreate)
{
    if (!m_pszRegistryKey || !m_pszProfileName)
        return nullptr;
    CString path;
    path.Format(L"Software\\%s\\%s\\%s", m_pszRegistryKey, m_pszProfileName, lpszSection);
    HKEY key = nullptr;
    LONG status = bCreate ? ::RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                              KEY_READ | KEY_WRITE, nullptr, &key, nullptr)
                          : ::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
    return status == ERROR_SUCCESS ? key : nullptr;
}

UINT CWinApp::GetProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nDefault)
{
    HKEY key = GetSectionKey(lpszSection, FALSE);
    if (!key)
        return static_cast<UINT>(nDefault);
    DWORD value = 0, type = 0, size = sizeof value;
    LONG status = ::RegQueryValueExW(key, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
        return static_cast<UINT>(nDefault);
    return value;
}

BOOL CWinApp::WriteProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nValue)
{
    HKEY key = GetSectionKey(lpszSection);
    if (!key)
        return FALSE;
    DWORD value = static_cast<DWORD>(nValue);
    LONG status = ::RegSetValueExW(key, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszDefault)
{
    CString fallback(lpszDefault);
    HKEY key = GetSectionKey(lpszSection, FALSE);
    if (!key)
        return fallback;
    DWORD type = 0, size = 0;
    LONG status = ::RegQueryValueExW(key, lpszEntry, nullptr, &type, nullptr, &size);
    CString value;
    if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        int chars = static_cast<int>(size / sizeof(wchar_t));
        status = ::RegQueryValueExW(key, lpszEntry, nullptr, &type,
                                    reinterpret_cast<LPBYTE>(value.GetBufferSetLength(chars)), &size);
        // The stored text may or may not end with its terminator.
        value.ReleaseBuffer(static_cast<int>(wcsnlen(value.GetString(), static_cast<size_t>(chars))));
    }
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return fallback;
    return value;
}

BOOL CWinApp::WriteProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszValue)
{
    if (!lpszEntry) {
        HKEY app = GetAppRegistryKey();
        if (!app)
            return FALSE;
        LONG status = ::RegDeleteTreeW(app, lpszSection);
        ::RegDeleteKeyW(app, lpszSection);
        ::RegCloseKey(app);
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    }
    HKEY key = GetSectionKey(lpszSection);
    if (!key)
        return FALSE;
    LONG status;
    if (!lpszValue) {
        status = ::RegDeleteValueW(key, lpszEntry);
        if (status == ERROR_FILE_NOT_FOUND)
            status = ERROR_SUCCESS;
    } else {
        DWORD bytes = static_cast<DWORD>((wcslen(lpszValue) + 1) * sizeof(wchar_t));
        status = ::RegSetValueExW(key, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue), bytes);
    }
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

BOOL CWinApp::GetProfileBinary(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPBYTE* ppData, UINT* pBytes)
{
    *ppData = nullptr;
    *pBytes = 0;
    HKEY key = GetSectionKey(lpszSection, FALSE);
    if (!key)
        return FALSE;
    DWORD type = 0, size = 0;
    LONG status = ::RegQueryValueExW(key, lpszEntry, nullptr, &type, nullptr, &size);
    if (status == ERROR_SUCCESS && type == REG_BINARY && size > 0) {
        auto data = std::make_unique<BYTE[]>(size);
        status = ::RegQueryValueExW(key, lpszEntry, nullptr, &type, data.get(), &size);
        if (status == ERROR_SUCCESS) {
            *ppData = data.release();
            *pBytes = size;
        }
    }
    ::RegCloseKey(key);
    return *ppData != nullptr;
}

BOOL CWinApp::WriteProfileBinary(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPBYTE pData, UINT nBytes)
{
    HKEY key = GetSectionKey(lpszSection);
    if (!key)
        return FALSE;
    LONG status = ::RegSetValueExW(key, lpszEntry, 0, REG_BINARY, pData, nBytes);
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS;
}
