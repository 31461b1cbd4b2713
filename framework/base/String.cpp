// CStringT members. Both character types share one implementation; only the
// conversions between them and the case operations call the system.
#include "framework/base/String.h"

#include "framework/base/Module.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace {

std::wstring AnsiToWide(const char* text, int length)
{
    if (!text || length == 0)
        return {};
    int n = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, length, out.data(), n);
    return out;
}

std::string WideToAnsi(const wchar_t* text, int length)
{
    if (!text || length == 0)
        return {};
    int n = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string out(n, '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), n, nullptr, nullptr);
    return out;
}

template <typename T>
std::basic_string<T> Convert(const typename CStringT<T>::YCHAR* text, int length)
{
    if constexpr (std::is_same_v<T, wchar_t>)
        return AnsiToWide(text, length);
    else
        return WideToAnsi(text, length);
}

template <typename T>
size_t Length(const T* text)
{
    if constexpr (std::is_same_v<T, wchar_t>)
        return wcslen(text);
    else
        return strlen(text);
}

template <typename T>
bool IsSpace(T ch)
{
    if constexpr (std::is_same_v<T, wchar_t>)
        return iswspace(ch) != 0;
    else
        return isspace(static_cast<unsigned char>(ch)) != 0;
}

template <typename T>
bool InSet(T ch, const T* set)
{
    for (; *set; ++set)
        if (*set == ch)
            return true;
    return false;
}

} // namespace

template <typename T>
CStringT<T>::CStringT(const T* text)
{
    if (text)
        m_s.assign(text);
}

template <typename T>
CStringT<T>::CStringT(const T* text, int length)
{
    if (text && length > 0)
        m_s.assign(text, length);
}

template <typename T>
CStringT<T>::CStringT(const YCHAR* text)
{
    if (text)
        m_s = Convert<T>(text, static_cast<int>(Length(text)));
}

template <typename T>
CStringT<T>::CStringT(T ch, int repeat)
{
    if (repeat > 0)
        m_s.assign(repeat, ch);
}

template <typename T>
CStringT<T>::CStringT(const CStringT<YCHAR>& other)
    : m_s(Convert<T>(other.GetString(), other.GetLength()))
{
}

