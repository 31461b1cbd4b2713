// The coloured lines of the job log: how a line is stored in the log list box and which
// colours each log code gets. No window is needed here.
//
// A stored line is: character 0 = text colour index + 1, character 1 = background colour
// index + 1, then the text. Both indices address the fixed table of 16 colours below.
#pragma once

#include "framework/base/String.h"

#include <windows.h>

constexpr int kLogColourCount = 16;

// The colour of a table index; an index outside the table gives black.
COLORREF LogColour(int index);

// Table indices the job display uses.
enum LogColourIndex {
    LC_BLACK = 0,
    LC_WHITE = 1,
    LC_GREEN = 3,
    LC_GREY = 9,
    LC_RED = 10,
    LC_BLUE = 13,
};

struct LogLineColours {
    int text;
    int background;
};

// The colours of a log code of NOTIFY_LOG; codes without colours of their own are steps.
LogLineColours LogCodeColours(int code);

// The stored form of a line. A text index above 15 (or negative) becomes 0; the
// background index is kept as given (callers pass 0 to 15). The CR of each CR LF pair
// becomes a blank.
CString EncodeLogLine(int textColour, int backColour, LPCWSTR text);

// The colour indices of a stored line (-1 when the line is too short to hold them) and
// its text without them.
int LogLineTextColour(const CString& line);
int LogLineBackColour(const CString& line);
CString LogLinePlainText(const CString& line);
