// File-type detection: names the format of an image held by a data source from its
// first bytes, helped by the file name's extension for formats without a reliable
// signature (a memory source has no name). The core of img_GuessFileType.
#pragma once

#include "imaging/BaseTypes.h"

namespace VevArevoz {

class CISIO;

// The detector's file-type codes.
enum ISFileType : int {
    kISTypeUnknown = 0,
    kISTypeBMP = 1,
    kISTypeGIF = 2,
    kISTypeJPEG = 3,
    kISTypePNG = 4,
    kISTypePCX = 5,
    kISTypeTIFF = 6,
    kISTypeWMF = 7,          // plain or placeable
    kISTypeEMF = 8,
    kISTypePAX = 9,
    kISTypePSD = 10,
    kISTypeTLAVersion1 = 11, // "TLA" and 01, read by no reader
    kISTypeTLA = 12,
    kISTypeWBMP = 13,        // by extension
    kISTypeTGA = 14,         // by extension or footer
    kISTypePCDOverview = 15,
    kISTypePCD = 16,         // "PCD" at offset 2048
    kISTypeJPEG2000 = 17,
    kISTypeJPEG2000At4 = 18, // FF 4F at offset 4
    kISTypeCompound = 19,    // OLE compound document
    kISTypePBM = 20,
    kISTypePGM = 21,
    kISTypePPM = 22,
    kISTypeCALS = 23,        // by extension
    kISTypeIcon = 24,        // icon or cursor signature with the extension ".ico"
};

// Reads up to 44 bytes from the source's current position and names the format; the
// source is left wherever the last read or seek put it. `error` becomes 0, or 3 when
// the source could not be read (the result is then 0).
int ISSniffFileType(CISIO* source, int& error);
// 13, 14, 23, 24 or 0 from the extension of a file source's name; 0 for any other
// source.
int ISSniffExtension(CISIO* source);

} // namespace VevArevoz