template <typename T>
CStringT<T>& CStringT<T>::operator=(const T* text)
{
    if (text)
        m_s.assign(text);
    else
        m_s.clear();
    return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::operator=(const YCHAR* text)
{
    m_s = text ? Convert<T>(text, static_cast<int>(Length(text))) : std::basic_string<T>();
    return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::operator=(T ch)
{
    m_s.assign(1, ch);
    return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::operator=(const CStringT<YCHAR>& other)
{
    m_s = Convert<T>(other.GetString(), other.GetLength());
    return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::operator+=(const CStringT& other)
{
    m_s += other.m_s;
    return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::operator+=(const T* text)
{
    if (text)
        m_s += text;
    return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::operator+=(T ch)
{
    m_s.push_back(ch);
    return *this;
}

template <typename T>
void CStringT<T>::Append(const T* text)
{
    if (text)
        m_s += text;
}

template <typename T>
void CStringT<T>::Append(const T* text, int length)
{
    if (text && length > 0)
        m_s.append(text, length);
}

template <typename T>
int CStringT<T>::Compare(const T* text) const
{
    static const T empty[1] = {};
    if (!text)
        text = empty;
    if constexpr (std::is_same_v<T, wchar_t>)
        return wcscmp(m_s.c_str(), text);
    else
        return strcmp(m_s.c_str(), text);
}

template <typename T>
int CStringT<T>::CompareNoCase(const T* text) const
{
    static const T empty[1] = {};
    if (!text)
        text = empty;
    if constexpr (std::is_same_v<T, wchar_t>)
        return _wcsicmp(m_s.c_str(), text);
    else
        return _stricmp(m_s.c_str(), text);
}

template <typename T>
int CStringT<T>::Find(T ch, int start) const
{
    if (start < 0 || start >= GetLength())
        return -1;
    size_t pos = m_s.find(ch, start);
    return pos == std::basic_string<T>::npos ? -1 : static_cast<int>(pos);
}

template <typename T>
int CStringT<T>::Find(const T* sub, int start) const
{
    if (!sub || start < 0 || start > GetLength())
        return -1;
    size_t pos = m_s.find(sub, start);
    return pos == std::basic_string<T>::npos ? -1 : static_cast<int>(pos);
}

template <typename T>
int CStringT<T>::FindOneOf(const T* set) const
{
    if (!set)
        return -1;
    size_t pos = m_s.find_first_of(set);
    return pos == std::basic_string<T>::npos ? -1 : static_cast<int>(pos);
}

template <typename T>
int CStringT<T>::ReverseFind(T ch) const
{
    size_t pos = m_s.rfind(ch);
    return pos == std::basic_string<T>::npos ? -1 : static_cast<int>(pos);
}

template <typename T>
CStringT<T> CStringT<T>::Left(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CStringT(m_s.c_str(), count);
}

template <typename T>
CStringT<T> CStringT<T>::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CStringT(m_s.c_str() + GetLength() - count, count);
}

template <typename T>
CStringT<T> CStringT<T>::Mid(int first) const
{
    return Mid(first, GetLength() - std::max(first, 0));
}

template <typename T>
CStringT<T> CStringT<T>::Mid(int first, int count) const
{
    first = std::max(first, 0);
    count = std::max(count, 0);
    if (first >= GetLength())
        return CStringT();
    count = std::min(count, GetLength() - first);
    return CStringT(m_s.c_str() + first, count);
}

template <typename T>
CStringT<T> CStringT<T>::SpanIncluding(const T* set) const
{
    size_t n = 0;
    while (n < m_s.size() && set && InSet(m_s[n], set))
        ++n;
    return Left(static_cast<int>(n));
}

template <typename T>
CStringT<T> CStringT<T>::SpanExcluding(const T* set) const
{
    int pos = FindOneOf(set);
    return pos < 0 ? *this : Left(pos);
}

template <typename T>
CStringT<T> CStringT<T>::Tokenize(const T* delimiters, int& start) const
{
    if (start < 0 || start >= GetLength() || !delimiters) {
        start = -1;
        return CStringT();
    }
    size_t from = m_s.find_first_not_of(delimiters, start);
    if (from == std::basic_string<T>::npos) {
        start = -1;
        return CStringT();
    }
    size_t to = m_s.find_first_of(delimiters, from);
    if (to == std::basic_string<T>::npos)
        to = m_s.size();
    start = static_cast<int>(to) + 1;
    return CStringT(m_s.c_str() + from, static_cast<int>(to - from));
}

template <typename T>
CStringT<T>& CStringT<T>::MakeUpper()
{
    if (m_s.empty())
        return *this;
    if constexpr (std::is_same_v<T, wchar_t>)
        CharUpperBuffW(m_s.data(), static_cast<DWORD>(m_s.size()));
    else
        CharUpperBuffA(m_s.data(), static_cast<DWORD>(m_s.size()));
    return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::MakeLower()
{
    if (m_s.empty())
        return *this;
    if constexpr (std::is_same_v<T, wchar_t>)
        CharLowerBuffW(m_s.data(), static_cast<DWORD>(m_s.size()));
    else
        CharLowerBuffA(m_s.data(), static_cast<DWORD>(m_s.size()));
    return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::MakeReverse()
{
    std::reverse(m_s.begin(), m_s.end());
    return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::TrimLeft()
{
    size_t n = 0;
    while (n < m_s.size() && IsSpace(m_s[n]))
        ++n;
    m_s.erase(0, n);
    return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::TrimLeft(T ch)
{
    size_t n = 0;
    while (n < m_s.size() && m_s[n] == ch)
        ++n;
    m_s.erase(0, n);
    return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::TrimLeft(const T* set)
{
    size_t n = 0;
    while (set && n < m_s.size() && InSet(m_s[n], set))
        ++n;
    m_s.erase(0, n);
    return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::TrimRight()
{
    while (!m_s.empty() && IsSpace(m_s.back()))
        m_s.pop_back();
    return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::TrimRight(T ch)
{
    while (!m_s.empty() && m_s.back() == ch)
        m_s.pop_back();
    return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::TrimRight(const T* set)
{
    while (set && !m_s.empty() && InSet(m_s.back(), set))
        m_s.pop_back();
    return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::Trim()
{
    return TrimRight().TrimLeft();
}

template <typename T>
CStringT<T>& CStringT<T>::Trim(T ch)
{
    return TrimRight(ch).TrimLeft(ch);
}

template <typename T>
CStringT<T>& CStringT<T>::Trim(const T* set)
{
    return TrimRight(set).TrimLeft(set);
}

template <typename T>
int CStringT<T>::Replace(T oldCh, T newCh)
{
    int count = 0;
    for (T& c : m_s)
        if (c == oldCh) {
            c = newCh;
            ++count;
        }
    return count;
}

template <typename T>
int CStringT<T>::Replace(const T* oldText, const T* newText)
{
    if (!oldText || !*oldText)
        return 0;
    std::basic_string<T> from(oldText);
    std::basic_string<T> to = newText ? std::basic_string<T>(newText) : std::basic_string<T>();
    int count = 0;
    size_t pos = 0;
    std::basic_string<T> out;
    while (true) {
        size_t hit = m_s.find(from, pos);
        if (hit == std::basic_string<T>::npos)
            break;
        out.append(m_s, pos, hit - pos);
        out += to;
        pos = hit + from.size();
        ++count;
    }
    if (count) {
        out.append(m_s, pos, std::basic_string<T>::npos);
        m_s.swap(out);
    }
    return count;
}

template <typename T>
int CStringT<T>::Remove(T ch)
{
    size_t before = m_s.size();
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    return static_cast<int>(before - m_s.size());
}

template <typename T>
int CStringT<T>::Insert(int index, T ch)
{
    index = std::clamp(index, 0, GetLength());
    m_s.insert(m_s.begin() + index, ch);
    return GetLength();
}

template <typename T>
int CStringT<T>::Insert(int index, const T* text)
{
    index = std::clamp(index, 0, GetLength());
    if (text)
        m_s.insert(index, text);
    return GetLength();
}

template <typename T>
int CStringT<T>::Delete(int index, int count)
{
    index = std::max(index, 0);
    if (count > 0 && index < GetLength())
        m_s.erase(index, std::min(count, GetLength() - index));
    return GetLength();
}

template <typename T>
void CStringT<T>::Truncate(int length)
{
    if (length >= 0 && length < GetLength())
        m_s.resize(length);
}

template <typename T>
void CStringT<T>::Format(const T* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

template <typename T>
void CStringT<T>::FormatV(const T* format, va_list args)
{
    std::basic_string<T> out;
    FormatStringV(out, format, args);
    m_s.swap(out);
}

template <typename T>
void CStringT<T>::AppendFormat(const T* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

template <typename T>
void CStringT<T>::AppendFormatV(const T* format, va_list args)
{
    FormatStringV(m_s, format, args);
}

template <typename T>
T* CStringT<T>::GetBuffer()
{
    return m_s.data();
}

template <typename T>
T* CStringT<T>::GetBuffer(int minLength)
{
    if (minLength > GetLength())
        m_s.resize(minLength);
    return m_s.data();
}

template <typename T>
T* CStringT<T>::GetBufferSetLength(int length)
{
    m_s.resize(std::max(length, 0));
    return m_s.data();
}

template <typename T>
void CStringT<T>::ReleaseBuffer(int newLength)
{
    if (newLength < 0) {
        size_t n = 0;
        while (n < m_s.size() && m_s[n] != T(0))
            ++n;
        m_s.resize(n);
    } else {
        m_s.resize(std::min<size_t>(newLength, m_s.size()));
    }
}

template <typename T>
BOOL CStringT<T>::LoadString(UINT id)
{
    // With a zero buffer size LoadStringW gives a pointer to the resource text itself.
    const wchar_t* text = nullptr;
    int length = ::LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text) {
        m_s.clear();
        return FALSE;
    }
    if constexpr (std::is_same_v<T, wchar_t>)
        m_s.assign(text, static_cast<size_t>(length));
    else
        m_s = WideToAnsi(text, length);
    return TRUE;
}

template class CStringT<wchar_t>;
template class CStringT<char>;

BOOL AfxExtractSubString(CString& out, const wchar_t* full, int iSubString, wchar_t separator)
{
    if (!full)
        return FALSE;
    while (iSubString--) {
        full = wcschr(full, separator);
        if (!full) {
            out.Empty();
            return FALSE;
        }
        ++full;
    }
    const wchar_t* end = wcschr(full, separator);
    int length = end ? static_cast<int>(end - full) : static_cast<int>(wcslen(full));
    out = CString(full, length);
    return TRUE;
}
