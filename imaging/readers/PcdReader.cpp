// The Photo CD reader: header, stored levels, interpolation, colour conversion,
// orientation, and the img_ entry with the generic reader's calls.
#include "imaging/readers/PcdReader.h"

#include "imaging/Errors.h"
#include "imaging/ImgApi.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/ThreadState.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"
#include "imaging/io/OutBufAllocator.h"
#include "imaging/io/ReaderLayout.h"
#include "imaging/convert/ImgRotate.h"
#include "imaging/dib/Dib.h"
#include "imaging/readers/GenericReader.h"
#include "imaging/readers/ReaderEntry.h"

#include <climits>
#include <cstring>
#include <utility>

namespace VevArevoz {

namespace {

constexpr UINT kToneEntries = 351;

// A tone table rising monotonically from 0 to 255 through the given points, linear
// between them (rounded down, so that 255 is first reached at the last point).
struct ToneTable {
    BYTE values[kToneEntries];
    ToneTable(const int (*points)[2], int count)
    {
        for (UINT i = 0; i < kToneEntries; ++i) {
            int k = 1;
            while (k < count - 1 && static_cast<int>(i) > points[k][0])
                ++k;
            const int x0 = points[k - 1][0], y0 = points[k - 1][1], x1 = points[k][0], y1 = points[k][1];
            const int x = static_cast<int>(i) < x1 ? static_cast<int>(i) : x1;
            values[i] = static_cast<BYTE>(y0 + (y1 - y0) * (x - x0) / (x1 - x0));
        }
    }
};

const ToneTable& Tones(int mode)
{
    static const int kMode0[][2] = {{0, 0},     {50, 49},   {100, 101}, {150, 153}, {200, 199},
                                    {250, 233}, {300, 249}, {344, 255}, {350, 255}};
    static const int kMode1[][2] = {{0, 0},     {50, 52},   {100, 107}, {150, 159}, {200, 206},
                                    {250, 241}, {300, 254}, {319, 255}, {350, 255}};
    static const ToneTable mode0(kMode0, 9), mode1(kMode1, 9);
    return mode == 0 ? mode0 : mode1;
}

BYTE Tone(const ToneTable& tones, double sum)
{
    const double clamped = sum < 0 ? 0 : sum > 350 ? 350 : sum;
    return tones.values[static_cast<int>(clamped)];
}

// A plane's bytes, zeroed before they are freed.
bool MakePlane(CISScratchBytes& plane, uint64_t bytes)
{
    if (bytes > kISMaxOutputBytes || !plane.Resize(static_cast<UINT>(bytes)))
        return false;
    std::memset(plane.Data(), 0, static_cast<size_t>(bytes));
    return true;
}

void FreePlane(CISScratchBytes& plane)
{
    ISWipe(plane.Data(), plane.Count());
    plane.Free();
}

} // namespace

int ISPCDClampLevel(int level)
{
    return level < 1 ? 1 : level > 5 ? 6 : level;
}

void ISPCDReader::Interpolate(UINT width, UINT height, UINT stride, BYTE* plane)
{
    if (width == 0 || height == 0)
        return;
    // Each row to every second row, from the last upwards, doubled from right to left
    // so that the first row can be doubled onto itself.
    for (UINT r = height; r-- > 0;) {
        const BYTE* in = plane + static_cast<size_t>(r) * stride;
        BYTE* out = plane + static_cast<size_t>(2 * r) * stride;
        for (UINT k = width; k-- > 0;) {
            const BYTE here = in[k];
            const BYTE mean = k + 1 < width ? static_cast<BYTE>((here + in[k + 1] + 1) / 2) : here;
            out[2 * k + 1] = mean;
            out[2 * k] = here;
        }
    }
    // The odd rows between their even neighbours.
    const UINT w2 = 2 * width;
    for (UINT r = 0; r + 1 < height; ++r) {
        const BYTE* a = plane + static_cast<size_t>(2 * r) * stride;
        const BYTE* b = a + 2 * static_cast<size_t>(stride);
        BYTE* out = const_cast<BYTE*>(a) + stride;
        for (UINT k = 0; k + 2 < w2; k += 2) {
            out[k] = static_cast<BYTE>((a[k] + b[k] + 1) / 2);
            out[k + 1] = static_cast<BYTE>((a[k] + a[k + 2] + b[k] + b[k + 2] + 2) / 4);
        }
        out[w2 - 2] = out[w2 - 1] = static_cast<BYTE>((a[w2 - 2] + b[w2 - 2] + 1) / 2);
    }
    BYTE* last = plane + static_cast<size_t>(2 * height - 1) * stride;
    std::memcpy(last, last - stride, w2);
}

bool ISPCDReader::Convert(BYTE* pixels, UINT width, UINT height, int mode)
{
    if (mode != 0 && mode != 1) {
        error = ISErrUnsupported;
        return false;
    }
    // Each channel's contributions per byte value.
    const double luma = mode == 1 ? 1.3584 : 1.402;
    const double c2Red = mode == 1 ? 1.8215 : 1.88, c1Green = mode == 1 ? -0.4302726 : -0.444066,
                 c2Green = mode == 1 ? -0.9271435 : -0.95692, c1Blue = mode == 1 ? 2.2179 : 2.289;
    double y[256], c2r[256], c1g[256], c2g[256], c1b[256];
    for (int v = 0; v < 256; ++v) {
        y[v] = luma * v;
        c2r[v] = c2Red * (v - 137);
        c1g[v] = c1Green * (v - 156);
        c2g[v] = c2Green * (v - 137);
        c1b[v] = c1Blue * (v - 156);
    }
    const ToneTable& tones = Tones(mode);
    const bool progress = ISHasProgressCallback();
    BYTE* p = pixels;
    for (UINT row = 0; row < height; ++row) {
        for (UINT x = 0; x < width; ++x, p += 3) {
            const BYTE lum = p[0], c1 = p[1], c2 = p[2];
            p[0] = Tone(tones, y[lum] + c2r[c2]);
            p[1] = Tone(tones, y[lum] + c1g[c1] + c2g[c2]);
            p[2] = Tone(tones, y[lum] + c1b[c1]);
        }
        if (!ISReportProgress(progress, row, height)) {
            error = ISErrCancelled;
            return false;
        }
    }
    return true;
}

BYTE* ISPCDReader::Read(CISIO* source, int* outWidth, int* outHeight, int level)
{
    BYTE head[3 * kISPCDSector];
    if (!source->ReadExact(head, sizeof head)) {
        error = ISErrBadPCD;
        return nullptr;
    }
    if (std::memcmp(head, "PCD_OPA", 7) == 0) {
        error = ISErrPCDOverview;
        return nullptr;
    }
    if (std::memcmp(head + kISPCDSector, "PCD", 3) != 0) {
        error = ISErrBadPCD;
        return nullptr;
    }
    const int mode = std::memcmp(head + kISPCDSector, "PCDS", 4) == 0 ? 0 : 1;
    const int orientation = head[kISPCDSector + 1538] & 3;

    level = ISPCDClampLevel(level);
    const UINT width = 192u << (level - 1), height = 128u << (level - 1);
    const uint64_t planeBytes = static_cast<uint64_t>(width) * height + 1;
    CISScratchBytes luma, chroma1, chroma2;
    if (!MakePlane(luma, planeBytes) || !MakePlane(chroma1, planeBytes) || !MakePlane(chroma2, planeBytes)) {
        error = ISErrNoMemory;
        return nullptr;
    }

    // The stored level: sector 4, 23 or 96, counted from just after sector 2.
    const int stored = level < 3 ? level : 3;
    const LONG sectors = stored == 1 ? 1 : stored == 2 ? 20 : 93;
    if (!source->Seek(sectors * static_cast<LONG>(kISPCDSector), kISSeekCurrent)) {
        error = ISErrRead;
        return nullptr;
    }
    const UINT sw = 192u << (stored - 1), sh = 128u << (stored - 1);
    for (UINT pair = 0; pair < sh / 2; ++pair) {
        if (!source->ReadExact(luma.Data() + static_cast<size_t>(2 * pair) * width, sw) ||
            !source->ReadExact(luma.Data() + static_cast<size_t>(2 * pair + 1) * width, sw) ||
            !source->ReadExact(chroma1.Data() + static_cast<size_t>(pair) * width, sw / 2) ||
            !source->ReadExact(chroma2.Data() + static_cast<size_t>(pair) * width, sw / 2)) {
            error = ISErrRead;
            return nullptr;
        }
    }

    // Each higher level doubles the one below; the 4base and 16base levels add their
    // residuals, the 4base one 4 sectors after the base image, the 16base one in the
    // 12th sector after the one where the 4base residuals ended.
    for (int next = 4; next <= level; ++next) {
        const UINT w = 192u << (next - 2), h = 128u << (next - 2); // the level below
        Interpolate(w, h, width, luma.Data());
        Interpolate(w / 2, h / 2, width, chroma1.Data());
        Interpolate(w / 2, h / 2, width, chroma2.Data());
        if (next == 6)
            break;
        bool placed;
        if (next == 4) {
            placed = source->Seek(4 * static_cast<LONG>(kISPCDSector), kISSeekCurrent);
        } else {
            DWORD position = 0;
            placed = source->GetPos(position);
            const uint64_t start = (static_cast<uint64_t>(position) / kISPCDSector + 12) * kISPCDSector;
            placed = placed && start <= LONG_MAX && source->Seek(static_cast<LONG>(start), kISSeekStart);
        }
        if (!placed) {
            error = ISErrRead;
            return nullptr;
        }
        if (!DecodeResiduals(source, 2 * w, 2 * h, width, planeBytes, luma.Data(), chroma1.Data(), chroma2.Data()))
            return nullptr;
    }
    Interpolate(width / 2, height / 2, width, chroma1.Data());
    Interpolate(width / 2, height / 2, width, chroma2.Data());

    const uint64_t bytes = 3ull * width * height;
    CISOutBufAllocator out;
    if (!out.Alloc(bytes)) {
        error = ISErrNoMemory;
        return nullptr;
    }
    BYTE* pixels = out.Data();
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        pixels[3 * i] = luma[i];
        pixels[3 * i + 1] = chroma1[i];
        pixels[3 * i + 2] = chroma2[i];
    }
    FreePlane(luma);
    FreePlane(chroma1);
    FreePlane(chroma2);

