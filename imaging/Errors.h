// The image library's error codes: one code space for every img_ function and every
// operation object; 0 is success.
#pragma once

namespace VevArevoz {

enum ISError : int {
    ISErrNone = 0,
    ISErrNoMemory = 1,
    ISErrOpen = 2,
    ISErrRead = 3,
    ISErrBadParam = 5,
    ISErrBadCompression = 7,
    ISErrCreateDC = 10,
    ISErrCancelled = 14,
    ISErrUnsupported = 17,
    ISErrCreateBitmap = 23,
    ISErrGetDIBits = 25,
    ISErrDeviceCaps = 26,
    ISErrMetafile = 27,
    ISErrBadDepthRequest = 28,
    ISErrBlit = 29,
    ISErrDIBToBitmap = 35,
    ISErrSelectBitmap = 37,
    ISErrSourceInvalid = 38,
    ISErrDIBSection = 40,
    ISErrConvertMetafile = 41,
    ISErrBadEXIF = 56,
    ISErrEXIFTagNotFound = 57,
    ISErrNoEXIFThumbnail = 65,
    ISErrTargetTooSmall = 68,
    ISErrNoSIMD = 71,
    ISErrNoUserComment = 83,
    ISErrPoolTimeout = 84,
    ISErrPoolNotRunning = 89,
    ISErrCreateBrush = 90,

    // The format readers' own codes.
    ISErrBadBMP = 6,        // not a bitmap file this reader takes
    ISErrGIFVersion = 8,    // an animated GIF of a version other than 87a and 89a
    ISErrJPEG = 9,          // libjpeg refused the file, or the colour space and depth do not fit
    ISErrBadGIF = 12,       // not a GIF file, or corrupt GIF data
    ISErrPNG = 15,          // libpng refused the file
    ISErrPNGStruct = 16,    // libpng's read or info structure cannot be made
    ISErrBadPCX = 22,       // not a PCX header this reader takes
    ISErrNoMoreRows = 24,   // a row asked for after the last
    ISErrBadTGA = 32,       // TGA image type or depth not taken, no colour map, empty image
    ISErrBadPSD = 46,       // not a version-1 PSD file, or data this reader does not take
    ISErrUnsupportedMode = 47, // PSD depth or colour mode not taken for the requested output
    ISErrBadWBMP = 53,      // not a type-0 WBMP header
    ISErrNoResources = 67,  // no valid image-resource record
    ISErrBadPNM = 78,       // not a netpbm file, or malformed or cut data
    ISErrAnimationEnd = 79, // the animated GIF has shown its last frame
};

} // namespace VevArevoz
