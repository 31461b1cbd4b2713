// The generic reader's format table: JPEG, BMP, PNG, PCX, TGA, WBMP, PSD and netpbm,
// and Windows metafiles in the Windows build (they are played through GDI, from the
// file a file source was opened on); the calls of the PCX to netpbm entries are in
// GenericFormatsRaster.cpp. Each call goes through the format's img_ entry, whose
// result is the thread's last error right after the call.
#include "imaging/readers/GenericFormats.h"

#include "imaging/Errors.h"
#include "imaging/ImgApi.h"
#include "imaging/base/LookupTables.h"
#include "imaging/base/ThreadState.h"
#include "imaging/io/DataSource.h"
#include "imaging/io/FileSource.h"
#include "imaging/io/ReaderLayout.h"
#include "imaging/readers/GenericFormatsRaster.h"
#include "imaging/readers/GenericReader.h"
#include "imaging/readers/GifDecoder.h"
#include "imaging/readers/JpegReader.h"
#include "imaging/readers/PcdReader.h"
#include "imaging/readers/PngReader.h"
#include "imaging/readers/TiffGeneric.h"
#include "imaging/readers/TlaReader.h"

#include <cstring>

namespace VevArevoz {

namespace {

// The pixels of an img_ reader call with its recorded error.
BYTE* Recorded(BYTE* pixels, int& error)
{
    error = img_LastError();
    return pixels;
}

// ---- JPEG ----

DWORD JPEGOptions(const ISGenericReadArgs& args)
{
    return args.jpegOrientation ? kISJPGOrientation : 0;
}

int JPEGNaturalDepth(CISIO* source, int& depth)
{
    int width = 0, height = 0, bits = 0;
    if (img_GetJPGDims(source, &width, &height, &bits, nullptr, nullptr, nullptr, 0) && bits <= 8)
        depth = 8;
    return ISErrNone;
}

BYTE* JPEGRead8(const ISGenericReadArgs& args, int& error)
{
    std::memcpy(args.palette, g_isLookup.grayPalette, 256 * sizeof(RGBQUAD));
    return Recorded(img_ReadJPG(args.source, args.width, args.height, 8, JPEGOptions(args)), error);
}

BYTE* JPEGRead24(const ISGenericReadArgs& args, int& error)
{
    return Recorded(img_ReadJPG(args.source, args.width, args.height, 24, JPEGOptions(args)), error);
}

BYTE* JPEGReadDIB(const ISGenericReadArgs& args, int& error)
{
    return Recorded(img_ReadJPG(args.source, args.width, args.height, 24, kISJPGDIB | JPEGOptions(args)), error);
}

// ---- BMP ----

int BMPNaturalDepth(CISIO* source, int& depth)
{
    int width = 0, height = 0, bits = 0;
    if (img_GetBMPDims(source, &width, &height, &bits, nullptr, 0) && (bits <= 8 || bits == 32))
        depth = bits;
    return ISErrNone;
}

bool BMPIsOneBit(CISIO* source)
{
    int width = 0, height = 0, bits = 0;
    const bool read = img_GetBMPDims(source, &width, &height, &bits, nullptr, 0);
    return source->Seek(0, kISSeekStart) && read && bits == 1;
}

template <UINT depth>
BYTE* BMPRead(const ISGenericReadArgs& args, int& error)
{
    return Recorded(img_ReadBMP(args.source, args.width, args.height, depth, args.palette, 0), error);
}

BYTE* BMPReadDIB(const ISGenericReadArgs& args, int& error)
{
    return Recorded(img_ReadBMP(args.source, args.width, args.height, 24, nullptr, kISReadDIB), error);
}

// ---- PNG ----

// The header values come from the file's first bytes, so that the read that follows
// is the only one to parse the file's chunks.
int PNGNaturalDepth(CISIO* source, int& depth)
{
    int bits = 0, colourType = 0;
    if (!ISPNGPeekHeader(source, bits, colourType))
        return ISErrNone;
    if (colourType == 3)
        depth = bits == 1 ? 1 : bits == 8 ? 8 : 4;
    else if (bits == 8 && colourType == 6)
        depth = 32;
    else if (bits == 1)
        depth = 1;
    return ISErrNone;
}

// Only palette images are read at 1 bit as they are; 1-bit gray is thresholded.
bool PNGIsOneBit(CISIO* source)
{
    int bits = 0, colourType = 0;
    const bool read = ISPNGPeekHeader(source, bits, colourType);
    return source->Seek(0, kISSeekStart) && read && bits == 1 && colourType == 3;
}

template <UINT depth>
BYTE* PNGRead(const ISGenericReadArgs& args, int& error)
{
    return Recorded(img_ReadPNG(args.source, args.width, args.height, depth, args.palette, 0), error);
}

BYTE* PNGReadDIB(const ISGenericReadArgs& args, int& error)
{
    return Recorded(img_ReadPNG(args.source, args.width, args.height, static_cast<UINT>(args.naturalDepth), nullptr,
                                kISReadDIB),
                    error);
}

// ---- Metafiles ----

#ifdef _WIN32
// Plays the metafile a file source was opened on at the thread's metafile size and
// background (flags as img_ReadMetafile's); by the wide name the source was opened
// with when there is one. Other sources have no file to play: null with 5.
BYTE* ReadMetafile(const ISGenericReadArgs& args, DWORD flags, int& error)
{
    error = ISErrBadParam;
    auto* file = args.source->kind == kISSourceFile ? dynamic_cast<CISIO_File*>(args.source) : nullptr;
    CISThreadState* state = ISThreadStates().GetThreadState();
    if (!file || !state)
        return nullptr;
    const auto background = static_cast<COLORREF>(state->metafileBackground);
    if (*file->WideName())
        return Recorded(img_ReadMetafileW(file->WideName(), args.width, args.height, state->metafileWidth,
                                          state->metafileHeight, background, flags),
                        error);
    return Recorded(img_ReadMetafile(file->Name(), args.width, args.height, state->metafileWidth,
                                     state->metafileHeight, background, flags),
                    error);
}

BYTE* MetafileRead24(const ISGenericReadArgs& args, int& error)
{
    return ReadMetafile(args, 1, error);
}

BYTE* MetafileReadDIB(const ISGenericReadArgs& args, int& error)
{
    return ReadMetafile(args, 3, error);
}
#endif

const ISGenericFormat kFormats[] = {
    {kISGenericJPEG, JPEGNaturalDepth, nullptr, nullptr, JPEGRead8, JPEGRead24, nullptr, JPEGReadDIB},
    {kISGenericBMP, BMPNaturalDepth, BMPIsOneBit, BMPRead<1>, BMPRead<8>, BMPRead<24>, BMPRead<32>, BMPReadDIB},
    {kISGenericPNG, PNGNaturalDepth, PNGIsOneBit, PNGRead<1>, PNGRead<8>, PNGRead<24>, PNGRead<32>, PNGReadDIB},
    {kISGenericGIF, ISGIFNaturalDepth, nullptr, nullptr, ISGIFGenericRead8, nullptr, ISGIFGenericRead32,
     ISGIFGenericReadDIB},
    {kISGenericPCX, ISPCXNaturalDepth, ISPCXIsOneBit, ISPCXRead1, ISPCXRead8, ISPCXRead24, nullptr, ISPCXReadDIB},
    {kISGenericTGA, ISTGANaturalDepth, nullptr, nullptr, ISTGARead8, ISTGARead24, ISTGARead32, ISTGAReadDIB},
    {kISGenericWBMP, ISWBMPNaturalDepth, nullptr, nullptr, ISWBMPRead8, nullptr, nullptr, ISWBMPReadDIB},
    {kISGenericPSD, ISPSDNaturalDepth, nullptr, nullptr, ISPSDRead8, ISPSDRead24, ISPSDRead32, ISPSDReadDIB},
    {kISGenericPBM, nullptr, ISPBMIsOneBit, ISPBMRead1, nullptr, ISPBMRead24, nullptr, ISPNMReadDIB<1>},
    {kISGenericPGM, nullptr, nullptr, nullptr, ISPGMRead8, nullptr, nullptr, ISPNMReadDIB<8>},
    {kISGenericPPM, nullptr, nullptr, nullptr, nullptr, ISPPMRead24, nullptr, ISPNMReadDIB<24>},
    {kISGenericTIFF, ISTIFFGenericNaturalDepth, ISTIFFGenericIsOneBit, ISTIFFGenericRead1, ISTIFFGenericRead8,
     ISTIFFGenericRead24, ISTIFFGenericRead32, ISTIFFGenericReadDIB},
    {kISGenericTLA, ISTLANaturalDepth, nullptr, nullptr, ISTLAGenericRead8, ISTLAGenericRead24, ISTLAGenericRead32,
     ISTLAGenericReadDIB},
    {kISGenericPCD, nullptr, nullptr, nullptr, nullptr, ISPCDGenericRead24, nullptr, ISPCDGenericReadDIB},
#ifdef _WIN32
    {kISGenericWMF, nullptr, nullptr, nullptr, nullptr, MetafileRead24, nullptr, MetafileReadDIB},
    {kISGenericEMF, nullptr, nullptr, nullptr, nullptr, MetafileRead24, nullptr, MetafileReadDIB},
#endif
};

} // namespace

const ISGenericFormat* ISFindGenericFormat(int type)
{
    for (const ISGenericFormat& format : kFormats)
        if (format.type == type)
            return &format;
    return nullptr;
}

} // namespace VevArevoz
