#include "zip/ZipAbstractFile.h"

#include <cstdint>

ULONGLONG CZipAbstractFile::SeekFromEdge(ULONGLONG offset, bool fromStart)
{
    if (offset > static_cast<ULONGLONG>(INT64_MAX)) {
        offset = GetLength() - offset;
        fromStart = !fromStart;
    }
    if (fromStart)
        return MoveTo(static_cast<LONGLONG>(offset), begin);
    return MoveTo(-static_cast<LONGLONG>(offset), end);
}
