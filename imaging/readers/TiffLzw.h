// A decoder of one TIFF LZW strip for the TIFF reader's direct path: codes of 9 to 12
// bits, most significant bit first, the width growing one code early as TIFF writers
// do, 256 clearing the table and 257 ending the data.
#pragma once

#include "imaging/BaseTypes.h"

#include <cstddef>

namespace VevArevoz {

// Decodes `data` into `out` until `size` bytes are written. False, with `out` in an
// unspecified state, for every stream that is not plainly well formed: the old bit
// order, data that does not start with a clear code, a code not yet in the table, data
// that ends before the strip is full. The caller then has libtiff decode the strip,
// which reads or reports such streams in its own way.
bool ISTIFFDecodeLZW(const BYTE* data, size_t dataSize, BYTE* out, size_t size);

} // namespace VevArevoz
