// CFileDataTag: one tag of data kept from an image file (a captured JPEG segment or a
// TLA text tag): its identifier, name and bytes.
#pragma once

#include "imaging/base/Array.h"

#include <string>

namespace VevArevoz {

class CFileDataTag {
public:
    int identifier = 0; // the JPEG segment code or the TLA tag number
    std::string name;
    CISArray<BYTE> value;
};

} // namespace VevArevoz
