// The line ends of a text read from a file: one per line break, in order, so that a text
// whose breaks were all turned into "\n" can be written back with each line's own end
// (LF, CR LF or CR). A line too long for the control is broken on the way in, and a row
// that typing or pasting fills is broken too: those breaks are no line end of the file
// (kNone) and are written as nothing, so the line goes back whole; copied, dragged or
// indented, it is one line too (Join). A break the user types or pastes into a line takes
// that line's own end, so that a line split in two (Enter) ends as it did and the new
// line ends alike; after the text's last line, which has no end, it takes the file's most
// common end. Knows no window.
//
// Invariant: the record holds one end per "\n" of the text it belongs to, the i-th end
// for the i-th "\n". The text's writers keep it: the breaks of an inserted text take
// their places among the others (a break inserted into a row comes before that row's own
// end), and deleted breaks take their ends with them. Undo keeps the ends of the breaks
// it takes out and gives them back when it puts the breaks back.
#pragma once

#include "framework/base/String.h"

#include <vector>

class CCodeLineEnds {
public:
    // kNone: no end in the file, a break the control made in a line too long for it.
    enum End : BYTE { kLf, kCrLf, kCr, kNone };
    // Only in the ends handed to OnInsert, never recorded: a break that takes the end of
    // the line it goes into.
    static constexpr BYTE kOfLine = 0xFF;

    // Records the end of every line of the text (CR LF, a lone LF, a lone CR) and turns
    // each into "\n", in place; returns the new length (the characters after it are
    // zeroed). The most common end becomes the default; on a tie CR LF before LF before CR.
    int Take(wchar_t* text, int length);
    void Take(CString& text);
    // After Take: `shown` is the text Take left (`taken`) with further "\n" inserted into
    // it (lines the control broke); those are kNone, the others keep their ends.
    // When the texts differ in more than such breaks, the ends are kept in their order as
    // far as they go.
    void Align(const wchar_t* taken, int takenLength, const CString& shown);
    // A text of `breaks` line breaks that came from no file: each takes the default.
    void Reset(int breaks);

    // `count` breaks inserted into row `row`, with the ends `ends` when it holds one for
    // each (breaks put back by undo, or kOfLine), else each with the end of the line
    // they go into (LineEndOf); `count` breaks removed from row `row` on.
    void OnInsert(int row, int count, const std::vector<BYTE>& ends = {});
    void OnDelete(int row, int count);
    // The ends of `count` breaks from row `row` on (as far as the record goes).
    std::vector<BYTE> Slice(int row, int count) const;

    // `text`, whose lines end in "\n", with each "\n" written as its recorded end
    // (nothing for kNone).
    CString Apply(const CString& text) const;
    // `length` characters of a text whose first "\n" is the break of row `row`, without
    // the breaks the control made (kNone): each line as the file holds it, a long one
    // whole. The other breaks stay "\n".
    CString Join(const wchar_t* text, int length, int row) const;

    End GetDefault() const { return m_default; }
    int GetCount() const { return static_cast<int>(m_ends.size()); }
    // One End a line break, in order.
    const std::vector<BYTE>& GetEnds() const { return m_ends; }
    // The end of row `row`'s break (the default beyond the record).
    End EndOf(int row) const;
    // The end of the line of the file that row `row` is part of: the end of its last row,
    // past the breaks the control made; the default for the text's last line, which has
    // none.
    End LineEndOf(int row) const;

private:
    static int CountBreaks(const CString& text);

    std::vector<BYTE> m_ends;
    End m_default = kCrLf;
};
