// ISResolution and its conversion between the unit conventions of the image formats.
#pragma once

namespace VevArevoz {

struct ISResolution {
    double x;
    double y;
    unsigned unit; // its meaning depends on the convention of the call
};

// Reads the record by input convention 0 to 5 and writes it back as output kind 0 to
// 5 (per inch, per metre or per centimetre, or as it was). 1, or 0 for a null record,
// an unknown convention, or kinds 3 and 4 when the resolution is not known.
int ISConvertResolution(ISResolution* resolution, int convention, int kind);

} // namespace VevArevoz
