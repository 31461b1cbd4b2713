#include "editctrl/CodeMarkers.h"

#include "framework/base/Archive.h"

IMPLEMENT_RUNTIMECLASS(CCodeEditMarker, CObject, 1, CCodeEditMarker::CreateObject)
CObject* CCodeEditMarker::CreateObject() { return new CCodeEditMarker; }
IMPLEMENT_RUNTIMECLASS(CCodeLineColorMarker, CCodeEditMarker, 1, CCodeLineColorMarker::CreateObject)
CObject* CCodeLineColorMarker::CreateObject() { return new CCodeLineColorMarker; }
IMPLEMENT_RUNTIMECLASS(CCodeHiliteMarker, CCodeEditMarker, 1, CCodeHiliteMarker::CreateObject)
CObject* CCodeHiliteMarker::CreateObject() { return new CCodeHiliteMarker; }

void CCodeEditMarker::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_nLine << m_unType << m_nPriority;
    else
        ar >> m_nLine >> m_unType >> m_nPriority;
    SerializeData(ar);
}

void CCodeEditMarker::SerializeData(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_unData;
    else
        ar >> m_unData;
}

void CCodeEditMarker::CopyMarker(const CCodeEditMarker& other)
{
    m_nLine = other.m_nLine;
    m_unType = other.m_unType;
    m_nPriority = other.m_nPriority;
    SetMarkerData(other.m_unData);
}

int CCodeEditMarker::IsInLineRange(int nFirst, int nLast) const
{
    return nFirst <= m_nLine && m_nLine <= nLast ? 1 : 0;
}

void CCodeLineColorMarker::CopyAll(const CCodeLineColorMarker& other)
{
    CopyMarker(other);
    m_clrText = other.m_clrText;
    m_clrBack = other.m_clrBack;
    m_nFurtherRows = other.m_nFurtherRows;
    m_bFillRow = other.m_bFillRow;
}

int CCodeLineColorMarker::IsInLineRange(int nFirst, int nLast) const
{
    int last = m_nLine + m_nFurtherRows;
    if (nLast < m_nLine || last < nFirst)
        return 0;
    return nFirst <= m_nLine && last <= nLast ? 1 : 2;
}

void CCodeLineColorMarker::OnLinesRemoved(int nFirst, int nLast)
{
    const int first = m_nLine, last = m_nLine + m_nFurtherRows;
    if (nLast < first || last < nFirst)
        return;
    if (first < nFirst && nLast >= last) {
        m_nFurtherRows = nFirst - first - 1;          // the tail goes
    } else if (first >= nFirst && nLast < last) {
        m_nFurtherRows -= nLast - first + 1;          // the head goes
        m_nLine = nFirst;
    } else if (first < nFirst && nLast < last) {
        m_nFurtherRows -= nLast - nFirst + 1;         // rows inside go
    }
    // A removal over the whole marker leaves it to the caller, who deletes it.
}

void CCodeHiliteMarker::CopyAll(const CCodeHiliteMarker& other)
{
    CopyMarker(other);
    m_nStart = other.m_nStart;
    m_nEnd = other.m_nEnd;
    m_clrText = other.m_clrText;
    m_clrBack = other.m_clrBack;
}

void CCodeHiliteMarker::Serialize(CArchive& ar)
{
    CCodeEditMarker::Serialize(ar);
    if (ar.IsStoring())
        ar << m_nStart << m_nEnd;
    else
        ar >> m_nStart >> m_nEnd;
}

int CCodeHiliteMarker::IsInOffsetRange(int nFirst, int nLast) const
{
    if (nLast < m_nStart || m_nEnd < nFirst)
        return 0;
    return nFirst <= m_nStart && m_nEnd <= nLast ? 1 : 2;
}

void CCodeHiliteMarker::MergeOffsetRange(int nFirst, int nLast)
{
    if (m_nStart < nFirst && nFirst <= m_nEnd && nLast > m_nEnd)
        m_nEnd = nLast;
    else if (nFirst <= m_nStart && m_nStart <= nLast && nLast < m_nEnd)
        m_nStart = nFirst;
}
