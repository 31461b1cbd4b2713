// The JPEG reader's EXIF orientation: the orientation tag (274) of the first image
// directory of the file's EXIF segment, and the turns and flips that show the decoded
// pixels upright.
#include "imaging/readers/JpegReader.h"

#include "imaging/DataSource.h"
#include "imaging/ImgOp.h"
#include "imaging/ImgUtil.h"
#include "imaging/readers/ReaderLayout.h"

#include <cstring>

namespace VevArevoz {

namespace {

constexpr int kOrientationTag = 274;
constexpr BYTE kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

// Little- or big-endian fields of a TIFF structure held in memory; every read is
// checked against the structure's end.
class CTiffFields {
public:
    CTiffFields(const BYTE* data, uint64_t size) : m_data(data), m_size(size) {}

    bool Open()
    {
        if (m_size < 8 || !(std::memcmp(m_data, "II", 2) == 0 || std::memcmp(m_data, "MM", 2) == 0))
            return false;
        m_big = m_data[0] == 'M';
        uint32_t magic = 0;
        return Get16(2, magic) && magic == 42;
    }
    bool Get16(uint64_t at, uint32_t& value) const
    {
        if (at + 2 > m_size)
            return false;
        value = m_big ? m_data[at] << 8 | m_data[at + 1] : m_data[at] | m_data[at + 1] << 8;
        return true;
    }
    bool Get32(uint64_t at, uint32_t& value) const
    {
        uint32_t first = 0, second = 0;
        if (!Get16(at, first) || !Get16(at + 2, second))
            return false;
        value = m_big ? first << 16 | second : second << 16 | first;
        return true;
    }

private:
    const BYTE* m_data;
    uint64_t m_size;
    bool m_big = false;
};

// The orientation value in an APP1 segment (marker, length, then the data), or -1.
int OrientationInSegment(const CFileDataTag& segment)
{
    const BYTE* data = segment.value.Data();
    const uint64_t size = segment.value.Count();
    if (size < 4 + sizeof kExifHeader || std::memcmp(data + 4, kExifHeader, sizeof kExifHeader) != 0)
        return -1;
    CTiffFields tiff(data + 4 + sizeof kExifHeader, size - 4 - sizeof kExifHeader);
    uint32_t directory = 0, entries = 0;
    if (!tiff.Open() || !tiff.Get32(4, directory) || !tiff.Get16(directory, entries))
        return -1;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint64_t entry = directory + 2ull + 12ull * i;
        uint32_t tag = 0, type = 0, count = 0, value = 0;
        if (!tiff.Get16(entry, tag) || !tiff.Get16(entry + 2, type) || !tiff.Get32(entry + 4, count))
            return -1;
        if (tag != kOrientationTag)
            continue;
        // A SHORT held in the entry itself; any other form is not an orientation.
        if (type != 3 || count < 1 || !tiff.Get16(entry + 8, value))
            return -1;
        return static_cast<int>(value);
    }
    return -1;
}

// Turns the image a quarter (clockwise or not) into `turned`, whose rows are
// height x bytesPerPixel long.
void TurnQuarter(const BYTE* pixels, BYTE* turned, UINT width, UINT height, UINT bytesPerPixel, bool clockwise)
{
    const uint64_t stride = static_cast<uint64_t>(width) * bytesPerPixel;
    const uint64_t turnedStride = static_cast<uint64_t>(height) * bytesPerPixel;
    for (UINT y = 0; y < height; ++y) {
        const BYTE* row = pixels + y * stride;
        for (UINT x = 0; x < width; ++x) {
            // Clockwise, pixel (x, y) goes to column height - 1 - y of row x; counter-
            // clockwise to column y of row width - 1 - x.
            const uint64_t target = clockwise ? x * turnedStride + (height - 1ull - y) * bytesPerPixel
                                              : (width - 1ull - x) * turnedStride + static_cast<uint64_t>(y) * bytesPerPixel;
            std::memcpy(turned + target, row + static_cast<uint64_t>(x) * bytesPerPixel, bytesPerPixel);
        }
    }
}

} // namespace

ISOrientationSteps ISOrientationToTransforms(int orientation)
{
    switch (orientation) {
    case 2:
        return {kISTurnNone, false, true};
    case 3:
        return {kISTurnNone, true, true};
    case 4:
        return {kISTurnNone, true, false};
    case 5:
        return {kISTurnClockwise, false, true};
    case 6:
        return {kISTurnCounterClockwise, true, true};
    case 7:
        return {kISTurnCounterClockwise, false, true};
    case 8:
        return {kISTurnCounterClockwise, false, false};
    default:
        return {kISTurnNone, false, false};
    }
}

int ISJPEGReadEXIFOrientation(CISIO* source)
{
    if (!source || !source->Seek(0, kISSeekStart))
        return -1;
    CISJPGReader reader;
    ISJPGMarkerSet markers;
    if (!reader.ReadMarkers(source, markers))
        return -1;
    for (const auto& segment : markers.markers)
        if (segment->identifier == JPEG_APP0 + 1) {
            const int orientation = OrientationInSegment(*segment);
            if (orientation >= 0)
                return orientation;
        }
    return -1;
}

void ISApplyOrientation(BYTE* pixels, UINT& width, UINT& height, UINT bytesPerPixel, int orientation)
{
    const ISOrientationSteps steps = ISOrientationToTransforms(orientation);
    if (steps.turn != kISTurnNone) {
        // The turned image has the same number of bytes: packed rows of the other length.
        const uint64_t bytes = static_cast<uint64_t>(width) * height * bytesPerPixel;
        CISScratchBytes copy;
        if (bytes > 0xFFFFFFFFull || !copy.Assign(pixels, static_cast<UINT>(bytes)))
            return;
        TurnQuarter(copy.Data(), pixels, width, height, bytesPerPixel, steps.turn == kISTurnClockwise);
        std::swap(width, height);
    }
    const UINT stride = width * bytesPerPixel;
    if (steps.upsideDown) {
        CISImgOp flip;
        flip.ISFlipVertical(pixels, stride, height);
    }
    if (steps.mirror) {
        CISImgUtilT<unsigned char> mirror;
        mirror.FlipHorizontal(pixels, width, height, bytesPerPixel, stride);
    }
}

} // namespace VevArevoz
