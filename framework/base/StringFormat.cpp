// printf-style formatting for CString with the Windows conversions, written out here
// so that the meaning of %s does not depend on which C runtime the program links:
// in a wide format %s and %ls take wide strings, %S and %hs narrow ones (the other
// way round in a narrow format); %I64d, %I32d and %Id select integer sizes; %n is
// refused (it would write through an argument). Numbers are rendered by snprintf.
#include "framework/base/String.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

template <typename T>
void AppendNarrow(std::basic_string<T>& out, const char* text, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out.push_back(static_cast<T>(static_cast<unsigned char>(text[i])));
}

// Appends `text` (already converted to T) padded to `width`, cut to `precision`.
template <typename T>
void AppendPadded(std::basic_string<T>& out, std::basic_string<T> text, int width, int precision, bool left)
{
    if (precision >= 0 && static_cast<int>(text.size()) > precision)
        text.resize(precision);
    int pad = width - static_cast<int>(text.size());
    if (pad > 0 && !left)
        out.append(pad, T(' '));
    out += text;
    if (pad > 0 && left)
        out.append(pad, T(' '));
}

std::wstring ToWide(const char* text, int length)
{
    int n = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    std::wstring w(n > 0 ? n : 0, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text, length, w.data(), n);
    return w;
}

std::string ToNarrow(const wchar_t* text, int length)
{
    int n = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, text, length, s.data(), n, nullptr, nullptr);
    return s;
}

template <typename T>
std::basic_string<T> FromWide(const wchar_t* text, int length)
{
    if constexpr (std::is_same_v<T, wchar_t>)
        return std::wstring(text, length);
    else
        return ToNarrow(text, length);
}

template <typename T>
std::basic_string<T> FromNarrow(const char* text, int length)
{
    if constexpr (std::is_same_v<T, char>)
        return std::string(text, length);
    else
        return ToWide(text, length);
}

// Renders one number with snprintf; `conversion` has "*" for the width and ".*" for the
// precision when they are given. The buffer fits any double in %f (309 digits)
// plus the requested padding.
template <typename T, typename V>
void AppendNumber(std::basic_string<T>& out, const char* conversion, int width, int precision, V value)
{
    std::vector<char> text(static_cast<size_t>(std::max(width, 0)) + std::max(precision, 0) + 400);
    int n;
    if (width >= 0 && precision >= 0)
        n = snprintf(text.data(), text.size(), conversion, width, precision, value);
    else if (width >= 0)
        n = snprintf(text.data(), text.size(), conversion, width, value);
    else if (precision >= 0)
        n = snprintf(text.data(), text.size(), conversion, precision, value);
    else
        n = snprintf(text.data(), text.size(), conversion, value);
    if (n > 0)
        AppendNarrow(out, text.data(), std::min<size_t>(n, text.size() - 1));
}

enum class Size { Default, Char, Short, Long, LongLong, LongDouble, Pointer, Wide, Narrow };

