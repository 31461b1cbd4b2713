#include "imaging/readers/GenericFormatsRaster.h"

#include "imaging/Errors.h"
#include "imaging/ImgApi.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/LookupTables.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"
#include "imaging/io/OutBufAllocator.h"
#include "imaging/io/ReaderLayout.h"
#include "imaging/readers/PnmReader.h"

#include <cstring>

namespace VevArevoz {

namespace {

// The pixels of an img_ reader call with its recorded error.
BYTE* Recorded(BYTE* pixels, int& error)
{
    error = img_LastError();
    return pixels;
}

int PCXBits(CISIO* source)
{
    int width = 0, height = 0, bits = 0;
    return img_GetPCXDims(source, &width, &height, &bits, nullptr) ? bits : 0;
}

// PBM's 1 is black: entry 0 white, entry 1 black.
const RGBQUAD kPBMColours[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};

} // namespace

// ---- PCX ----

int ISPCXNaturalDepth(CISIO* source, int& depth)
{
    const int bits = PCXBits(source);
    if (bits == 1)
        depth = 1;
    else if (bits >= 2 && bits <= 8)
        depth = 8;
    return ISErrNone;
}

bool ISPCXIsOneBit(CISIO* source)
{
    const int bits = PCXBits(source);
    return source->Seek(0, kISSeekStart) && bits == 1;
}

BYTE* ISPCXRead1(const ISGenericReadArgs& args, int& error)
{
    return Recorded(img_ReadPCX(args.source, args.width, args.height, 1, args.palette, 0), error);
}

BYTE* ISPCXRead8(const ISGenericReadArgs& args, int& error)
{
    return Recorded(img_ReadPCX(args.source, args.width, args.height, 8, args.palette, 0), error);
}

BYTE* ISPCXRead24(const ISGenericReadArgs& args, int& error)
{
    return Recorded(img_ReadPCX(args.source, args.width, args.height, 24, nullptr, 0), error);
}

BYTE* ISPCXReadDIB(const ISGenericReadArgs& args, int& error)
{
    return Recorded(img_ReadPCX(args.source, args.width, args.height, 24, nullptr, kISReadDIB), error);
}

// ---- TGA ----

int ISTGANaturalDepth(CISIO* source, int& depth)
{
    int width = 0, height = 0, bits = 0;
    if (img_GetTGADims(source, &width, &height, &bits))
        depth = bits <= 8 ? 8 : bits == 32 ? 32 : 24;
    return ISErrNone;
}

BYTE* ISTGARead8(const ISGenericReadArgs& args, int& error)
{
    return Recorded(img_ReadTGA(args.source, args.width, args.height, 8, args.palette, 0), error);
}

BYTE* ISTGARead24(const ISGenericReadArgs& args, int& error)
{
    return Recorded(img_ReadTGA(args.source, args.width, args.height, 24, nullptr, 0), error);
}

BYTE* ISTGARead32(const ISGenericReadArgs& args, int& error)
{
    return Recorded(img_ReadTGA(args.source, args.width, args.height, 32, nullptr, 0), error);
}

BYTE* ISTGAReadDIB(const ISGenericReadArgs& args, int& error)
{
    return Recorded(img_ReadTGA(args.source, args.width, args.height, 24, nullptr, kISReadDIB), error);
}

// ---- WBMP ----

int ISWBMPNaturalDepth(CISIO*, int& depth)
{
    depth = 8;
    return ISErrNone;
}

BYTE* ISWBMPRead8(const ISGenericReadArgs& args, int& error)
{
    return Recorded(img_ReadWBMP(args.source, args.width, args.height, args.palette, 8, 0), error);
}

BYTE* ISWBMPReadDIB(const ISGenericReadArgs& args, int& error)
{
    return Recorded(img_ReadWBMP(args.source, args.width, args.height, nullptr, 1, kISReadDIB), error);
}

// ---- PBM, PGM, PPM ----

bool ISPBMIsOneBit(CISIO* source)
{
    int width = 0, height = 0, maxValue = 0, format = 0;
    const bool read = img_GetPNMDims(source, &width, &height, &maxValue, &format);
    return source->Seek(0, kISSeekStart) && read && (format == kISPNMPlainPBM || format == kISPNMRawPBM);
}

BYTE* ISPBMRead1(const ISGenericReadArgs& args, int& error)
{
    std::memcpy(args.palette, kPBMColours, sizeof kPBMColours);
    return Recorded(img_ReadPNM(args.source, args.width, args.height, 1, 0), error);
}

// The 1-bit rows through the PBM colours.
BYTE* ISPBMRead24(const ISGenericReadArgs& args, int& error)
{
    BYTE* bits = Recorded(img_ReadPNM(args.source, args.width, args.height, 1, 0), error);
    if (!bits)
        return nullptr;
    const UINT width = static_cast<UINT>(*args.width), height = static_cast<UINT>(*args.height);
    const uint64_t stride = (width + 7ull) / 8;
    const uint64_t bytes = 3ull * width * height;
    CISOutBufAllocator rgb;
    if (bytes > kISMaxOutputBytes || !rgb.Alloc(bytes)) {
        ISWipeAndFreeBlock(bits, stride * height);
        error = ISErrNoMemory;
        return nullptr;
    }
    CISImgOp expand;
    expand.IS1BitToRGB(bits, width, height, static_cast<UINT>(stride), kPBMColours, rgb.Data(), 3 * width, 0);
    ISWipeAndFreeBlock(bits, stride * height);
    return rgb.Data();
}

BYTE* ISPGMRead8(const ISGenericReadArgs& args, int& error)
{
    BYTE* pixels = Recorded(img_ReadPNM(args.source, args.width, args.height, 8, 0), error);
    std::memcpy(args.palette, g_isLookup.grayPalette, 256 * sizeof(RGBQUAD));
    return pixels;
}

BYTE* ISPPMRead24(const ISGenericReadArgs& args, int& error)
{
    return Recorded(img_ReadPNM(args.source, args.width, args.height, 24, 0), error);
}

template <UINT depth>
BYTE* ISPNMReadDIB(const ISGenericReadArgs& args, int& error)
{
    return Recorded(img_ReadPNM(args.source, args.width, args.height, depth, kISReadDIB), error);
}

template BYTE* ISPNMReadDIB<1>(const ISGenericReadArgs&, int&);
template BYTE* ISPNMReadDIB<8>(const ISGenericReadArgs&, int&);
template BYTE* ISPNMReadDIB<24>(const ISGenericReadArgs&, int&);

// ---- PSD ----

// From the bits per channel: 1, 8 and 16 read as 8 bits; a count no PSD reading takes
// ends the detection.
int ISPSDNaturalDepth(CISIO* source, int& depth)
{
    int width = 0, height = 0, bits = 0, mode = 0;
    if (!img_GetPSDDims(source, &width, &height, &bits, &mode, nullptr))
        return ISErrNone;
    if (bits == 0 || bits == 1 || bits == 8 || bits == 16)
        depth = 8;
    else if (bits == 24 || bits == 32)
        depth = 24;
    else
        return ISErrUnsupportedMode;
    return ISErrNone;
}

BYTE* ISPSDRead8(const ISGenericReadArgs& args, int& error)
{
    return Recorded(img_ReadPSD(args.source, args.width, args.height, 8, args.palette, 0), error);
}

BYTE* ISPSDRead24(const ISGenericReadArgs& args, int& error)
{
    return Recorded(img_ReadPSD(args.source, args.width, args.height, 24, nullptr, 0), error);
}

BYTE* ISPSDRead32(const ISGenericReadArgs& args, int& error)
{
    return Recorded(img_ReadPSD(args.source, args.width, args.height, 32, nullptr, 0), error);
}

BYTE* ISPSDReadDIB(const ISGenericReadArgs& args, int& error)
{
    return Recorded(img_ReadPSD(args.source, args.width, args.height, 24, nullptr, kISReadDIB), error);
}

} // namespace VevArevoz
