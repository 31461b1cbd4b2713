#include "app/jobs/LogLine.h"

#include "app/jobs/JobState.h"

namespace {

// A log code no job sends today; the display gives it white on grey.
constexpr int kLogCodeGreyHeading = 40;

const COLORREF kColours[kLogColourCount] = {
    RGB(0, 0, 0),     RGB(255, 255, 255), RGB(128, 0, 0),   RGB(0, 128, 0),
    RGB(128, 128, 0), RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128),
    RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0),
    RGB(255, 255, 0), RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255),
};

} // namespace

COLORREF LogColour(int index)
{
    return index >= 0 && index < kLogColourCount ? kColours[index] : kColours[LC_BLACK];
}

LogLineColours LogCodeColours(int code)
{
    switch (code) {
    case LOG_INFO:
        return {LC_BLACK, LC_WHITE};
    case LOG_ERROR:
        return {LC_RED, LC_WHITE};
    case LOG_SUCCESS:
        return {LC_GREEN, LC_WHITE};
    case LOG_SKIPPED:
        return {LC_GREY, LC_WHITE};
    case LOG_HEADING:
        return {LC_WHITE, LC_BLUE};
    case LOG_SUMMARY:
        return {LC_WHITE, LC_RED};
    case LOG_FINAL_SUCCESS:
        return {LC_WHITE, LC_GREEN};
    case kLogCodeGreyHeading:
        return {LC_WHITE, LC_GREY};
    default:
        return {LC_BLUE, LC_WHITE};
    }
}

CString EncodeLogLine(int textColour, int backColour, LPCWSTR text)
{
    if (static_cast<unsigned>(textColour) >= kLogColourCount)
        textColour = LC_BLACK;
    CString line;
    line += static_cast<wchar_t>(textColour + 1);
    line += static_cast<wchar_t>(backColour + 1);
    const int start = line.GetLength();
    line += text;
    for (int i = start; i + 1 < line.GetLength(); ++i) {
        if (line[i] == L'\r' && line[i + 1] == L'\n')
            line.SetAt(i, L' ');
    }
    return line;
}

int LogLineTextColour(const CString& line)
{
    return line.GetLength() >= 2 ? line[0] - 1 : -1;
}

int LogLineBackColour(const CString& line)
{
    return line.GetLength() >= 2 ? line[1] - 1 : -1;
}

CString LogLinePlainText(const CString& line)
{
    return line.GetLength() >= 3 ? line.Mid(2) : CString();
}
