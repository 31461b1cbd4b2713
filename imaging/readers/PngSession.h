// Inside the PNG reader: the libpng session every read runs in, and the steps the
// reads share (palettes, background, gamma, the row loop). libpng's errors arrive as
// ISException (code 0, logged with code 15); the reader's own refusals are thrown as
// ISException with their code, so that every way out of a session passes through one
// handler that destroys libpng's structures.
#pragma once

#include "imaging/readers/PngReader.h"

#include "imaging/Errors.h"
#include "imaging/base/ISException.h"
#include "imaging/io/DataSource.h"
#include "imaging/io/OutBufAllocator.h"

#include <png.h>

#include <new>

namespace VevArevoz {

// libpng's error, warning and read callbacks of the library.
[[noreturn]] void ISPNGError(png_structp png, png_const_charp message);
void ISPNGWarning(png_structp png, png_const_charp message);
void ISPNGRead(png_structp png, png_bytep data, size_t length);

// Ends the session with one of the reader's own codes.
[[noreturn]] void ISPNGRefuse(int code);
// The limits every session sets before it reads a chunk: the ancillary chunks the
// reader does not use are skipped rather than read into memory (a damaged length is
// then refused at once), and libpng's limits on inflated chunks and on the image's
// sides are set explicitly.
void ISPNGSetLimits(png_structp png);
// Refuses (1) an output of `height` rows of `stride` bytes beyond the output cap: a
// small file that declares a huge image is turned away before anything of its size
// is allocated.
void ISPNGCheckOutput(uint64_t stride, UINT height);

// Builds the palette for an output of `bits` per pixel (1, 4 or 8) of a palette or
// gray image as the pixel reads and the DIB read use it; false when the image has
// another colour type.
bool ISPNGBuildPalette(png_structp png, png_infop info, UINT bits, RGBQUAD* palette);
// Composites transparency against the file's background colour, or the thread's
// default one, and records the file's background as the thread's last.
void ISPNGSetBackground(png_structp png, png_infop info);
void ISPNGRecordBackground(png_structp png, png_infop info);
// Gamma of the read: the file's sRGB as it is, or with flag 1 a correction from the
// file's gamma to the thread's screen gamma.
void ISPNGSetGamma(png_structp png, png_infop info, DWORD flags);
// Interlace handling and libpng's row layout; the number of passes.
int ISPNGStartRows(png_structp png, png_infop info);
// Reads every pass into the rows (row y at rows[y]) and the end of the file; progress
// counts row reads over the passes.
void ISPNGReadRows(png_structp png, BYTE* const* rows, UINT height, int passes);

template <typename Body>
BYTE* CISPNGReader::Decode(CISIO* source, Body body)
{
    CISOutBufAllocator output;
    png_structp png = nullptr;
    png_infop info = nullptr;
    try {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ISPNGError, ISPNGWarning);
        info = png ? png_create_info_struct(png) : nullptr;
        if (!info) {
            error = ISErrPNGStruct;
        } else {
            ISPNGSetLimits(png);
            png_set_read_fn(png, source, ISPNGRead);
            png_read_info(png, info);
            body(png, info, output);
        }
    } catch (const ISException& failure) {
        error = failure.Code() ? failure.Code() : ISErrPNG;
    } catch (const std::bad_alloc&) {
        error = ISErrNoMemory;
    }
    if (png)
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return output.Data();
}

} // namespace VevArevoz
