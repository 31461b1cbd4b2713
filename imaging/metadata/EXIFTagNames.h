// Names of EXIF tags: the standard table (IFD0, IFD1, Exif and Interoperability
// directories), the GPS table and the maker-note tables of the cameras whose notes the
// EXIF parser reads, with the name given to a tag that its table lacks.
#pragma once

#include "imaging/BaseTypes.h"

#include <string>

namespace VevArevoz {

// The kind of directory a tag was read from; it chooses the name table.
enum ISEXIFIFDKind : int {
    kISEXIFKindIFD0 = 0,
    kISEXIFKindIFD1 = 1,
    kISEXIFKindExif = 2,
    kISEXIFKindInterop = 3,
    kISEXIFKindMakerNote = 4,
    kISEXIFKindGPS = 5,
};

// Camera makers whose maker notes are read, by the Make tag's text. Nikon notes with
// an embedded TIFF header (and those without the "Nikon" prefix) name their tags from
// a newer table than the older prefixed notes.
enum ISEXIFMaker : int {
    kISEXIFMakerNone = 0,
    kISEXIFMakerCanon = 1,
    kISEXIFMakerNikon = 2,
    kISEXIFMakerNikonNew = 3,
    kISEXIFMakerFuji = 6,
    kISEXIFMakerOlympus = 7,
    kISEXIFMakerCasio = 8,
    kISEXIFMakerCasioNew = 9,
};

struct ISEXIFTagNameRow {
    WORD tag;
    const char* name;
};

struct ISEXIFTagNameTable {
    const ISEXIFTagNameRow* rows; // in ascending tag order
    size_t count;
    const char* unknownPrefix;    // leads the name of a tag the table lacks
};

// The table for a directory kind and, in a maker note, the maker; null for a maker
// note of a maker without a table.
const ISEXIFTagNameTable* ISEXIFNameTable(int kind, int maker);

// The tag's name from its table; a tag the table lacks is "<prefix> Unknown Tag 0xHHHH"
// (a leading space for the standard table, whose prefix is empty); empty for a maker
// without a table.
std::string ISEXIFTagName(WORD tag, int kind, int maker);

} // namespace VevArevoz