    UINT w = width, h = height;
    if (Convert(pixels, w, h, mode) && orientation != 0) {
        // Orientation 1 is turned a quarter counter-clockwise, 2 half, 3 a quarter clockwise.
        static const int kTurn[4] = {0, kISRotateCounterClockwise, kISRotateHalf, kISRotateClockwise};
        CISImgRotate rotate;
        if (rotate.RotateInPlace8(pixels, w, h, kTurn[orientation], 3)) {
            if (orientation != 2)
                std::swap(w, h);
        } else {
            error = rotate.error;
        }
    }
    *outWidth = static_cast<int>(w);
    *outHeight = static_cast<int>(h);
    return pixels;
}

BYTE* ISPCDGenericRead24(const ISGenericReadArgs& args, int& error)
{
    BYTE* pixels = img_ReadPCD(args.source, args.width, args.height, 3, 0);
    error = img_LastError();
    return pixels;
}

BYTE* ISPCDGenericReadDIB(const ISGenericReadArgs& args, int& error)
{
    BYTE* dib = img_ReadPCD(args.source, args.width, args.height, 3, kISReadDIB);
    error = img_LastError();
    return dib;
}

} // namespace VevArevoz

using namespace VevArevoz;

BYTE* img_ReadPCD(CISIO* source, int* width, int* height, int level, DWORD flags)
{
    static const char name[] = "img_ReadPCD";
    if (!ISReaderMayRead(source, name))
        return nullptr;
    if (!width || !height) {
        ISReportError(ISErrBadParam, name);
        return nullptr;
    }
    CISCallScope scope;
    ISPCDReader reader;
    if (!(flags & kISReadDIB)) {
        BYTE* pixels = reader.Read(source, width, height, level);
        ISReportError(reader.error, name);
        return pixels;
    }
    // The RGB pixels are a scratch block of plain global memory; the DIB is the
    // caller's, from the hooks when they are installed.
    ISSavedOutBufCallbacks hooks;
    BYTE* rgb = reader.Read(source, width, height, level);
    hooks.Restore();
    int error = reader.error;
    BYTE* dib = nullptr;
    if (rgb && !error) {
        const UINT w = static_cast<UINT>(*width), h = static_cast<UINT>(*height);
        CISOutBufAllocator out;
        CISDIBOp build;
        if (!out.Alloc(kISDIBHeaderSize + ISDIBStride(w, 24) * h))
            error = ISErrNoMemory;
        else if (!(dib = build.ISRGBToDIB(rgb, w, h, 3 * w, 0, out.Data())))
            error = build.error;
    }
    if (rgb)
        ISWipeAndFreeBlock(rgb, 3ull * static_cast<UINT>(*width) * static_cast<UINT>(*height));
    ISReportError(error, name);
    return dib;
}
