// The marker classes without a control: the line and offset ranges they cover, how a
// line-colour marker shrinks when lines in it are removed, how a highlight grows, and
// their archive form.
#include "editctrl/CodeMarkers.h"

#include "framework/base/Archive.h"
#include "framework/base/MemFile.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(CodeMarkers, LineRangesOfABookmarkAndOfALineColourMarker)
{
    CCodeEditMarker bookmark;
    bookmark.m_nLine = 5;
    CCodeLineColorMarker color;   // rows 10 to 13
    color.m_nLine = 10;
    color.m_nFurtherRows = 3;
    CCodeHiliteMarker hilite;
    hilite.m_nLine = 10;
    struct {
        int first, last;
        int bookmark, color;
    } cases[] = {
        {5, 5, 1, 0}, {4, 6, 1, 0}, {6, 9, 0, 0}, {9, 20, 0, 1}, {10, 13, 0, 1}, {12, 20, 0, 2},
        {8, 10, 0, 2}, {11, 12, 0, 2}, {14, 20, 0, 0}, {13, 13, 0, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.bookmark, bookmark.IsInLineRange(c.first, c.last)) << c.first << ".." << c.last;
        EXPECT_EQ(c.color, color.IsInLineRange(c.first, c.last)) << c.first << ".." << c.last;
        EXPECT_EQ(0, hilite.IsInLineRange(c.first, c.last));
    }
    EXPECT_EQ(static_cast<UINT>(CODE_MARKER_LINE_COLOR), color.m_unType);
    EXPECT_EQ(static_cast<UINT>(CODE_MARKER_HILITE), hilite.m_unType);
    EXPECT_EQ(static_cast<UINT>(-1), bookmark.m_unType);
}

TEST(CodeMarkers, ALineColourMarkerLosesTheRowsRemovedFromIt)
{
    struct {
        int first, last;
        int line, further;   // after the removal
    } cases[] = {
        {12, 20, 10, 1},    // the tail
        {8, 11, 8, 1},      // the head: rows 12 and 13 remain, counted from the removal's start
        {11, 12, 10, 1},    // inside
        {14, 20, 10, 3},    // after it
        {2, 9, 10, 3},      // before it
        {8, 20, 10, 3},     // all of it: left to the control, which deletes it
    };
    for (const auto& c : cases) {
        CCodeLineColorMarker color;
        color.m_nLine = 10;
        color.m_nFurtherRows = 3;
        color.OnLinesRemoved(c.first, c.last);
        EXPECT_EQ(c.line, color.m_nLine) << c.first << ".." << c.last;
        EXPECT_EQ(c.further, color.m_nFurtherRows) << c.first << ".." << c.last;
    }
}

TEST(CodeMarkers, AHighlightCoversAndGrowsOverOffsetRanges)
{
    struct {
        int first, last;
        int inRange;
        int start, end;   // after MergeOffsetRange
    } cases[] = {
        {0, 9, 0, 10, 20},  {21, 30, 0, 10, 20}, {12, 15, 2, 10, 20}, {5, 25, 1, 10, 20},
        {15, 25, 2, 10, 25}, {5, 15, 2, 5, 20},  {20, 22, 2, 10, 22}, {5, 10, 2, 5, 20},
    };
    for (const auto& c : cases) {
        CCodeHiliteMarker hilite;
        hilite.m_nStart = 10;
        hilite.m_nEnd = 20;
        EXPECT_EQ(c.inRange, hilite.IsInOffsetRange(c.first, c.last)) << c.first << ".." << c.last;
        hilite.MergeOffsetRange(c.first, c.last);
        EXPECT_EQ(c.start, hilite.m_nStart) << c.first << ".." << c.last;
        EXPECT_EQ(c.end, hilite.m_nEnd) << c.first << ".." << c.last;
    }
}

TEST(CodeMarkers, ArchivesKeepTheCommonPartAndTheHighlightOffsets)
{
    CCodeLineColorMarker color;
    color.m_nLine = 7;
    color.m_unType = 0x10004;
    color.m_nPriority = 3;
    color.m_unData = 0xABCD;
    color.m_clrBack = 0x00FF00;
    color.m_nFurtherRows = 2;
    color.m_bFillRow = TRUE;
    CCodeHiliteMarker hilite;
    hilite.m_nLine = 1;
    hilite.m_nStart = 4;
    hilite.m_nEnd = 9;
    hilite.m_clrText = 0x0000FF;

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        color.Serialize(ar);
        hilite.Serialize(ar);
    }
    EXPECT_EQ(16u + 24u, file.GetLength());

    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    std::unique_ptr<CCodeLineColorMarker> colorBack(
        static_cast<CCodeLineColorMarker*>(RUNTIME_CLASS(CCodeLineColorMarker)->CreateObject()));
    colorBack->Serialize(ar);
    EXPECT_EQ(7, colorBack->m_nLine);
    EXPECT_EQ(0x10004u, colorBack->m_unType);
    EXPECT_EQ(3, colorBack->m_nPriority);
    EXPECT_EQ(0xABCDu, colorBack->m_unData);
    EXPECT_EQ(static_cast<COLORREF>(-1), colorBack->m_clrBack);
    EXPECT_EQ(0, colorBack->m_nFurtherRows);
    EXPECT_FALSE(colorBack->m_bFillRow);

    CCodeHiliteMarker hiliteBack;
    hiliteBack.Serialize(ar);
    EXPECT_EQ(4, hiliteBack.m_nStart);
    EXPECT_EQ(9, hiliteBack.m_nEnd);
    EXPECT_EQ(static_cast<COLORREF>(-1), hiliteBack.m_clrText);
    EXPECT_EQ(1u, RUNTIME_CLASS(CCodeHiliteMarker)->m_wSchema);

    // A truncated archive is reported, not read past.
    CMemFile shortFile;
    shortFile.Write("\x01\x00\x00\x00", 4);
    shortFile.SeekToBegin();
    CArchive shortArchive(&shortFile, CArchive::load);
    CCodeEditMarker marker;
    int cause = -1;
    try {
        marker.Serialize(shortArchive);
    } catch (CArchiveException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(CArchiveException::endOfFile, cause);
}

TEST(CodeMarkers, CopyingTakesTheCommonFieldsAndLeavesTheDataToTheSubclass)
{
    CCodeLineColorMarker source;
    source.m_nLine = 3;
    source.m_unType = 5;
    source.m_nPriority = 9;
    source.m_unData = 42;
    source.m_clrText = 0x123456;
    source.m_nFurtherRows = 4;
    source.m_bFillRow = TRUE;
    CCodeLineColorMarker copy;
    copy.CopyAll(source);
    EXPECT_EQ(3, copy.m_nLine);
    EXPECT_EQ(5u, copy.m_unType);
    EXPECT_EQ(9, copy.m_nPriority);
    EXPECT_EQ(0u, copy.m_unData);   // SetMarkerData keeps nothing here
    EXPECT_EQ(0x123456u, copy.m_clrText);
    EXPECT_EQ(4, copy.m_nFurtherRows);
    EXPECT_TRUE(copy.m_bFillRow);
    EXPECT_TRUE(source.HasData(42));
    EXPECT_FALSE(copy.HasData(42));
}

} // namespace
