// The framework's string class: CString holds UTF-16 text as Windows does, CStringA
// holds bytes of the ANSI code page. A value type (copies are independent); the
// members and their edge behaviour are those of the class this program was written
// against: out-of-range arguments of Left, Mid, Right are clamped, searches return -1,
// Format takes the Windows conversions (%s is a string of the class's own character
// type, %S the other one, %I64d a 64-bit integer).
#pragma once

#include <windows.h>

#include <cstdarg>
#include <string>
#include <type_traits>

template <typename T>
class CStringT {
public:
    using XCHAR = T;
    using YCHAR = std::conditional_t<std::is_same_v<T, wchar_t>, char, wchar_t>;

    CStringT() = default;
    CStringT(const CStringT&) = default;
    CStringT(CStringT&&) noexcept = default;
    CStringT(const T* text);                 // null gives an empty string
    CStringT(const T* text, int length);
    CStringT(const YCHAR* text);             // converted through the ANSI code page
    CStringT(T ch, int repeat = 1);
    CStringT(const CStringT<YCHAR>& other);  // converted through the ANSI code page
    ~CStringT() = default;

    CStringT& operator=(const CStringT&) = default;
    CStringT& operator=(CStringT&&) noexcept = default;
    CStringT& operator=(const T* text);
    CStringT& operator=(const YCHAR* text);
    CStringT& operator=(T ch);
    CStringT& operator=(const CStringT<YCHAR>& other);

    // Length and characters
    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    T GetAt(int index) const { return m_s[index]; }
    void SetAt(int index, T ch) { m_s[index] = ch; }
    T operator[](int index) const { return m_s[index]; }
    const T* GetString() const { return m_s.c_str(); }
    operator const T*() const { return m_s.c_str(); }

    // Appending
    CStringT& operator+=(const CStringT& other);
    CStringT& operator+=(const T* text);
    CStringT& operator+=(T ch);
    void Append(const T* text);
    void Append(const T* text, int length);
    void AppendChar(T ch) { m_s.push_back(ch); }

    // Comparison: Compare is ordinal, CompareNoCase folds letter case.
    int Compare(const T* text) const;
    int CompareNoCase(const T* text) const;

    // Searching: positions are 0-based, -1 when not found.
    int Find(T ch, int start = 0) const;
    int Find(const T* sub, int start = 0) const;
    int FindOneOf(const T* set) const;
    int ReverseFind(T ch) const;

    // Extraction
    CStringT Left(int count) const;
    CStringT Right(int count) const;
    CStringT Mid(int first) const;
    CStringT Mid(int first, int count) const;
    CStringT SpanIncluding(const T* set) const;
    CStringT SpanExcluding(const T* set) const;
    CStringT Tokenize(const T* delimiters, int& start) const;

    // Changing in place
    CStringT& MakeUpper();
    CStringT& MakeLower();
    CStringT& MakeReverse();
    CStringT& Trim();
    CStringT& Trim(T ch);
    CStringT& Trim(const T* set);
    CStringT& TrimLeft();
    CStringT& TrimLeft(T ch);
    CStringT& TrimLeft(const T* set);
    CStringT& TrimRight();
    CStringT& TrimRight(T ch);
    CStringT& TrimRight(const T* set);
    int Replace(T oldCh, T newCh);
    int Replace(const T* oldText, const T* newText);
    int Remove(T ch);
    int Insert(int index, T ch);
    int Insert(int index, const T* text);
    int Delete(int index, int count = 1);
    void Truncate(int length);

    // Formatting with the Windows conversions (see StringFormat.cpp).
    void Format(const T* format, ...);
    void FormatV(const T* format, va_list args);
    void AppendFormat(const T* format, ...);
    void AppendFormatV(const T* format, va_list args);

    // Direct buffer access: write at most the requested length, then ReleaseBuffer.
    T* GetBuffer();
    T* GetBuffer(int minLength);
    T* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    void Preallocate(int length) { m_s.reserve(length); }

    // Replaces the text with string resource `id` of the program; FALSE (text emptied)
    // when there is none.
    BOOL LoadString(UINT id);

    friend CStringT operator+(const CStringT& a, const CStringT& b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(const CStringT& a, const T* b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(const T* a, const CStringT& b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(const CStringT& a, T b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(T a, const CStringT& b) { CStringT r(a); r += b; return r; }

    friend bool operator==(const CStringT& a, const CStringT& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CStringT& a, const T* b) { return a.Compare(b) == 0; }
    friend bool operator==(const T* a, const CStringT& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CStringT& a, const CStringT& b) { return a.m_s != b.m_s; }
    friend bool operator!=(const CStringT& a, const T* b) { return a.Compare(b) != 0; }
    friend bool operator!=(const T* a, const CStringT& b) { return b.Compare(a) != 0; }
    friend bool operator<(const CStringT& a, const CStringT& b) { return a.Compare(b) < 0; }
    friend bool operator>(const CStringT& a, const CStringT& b) { return a.Compare(b) > 0; }
    friend bool operator<=(const CStringT& a, const CStringT& b) { return a.Compare(b) <= 0; }
    friend bool operator>=(const CStringT& a, const CStringT& b) { return a.Compare(b) >= 0; }

private:
    std::basic_string<T> m_s;
};

extern template class CStringT<wchar_t>;
extern template class CStringT<char>;

using CString = CStringT<wchar_t>;
using CStringW = CStringT<wchar_t>;
using CStringA = CStringT<char>;

// Formats into `out` with the Windows conversions; shared by Format and FormatV.
void FormatStringV(std::wstring& out, const wchar_t* format, va_list args);
void FormatStringV(std::string& out, const char* format, va_list args);

// Copies the iSubString-th field of `full` (fields separated by `separator`) into
// `out`. False, with `out` empty, when there are fewer fields; false for a null text.
BOOL AfxExtractSubString(CString& out, const wchar_t* full, int iSubString, wchar_t separator = L'\n');
