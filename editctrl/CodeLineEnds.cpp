#include "editctrl/CodeLineEnds.h"

#include <algorithm>

int CCodeLineEnds::Take(wchar_t* text, int length)
{
    m_ends.clear();
    size_t counts[3] = {};
    int out = 0;
    for (int i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        if (c != L'\r' && c != L'\n') {
            text[out++] = c;
            continue;
        }
        End end = c == L'\n' ? kLf : kCr;
        if (c == L'\r' && i + 1 < length && text[i + 1] == L'\n') {
            end = kCrLf;
            ++i;
        }
        m_ends.push_back(end);
        ++counts[end];
        text[out++] = L'\n';
    }
    // The characters the compaction left behind are copies of the text.
    std::fill(text + out, text + length, L'\0');
    m_default = kCrLf;
    for (End end : {kLf, kCr})
        if (counts[end] > counts[m_default])
            m_default = end;
    return out;
}

void CCodeLineEnds::Take(CString& text)
{
    const int length = text.GetLength();
    text.ReleaseBuffer(Take(text.GetBuffer(), length));
}

void CCodeLineEnds::Align(const wchar_t* taken, int takenLength, const CString& shown)
{
    std::vector<BYTE> aligned;
    size_t next = 0;
    int j = 0;
    for (int i = 0; i < shown.GetLength(); ++i) {
        const wchar_t c = shown[i];
        if (j < takenLength && taken[j] == c) {
            ++j;
            if (c == L'\n')
                aligned.push_back(next < m_ends.size() ? m_ends[next++] : m_default);
        } else if (c == L'\n') {
            aligned.push_back(kNone);   // a break the control made: the file's line goes on
        } else {
            // The texts differ in more than breaks: the ends as far as they go.
            m_ends.resize(static_cast<size_t>(CountBreaks(shown)), m_default);
            return;
        }
    }
    m_ends.swap(aligned);
}

void CCodeLineEnds::Reset(int breaks)
{
    m_ends.assign(static_cast<size_t>(std::max(breaks, 0)), m_default);
}

void CCodeLineEnds::OnInsert(int row, int count, const std::vector<BYTE>& ends)
{
    if (count <= 0)
        return;
    const End own = LineEndOf(row);
    const size_t at = std::min(static_cast<size_t>(std::max(row, 0)), m_ends.size());
    const auto where = m_ends.begin() + static_cast<std::ptrdiff_t>(at);
    if (ends.size() == static_cast<size_t>(count)) {
        const auto first = m_ends.insert(where, ends.begin(), ends.end());
        std::replace(first, first + count, kOfLine, static_cast<BYTE>(own));
    } else {
        m_ends.insert(where, static_cast<size_t>(count), own);
    }
}

void CCodeLineEnds::OnDelete(int row, int count)
{
    if (count <= 0)
        return;
    const size_t first = std::min(static_cast<size_t>(std::max(row, 0)), m_ends.size());
    const size_t last = std::min(first + static_cast<size_t>(count), m_ends.size());
    m_ends.erase(m_ends.begin() + static_cast<std::ptrdiff_t>(first), m_ends.begin() + static_cast<std::ptrdiff_t>(last));
}

std::vector<BYTE> CCodeLineEnds::Slice(int row, int count) const
{
    const size_t first = std::min(static_cast<size_t>(std::max(row, 0)), m_ends.size());
    const size_t last = std::min(first + static_cast<size_t>(std::max(count, 0)), m_ends.size());
    return std::vector<BYTE>(m_ends.begin() + static_cast<std::ptrdiff_t>(first),
                             m_ends.begin() + static_cast<std::ptrdiff_t>(last));
}

CString CCodeLineEnds::Apply(const CString& text) const
{
    const int length = text.GetLength();
    int total = length;
    for (int i = 0, row = 0; i < length; ++i) {
        if (text[i] != L'\n')
            continue;
        const End end = EndOf(row++);
        total += end == kCrLf ? 1 : end == kNone ? -1 : 0;
    }
    CString out;
    wchar_t* p = out.GetBufferSetLength(total);
    for (int i = 0, row = 0; i < length; ++i) {
        const wchar_t c = text[i];
        if (c != L'\n') {
            *p++ = c;
            continue;
        }
        switch (EndOf(row++)) {
        case kLf: *p++ = L'\n'; break;
        case kCr: *p++ = L'\r'; break;
        case kCrLf: *p++ = L'\r'; *p++ = L'\n'; break;
        case kNone: break;
        }
    }
    return out;
}

CString CCodeLineEnds::Join(const wchar_t* text, int length, int row) const
{
    // Written into a buffer of the full length, so that no shorter copy of the text is
    // left behind by a reallocation.
    CString out;
    wchar_t* p = out.GetBufferSetLength(std::max(length, 0));
    int n = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] == L'\n' && EndOf(row++) == kNone)
            continue;
        p[n++] = text[i];
    }
    out.ReleaseBuffer(n);
    return out;
}

CCodeLineEnds::End CCodeLineEnds::EndOf(int row) const
{
    return static_cast<size_t>(row) < m_ends.size() ? static_cast<End>(m_ends[static_cast<size_t>(row)]) : m_default;
}

CCodeLineEnds::End CCodeLineEnds::LineEndOf(int row) const
{
    const auto from = m_ends.begin() + static_cast<std::ptrdiff_t>(std::min(static_cast<size_t>(std::max(row, 0)), m_ends.size()));
    const auto end = std::find_if(from, m_ends.end(), [](BYTE e) { return e != kNone; });
    return end != m_ends.end() ? static_cast<End>(*end) : m_default;
}

int CCodeLineEnds::CountBreaks(const CString& text)
{
    return static_cast<int>(std::count(text.GetString(), text.GetString() + text.GetLength(), L'\n'));
}