template <typename T>
void FormatImpl(std::basic_string<T>& out, const T* f, va_list& args)
{
    constexpr bool wide = std::is_same_v<T, wchar_t>;
    if (!f)
        return;
    while (*f) {
        if (*f != T('%')) {
            out.push_back(*f++);
            continue;
        }
        const T* start = f++;
        if (*f == T('%')) {
            out.push_back(T('%'));
            ++f;
            continue;
        }
        std::string flags;
        while (*f == T('-') || *f == T('+') || *f == T(' ') || *f == T('#') || *f == T('0'))
            flags.push_back(static_cast<char>(*f++));
        int width = -1;
        if (*f == T('*')) {
            width = va_arg(args, int);
            if (width < 0) {
                flags.push_back('-');
                width = -width;
            }
            ++f;
        } else {
            while (*f >= T('0') && *f <= T('9'))
                width = (width < 0 ? 0 : width * 10) + (*f++ - T('0'));
        }
        int precision = -1;
        if (*f == T('.')) {
            ++f;
            precision = 0;
            if (*f == T('*')) {
                precision = va_arg(args, int);
                ++f;
            } else {
                while (*f >= T('0') && *f <= T('9'))
                    precision = precision * 10 + (*f++ - T('0'));
            }
        }
        Size size = Size::Default;
        if (f[0] == T('I') && f[1] == T('6') && f[2] == T('4')) {
            size = Size::LongLong;
            f += 3;
        } else if (f[0] == T('I') && f[1] == T('3') && f[2] == T('2')) {
            f += 3;
        } else if (*f == T('I') || *f == T('z') || *f == T('t') || *f == T('j')) {
            size = *f == T('j') ? Size::LongLong : Size::Pointer;
            ++f;
        } else if (f[0] == T('l') && f[1] == T('l')) {
            size = Size::LongLong;
            f += 2;
        } else if (f[0] == T('h') && f[1] == T('h')) {
            size = Size::Char;
            f += 2;
        } else if (*f == T('h')) {
            size = Size::Short;
            ++f;
        } else if (*f == T('l') || *f == T('w')) {
            size = Size::Long;
            ++f;
        } else if (*f == T('L')) {
            size = Size::LongDouble;
            ++f;
        }
        const bool left = flags.find('-') != std::string::npos;
        T conv = *f;
        if (!conv)
            break;
        ++f;
        char conversion[64];
        char buffer[128];
        switch (conv) {
        case T('c'):
        case T('C'): {
            // Wide unless asked for the other type: 'c' is the own type, 'C' the other.
            bool wideChar = (conv == T('c')) == wide;
            if (size == Size::Short || size == Size::Char)
                wideChar = false;
            else if (size == Size::Long)
                wideChar = true;
            int ch = va_arg(args, int);
            if (wideChar) {
                wchar_t w = static_cast<wchar_t>(ch);
                AppendPadded(out, FromWide<T>(&w, 1), width, -1, left);
            } else {
                char c = static_cast<char>(ch);
                AppendPadded(out, FromNarrow<T>(&c, 1), width, -1, left);
            }
            break;
        }
        case T('s'):
        case T('S'): {
            bool wideString = (conv == T('s')) == wide;
            if (size == Size::Short || size == Size::Char)
                wideString = false;
            else if (size == Size::Long)
                wideString = true;
            const void* p = va_arg(args, const void*);
            if (!p) {
                AppendPadded(out, FromNarrow<T>("(null)", 6), width, precision, left);
            } else if (wideString) {
                const wchar_t* w = static_cast<const wchar_t*>(p);
                size_t n = precision >= 0 ? wcsnlen(w, precision) : wcslen(w);
                AppendPadded(out, FromWide<T>(w, static_cast<int>(n)), width, -1, left);
            } else {
                const char* c = static_cast<const char*>(p);
                size_t n = precision >= 0 ? strnlen(c, precision) : strlen(c);
                AppendPadded(out, FromNarrow<T>(c, static_cast<int>(n)), width, -1, left);
            }
            break;
        }
        case T('d'):
        case T('i'):
        case T('u'):
        case T('o'):
        case T('x'):
        case T('X'): {
            bool isSigned = conv == T('d') || conv == T('i');
            long long value;
            if (size == Size::LongLong)
                value = va_arg(args, long long);
            else if (isSigned)
                value = size == Size::Char ? static_cast<signed char>(va_arg(args, int))
                      : size == Size::Short ? static_cast<short>(va_arg(args, int))
                                            : va_arg(args, int);
            else
                value = size == Size::Char ? static_cast<unsigned char>(va_arg(args, unsigned))
                      : size == Size::Short ? static_cast<unsigned short>(va_arg(args, unsigned))
                                            : va_arg(args, unsigned);
            snprintf(conversion, sizeof conversion, "%%%s%s%sll%c", flags.c_str(), width >= 0 ? "*" : "",
                     precision >= 0 ? ".*" : "", static_cast<char>(conv));
            AppendNumber(out, conversion, width, precision, value);
            break;
        }
        case T('f'):
        case T('F'):
        case T('e'):
        case T('E'):
        case T('g'):
        case T('G'):
        case T('a'):
        case T('A'): {
            long double value = size == Size::LongDouble ? va_arg(args, long double) : va_arg(args, double);
            snprintf(conversion, sizeof conversion, "%%%s%s%sL%c", flags.c_str(), width >= 0 ? "*" : "",
                     precision >= 0 ? ".*" : "", static_cast<char>(conv));
            AppendNumber(out, conversion, width, precision, value);
            break;
        }
        case T('p'): {
            // Windows prints a pointer as eight upper-case hexadecimal digits.
            snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(va_arg(args, void*))));
            AppendPadded(out, FromNarrow<T>(buffer, static_cast<int>(strlen(buffer))), width, -1, left);
            break;
        }
        case T('n'):
            (void)va_arg(args, void*);
            break;
        default:
            // Unknown conversion: copy it as written.
            out.append(start, f);
            break;
        }
    }
}

} // namespace

void FormatStringV(std::wstring& out, const wchar_t* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    FormatImpl(out, format, copy);
    va_end(copy);
}

void FormatStringV(std::string& out, const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    FormatImpl(out, format, copy);
    va_end(copy);
}
