// The glue between libjpeg and the image library: a source manager that feeds a
// decompression object from a data source through a 4096-byte buffer, and the error
// exit that turns libjpeg's fatal errors into ISException after logging the message.
// Include <cstdio> and jpeglib.h through this header, so that every user sees them in
// the same order.
#pragma once

#include "imaging/BaseTypes.h"

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace VevArevoz {

class CISIO;

// Installs the source manager on the decompression object (made on the first call
// from libjpeg's permanent pool, reused afterwards) and empties its buffer. With
// `swapBytes` every buffer load has the bytes of each pair exchanged; with `seekBack`
// terminating the source moves the data source back over the bytes libjpeg fetched but
// did not use, so that data after the image can be read next.
void ISJPEGInstallSource(j_decompress_ptr decompress, CISIO* source, bool swapBytes, bool seekBack);

// libjpeg's error_exit for every decompression object of the library: formats the
// message, appends it to the thread's log (code 9, level 3) and throws ISException
// with the message and code 0. Never returns.
[[noreturn]] void ISJPGErrorExit(j_common_ptr common);

} // namespace VevArevoz
