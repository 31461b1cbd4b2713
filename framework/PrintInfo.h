// CPrintInfo: the state a print loop shares with the code that draws the pages: the page
// being printed, the drawing rectangle on the paper, and whether to go on printing.
#pragma once

#include "framework/base/Geometry.h"

struct CPrintInfo {
    UINT m_nCurPage = 1;               // 1-based
    BOOL m_bContinuePrinting = TRUE;   // the drawing code clears it after the last page
    CRect m_rectDraw;                  // printable area of the page, in device units

    void SetMaxPage(UINT nMaxPage) { m_nMaxPage = nMaxPage; }
    UINT GetMaxPage() const { return m_nMaxPage; }

private:
    UINT m_nMaxPage = 0xFFFF;
};
