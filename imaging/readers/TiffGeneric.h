// The generic reader's calls for TIFF (page 0), in the shape of GenericFormats.h.
#pragma once

#include "imaging/readers/GenericFormats.h"

namespace VevArevoz {

int ISTIFFGenericNaturalDepth(CISIO* source, int& depth);
bool ISTIFFGenericIsOneBit(CISIO* source);
BYTE* ISTIFFGenericRead1(const ISGenericReadArgs& args, int& error);
BYTE* ISTIFFGenericRead8(const ISGenericReadArgs& args, int& error);
BYTE* ISTIFFGenericRead24(const ISGenericReadArgs& args, int& error);
BYTE* ISTIFFGenericRead32(const ISGenericReadArgs& args, int& error);
BYTE* ISTIFFGenericReadDIB(const ISGenericReadArgs& args, int& error);

} // namespace VevArevoz
