// The formats the generic reader can read, one entry a format: how it finds the
// format's natural depth and which reader calls deliver 1-, 8-, 24- and 32-bit pixels
// and packed DIBs. The generic reader converts between depths where an entry has no
// call of its own. A format reader joins the generic reader by adding its entry to
// the table in GenericFormats.cpp; a detected format without an entry is refused
// like an unknown one.
#pragma once

#include "imaging/BaseTypes.h"

namespace VevArevoz {

class CISIO;

// What every read call of an entry gets: the source at its start, the outputs, the
// 256-entry palette of the reader object, its JPEG orientation flag and the natural
// depth the detection found.
struct ISGenericReadArgs {
    CISIO* source;
    int* width;
    int* height;
    RGBQUAD* palette;
    bool jpegOrientation;
    int naturalDepth;
};

// A read call: the pixels (null when none came back) with `error` set to the reader's
// code, which is the thread's last error right after an img_ reader.
using ISGenericRead = BYTE* (*)(const ISGenericReadArgs& args, int& error);

struct ISGenericFormat {
    int type; // ISGenericType
    // The natural depth (1, 4, 8, 24 or 32); the depth stays 24 when the call cannot
    // tell. A non-zero result ends the detection with that error. Null: 24.
    int (*naturalDepth)(CISIO* source, int& depth);
    // True when the file is 1-bit and `read1` reads it as it is. The source is at its
    // start after the call. Null: every 1-bit request is thresholded from 24 bits.
    bool (*isOneBit)(CISIO* source);
    ISGenericRead read1;   // packed 1-bit rows and a 2-entry palette
    ISGenericRead read8;   // indices and the palette; null: 8 bits are refused with 17
    ISGenericRead read24;  // R, G, B; null: read8, then its palette expanded
    ISGenericRead read32;  // R, G, B, A; null: read24 with alpha 255
    ISGenericRead readDIB; // a packed DIB at the reader's own choice of depth; null: 5
};

// The entry of a generic type code; null for a format no reader here takes.
const ISGenericFormat* ISFindGenericFormat(int type);

} // namespace VevArevoz
