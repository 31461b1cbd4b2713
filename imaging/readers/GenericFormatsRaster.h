// The generic reader's calls for the PCX, TGA, WBMP, PNM and PSD readers, each through
// the format's img_ entry (their entries in the format table are in GenericFormats.cpp).
#pragma once

#include "imaging/readers/GenericFormats.h"

namespace VevArevoz {

int ISPCXNaturalDepth(CISIO* source, int& depth);
bool ISPCXIsOneBit(CISIO* source);
BYTE* ISPCXRead1(const ISGenericReadArgs& args, int& error);
BYTE* ISPCXRead8(const ISGenericReadArgs& args, int& error);
BYTE* ISPCXRead24(const ISGenericReadArgs& args, int& error);
BYTE* ISPCXReadDIB(const ISGenericReadArgs& args, int& error);

int ISTGANaturalDepth(CISIO* source, int& depth);
BYTE* ISTGARead8(const ISGenericReadArgs& args, int& error);
BYTE* ISTGARead24(const ISGenericReadArgs& args, int& error);
BYTE* ISTGARead32(const ISGenericReadArgs& args, int& error);
BYTE* ISTGAReadDIB(const ISGenericReadArgs& args, int& error);

int ISWBMPNaturalDepth(CISIO* source, int& depth);
BYTE* ISWBMPRead8(const ISGenericReadArgs& args, int& error);
BYTE* ISWBMPReadDIB(const ISGenericReadArgs& args, int& error);

bool ISPBMIsOneBit(CISIO* source);
BYTE* ISPBMRead1(const ISGenericReadArgs& args, int& error);
BYTE* ISPBMRead24(const ISGenericReadArgs& args, int& error);
BYTE* ISPGMRead8(const ISGenericReadArgs& args, int& error);
BYTE* ISPPMRead24(const ISGenericReadArgs& args, int& error);
template <UINT depth>
BYTE* ISPNMReadDIB(const ISGenericReadArgs& args, int& error);

int ISPSDNaturalDepth(CISIO* source, int& depth);
BYTE* ISPSDRead8(const ISGenericReadArgs& args, int& error);
BYTE* ISPSDRead24(const ISGenericReadArgs& args, int& error);
BYTE* ISPSDRead32(const ISGenericReadArgs& args, int& error);
BYTE* ISPSDReadDIB(const ISGenericReadArgs& args, int& error);

} // namespace VevArevoz
