// The TIFF reader's direct path for the common page: strips of 8-bit RGB or gray
// samples, uncompressed or LZW, Deflate or PackBits compressed, stored top-down. Each
// strip is decoded straight into the output's rows (RGB at 24 bits) or into a strip
// buffer that is widened to RGB or RGBA, instead of going through libtiff's RGBA raster,
// which is then turned upside down and narrowed again. The pixels are those of the RGBA
// conversion: for these pages it only copies the samples.
//
// LZW strips are decoded here (TiffLzw.h) and Deflate strips by libdeflate, then undone
// of the horizontal predictor; with enough strips that happens on the library's worker
// pool, each worker taking its strips' raw bytes where a source held in memory holds
// them or reading them from the source itself, past libtiff (a libtiff handle serves one
// thread), into the block it keeps from job to job. A strip neither decoder takes, and
// every strip of the other compressions, is libtiff's to decode and, when it cannot, to
// report.
#include "imaging/readers/TiffReader.h"

#include "imaging/Errors.h"
#include "imaging/base/LibraryGlobals.h"
#include "imaging/base/Platform.h"
#include "imaging/base/ThreadPool.h"
#include "imaging/base/ThreadState.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"
#include "imaging/io/OutBufAllocator.h"
#include "imaging/io/ReaderLayout.h"
#include "imaging/readers/TiffInternal.h"
#include "imaging/readers/TiffLzw.h"

#include <libdeflate.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace VevArevoz {

namespace {

enum class Decoder { LibTiff, LZW, Deflate };

bool CompressionTaken(uint16_t compression)
{
    return compression == COMPRESSION_NONE || compression == COMPRESSION_LZW ||
           compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE ||
           compression == COMPRESSION_PACKBITS;
}

// Gray bytes as R, G, B: four pixels at a time as three 32-bit words (the bytes store
// one at a time, each re-read after the last, when the compiler must assume that source
// and target overlap).
void GrayToRGB(const BYTE* from, BYTE* to, UINT count)
{
    static_assert(std::endian::native == std::endian::little, "the words are built little-endian");
    UINT x = 0;
    for (; x + 4 <= count; x += 4, to += 12) {
        uint32_t g;
        std::memcpy(&g, from + x, 4);
        const uint32_t g0 = g & 0xFF, g1 = g >> 8 & 0xFF, g2 = g >> 16 & 0xFF, g3 = g >> 24;
        const uint32_t words[3] = {g0 * 0x010101u | g1 << 24, g1 * 0x0101u | g2 * 0x01010000u,
                                   g2 | g3 * 0x01010100u};
        std::memcpy(to, words, 12);
    }
    for (; x < count; ++x, to += 3)
        to[0] = to[1] = to[2] = from[x];
}

// `count` pixels of `samples` bytes (1 gray, 3 RGB) as R, G, B or R, G, B, 255.
void Widen(const BYTE* from, BYTE* to, UINT count, UINT samples, UINT outBytes)
{
    if (samples == 1 && outBytes == 3) {
        GrayToRGB(from, to, count);
    } else if (samples == 1) {
        for (UINT x = 0; x < count; ++x, to += 4) {
            to[0] = to[1] = to[2] = from[x];
            to[3] = 255;
        }
    } else {
        for (UINT x = 0; x < count; ++x, from += 3, to += 4) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = 255;
        }
    }
}

// Undoes the horizontal predictor of `rows` rows of `rowBytes` bytes of 1 (gray) or 3
// (RGB) samples a pixel: each sample adds the one `samples` bytes before it. The running
// sums stay in registers: read back from the row, each would wait for the store just
// made.
void UndoPredictor(BYTE* data, UINT rows, size_t rowBytes, UINT samples)
{
    for (UINT r = 0; r < rows; ++r) {
        BYTE* row = data + r * rowBytes;
        if (samples == 3) {
            BYTE red = row[0], green = row[1], blue = row[2];
            for (size_t i = 3; i + 3 <= rowBytes; i += 3) {
                row[i] = red = static_cast<BYTE>(red + row[i]);
                row[i + 1] = green = static_cast<BYTE>(green + row[i + 1]);
                row[i + 2] = blue = static_cast<BYTE>(blue + row[i + 2]);
            }
        } else {
            BYTE gray = row[0];
            for (size_t i = 1; i < rowBytes; ++i)
                row[i] = gray = static_cast<BYTE>(gray + row[i]);
        }
    }
}

struct DeflateFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
using DeflateDecoder = std::unique_ptr<libdeflate_decompressor, DeflateFree>;

// The page and its output: where each strip's rows go and how they are made.
struct StripPlan {
    TIFF* tiff;
    UINT width;
    UINT height;
    UINT rows;          // rows per strip
    size_t scanline;    // bytes of a stored row
    UINT samples;       // 1 gray, 3 RGB
    UINT outBytes;      // 3 or 4
    uint64_t stride;    // bytes of an output row
    bool inPlace;       // stored rows are output rows
    Decoder decoder;
    uint16_t predictor;
    BYTE* out;

    UINT Strips() const { return (height + rows - 1) / rows; }
    UINT RowsOf(UINT strip) const { return std::min(rows, height - strip * rows); }
    size_t BytesOf(UINT strip) const { return RowsOf(strip) * scanline; }
    BYTE* Rows(UINT strip) const { return out + stride * strip * rows; }
    // Where strip `strip` is decoded to: its output rows, or `scratch`.
    BYTE* Target(UINT strip, BYTE* scratch) const { return inPlace ? Rows(strip) : scratch; }
    // The decoded strip at `target` into its output rows.
    void Place(UINT strip, const BYTE* target) const
    {
        if (inPlace)
            return;
        for (UINT r = 0; r < RowsOf(strip); ++r)
            Widen(target + r * scanline, Rows(strip) + r * stride, width, samples, outBytes);
    }

    // A strip's raw bytes decoded here, the predictor undone; false when the decoder
    // does not take them.
    bool DecodeRaw(UINT strip, const BYTE* raw, size_t rawSize, BYTE* target, libdeflate_decompressor* deflate) const
    {
        const size_t bytes = BytesOf(strip);
        bool decoded = false;
        if (decoder == Decoder::LZW) {
            decoded = ISTIFFDecodeLZW(raw, rawSize, target, bytes);
        } else if (decoder == Decoder::Deflate && deflate) {
            size_t actual = 0;
            decoded = libdeflate_zlib_decompress(deflate, raw, rawSize, target, bytes, &actual) == LIBDEFLATE_SUCCESS &&
                      actual == bytes;
        }
        if (decoded && predictor == PREDICTOR_HORIZONTAL)
            UndoPredictor(target, RowsOf(strip), scanline, samples);
        return decoded;
    }

    // A strip through libtiff's own decoder; false when libtiff cannot decode it.
    bool DecodeByLibTiff(UINT strip, BYTE* target) const
    {
        return TIFFReadEncodedStrip(tiff, strip, target, static_cast<tmsize_t>(BytesOf(strip))) >= 0;
    }
};

// A strip's raw bytes as stored; false when they cannot be read whole.
bool ReadRaw(TIFF* tiff, UINT strip, BYTE* raw, uint64_t size)
{
    return size > 0 && size <= 0x7FFFFFFF &&
           TIFFReadRawStrip(tiff, strip, raw, static_cast<tmsize_t>(size)) == static_cast<tmsize_t>(size);
}

// Whether a strip's stored bytes lie wholly inside the first `sourceSize` bytes of the
// source; `size` becomes the byte count the directory claims for it (0 when empty).
bool StripInside(TIFF* tiff, UINT strip, DWORD sourceSize, uint64_t& size)
{
    const uint64_t at = TIFFGetStrileOffset(tiff, strip);
    size = TIFFGetStrileByteCount(tiff, strip);
    return size > 0 && at <= sourceSize && size <= sourceSize - at;
}

// A strip's raw bytes where they lie in a source held in memory (`file`, `fileSize`
// bytes); null when the strip is empty or does not lie wholly inside.
const BYTE* RawInPlace(TIFF* tiff, UINT strip, const BYTE* file, DWORD fileSize, uint64_t& size)
{
    const bool inside = StripInside(tiff, strip, fileSize, size);
    return file && inside ? file + TIFFGetStrileOffset(tiff, strip) : nullptr;
}

// The strips one after the other on this thread, with progress after each. 0, 20 when
// libtiff cannot decode a strip, 14 when cancelled, 1 without memory.
int DecodeInTurn(const StripPlan& plan, CISIO* source)
{
    CISScratchBytes scratch, raw;
    if (!plan.inPlace && !scratch.Resize(static_cast<UINT>(plan.rows * plan.scanline)))
        return ISErrNoMemory;
    DeflateDecoder deflate(plan.decoder == Decoder::Deflate ? libdeflate_alloc_decompressor() : nullptr);
    const bool progress = ISHasProgressCallback();
    DWORD fileSize = 0;
    const BYTE* file = source->InPlace(fileSize);
    // The strip buffer is sized by the byte count the directory claims: only a count
    // that the source can hold is believed (a few bytes of file may claim 2 GB).
    DWORD sourceSize = 0;
    if (!file && !source->GetSize(sourceSize))
        sourceSize = 0;
    for (UINT strip = 0; strip < plan.Strips(); ++strip) {
        BYTE* target = plan.Target(strip, scratch.Data());
        bool own = false;
        if (plan.decoder != Decoder::LibTiff) {
            uint64_t stored = 0;
            const BYTE* bytes = RawInPlace(plan.tiff, strip, file, fileSize, stored);
            if (!bytes && !file && StripInside(plan.tiff, strip, sourceSize, stored) && stored <= 0x7FFFFFFF &&
                (raw.Count() >= stored || raw.Resize(static_cast<UINT>(stored))) &&
                ReadRaw(plan.tiff, strip, raw.Data(), stored))
                bytes = raw.Data();
            own = bytes && plan.DecodeRaw(strip, bytes, static_cast<size_t>(stored), target, deflate.get());
        }
        if (!own && !plan.DecodeByLibTiff(strip, target))
            return ISErrTIFFDecode;
        plan.Place(strip, target);
        if (!ISReportProgress(progress, strip * plan.rows, plan.height))
            return ISErrCancelled;
    }
    return ISErrNone;
}

// Where a strip's raw bytes are: in a source held in memory, or `size` bytes at
// `offset` of a source read on the workers; `size` 0 when they are not wholly inside the
// source.
struct RawStrip {
    const BYTE* at = nullptr;
    uint64_t offset = 0;
    size_t size = 0;
};

// A worker's reads of its strips from a source not held in memory, through a window of
// the source as libtiff's reads go (TiffReader.cpp): a strip that lies in the window is
// taken from it; a small one that does not fills the window from its start on, once the
// window has handed out a quarter of its size since it was filled (strips stored out of
// order, far apart, are then each read alone instead of filling a window each); a large
// one is read alone. Strips of a few bytes thus cost a read of the system for many of
// them, and the window is filled with no more than four times the bytes asked for.
class StripReader {
public:
    // The window of `capacity` bytes at `window`, no fewer than the largest strip.
    StripReader(CISIO* source, BYTE* window, size_t capacity) : m_source(source), m_window(window), m_capacity(capacity)
    {
    }

    // The strip's `size` bytes at `offset`; null when the source cannot give them all.
    const BYTE* Read(uint64_t offset, size_t size)
    {
        if (offset >= m_at && offset - m_at + size <= m_bytes) {
            m_served += size;
            return m_window + (offset - m_at);
        }
        const bool fill = size < m_capacity / 4 && (m_bytes == 0 || m_served >= m_capacity / 4);
        m_at = offset;
        m_bytes = m_source->ReadAt(offset, m_window, static_cast<DWORD>(fill ? m_capacity : size));
        m_served = size;
        return m_bytes >= size ? m_window : nullptr;
    }

private:
    CISIO* m_source;
    BYTE* m_window;
    size_t m_capacity;
    uint64_t m_at = 0;
    size_t m_bytes = 0;
    size_t m_served = 0;
};

// The window a worker reads its strips through: a few strips of a photograph.
constexpr size_t kReadWindowBytes = 256 * 1024;

// One worker's share of the strips: [first, end).
struct StripJob : CISThreadData {
    const StripPlan* plan = nullptr;
    const RawStrip* raw = nullptr;
    CISIO* source = nullptr; // read from for the strips not held in memory
    size_t windowBytes = 0;  // the read window, when the strips are read
    BYTE* failed = nullptr;  // per strip: 1 when libtiff is to decode it
    UINT first = 0;
    UINT end = 0;
};

int DecodeJob(CISThreadData* data)
{
    auto* job = static_cast<StripJob*>(data);
    const StripPlan& plan = *job->plan;
    job->jobError = ISErrNone;
    // The decoded strip and the read window share the worker's kept block: a fresh one
    // for every band would map new pages, one fault each, and a block of all the raw
    // strips of a large picture, many megabytes, costs that for every read.
    const size_t stripBytes = plan.inPlace ? 0 : plan.rows * plan.scanline;
    const size_t blockBytes = stripBytes + job->windowBytes;
    CISJobScratch scratch;
    BYTE* block = blockBytes ? scratch.Take(static_cast<UINT>(blockBytes)) : nullptr;
    DeflateDecoder deflate(plan.decoder == Decoder::Deflate ? libdeflate_alloc_decompressor() : nullptr);
    if (blockBytes && !block)
        return job->jobError = ISErrNoMemory;
    StripReader reader(job->source, block + stripBytes, job->windowBytes);
    for (UINT strip = job->first; strip < job->end; ++strip) {
        if (job->cancel.load())
            return job->jobError = ISErrCancelled;
        BYTE* target = plan.Target(strip, block);
        const RawStrip& raw = job->raw[strip];
        const BYTE* bytes = job->failed[strip] ? nullptr : raw.at ? raw.at : reader.Read(raw.offset, raw.size);
        if (bytes && plan.DecodeRaw(strip, bytes, raw.size, target, deflate.get()))
            plan.Place(strip, target);
        else
            job->failed[strip] = 1;
        job->progress.store((strip + 1 - job->first) * 100.0 / (job->end - job->first));
    }
    return ISErrNone;
}

// The strips on the worker pool, then those the decoders did not take through libtiff.
// A source held in memory is decoded where it lies; from any other each worker reads its
// strips itself (StripReader). As DecodeInTurn; -1 when the strips cannot be shared out
// (the caller decodes in turn).
int DecodeOnPool(const StripPlan& plan, CISIO* source)
{
    const UINT strips = plan.Strips();
    DWORD sourceSize = 0;
    CISArray<RawStrip> rawStrips;
    CISArray<BYTE> failed;
    if (!source->GetSize(sourceSize) || !rawStrips.Resize(strips) || !failed.Resize(strips))
        return -1;
    // Only byte counts that lie inside the source are believed (a few bytes of file may
    // claim 2 GB); a strip whose bytes do not is left to libtiff.
    DWORD fileSize = 0;
    const BYTE* file = source->InPlace(fileSize);
    for (UINT strip = 0; strip < strips; ++strip) {
        RawStrip& raw = rawStrips[strip];
        uint64_t size = 0;
        if (StripInside(plan.tiff, strip, file ? fileSize : sourceSize, size)) {
            raw.offset = TIFFGetStrileOffset(plan.tiff, strip);
            raw.at = file ? file + raw.offset : nullptr;
            raw.size = static_cast<size_t>(size);
        }
        failed[strip] = raw.size ? 0 : 1;
    }

    const UINT slices = ISGetSliceCount();
    CISArray<RECT> bands;
    ISSplitRows(bands, 1, strips, slices);
    std::vector<std::unique_ptr<StripJob>> records;
    CISArray<CISThreadData*> jobs;
    if (bands.Count() != slices || !jobs.Resize(slices))
        return ISErrNoMemory;
    const uint64_t stripBytes = plan.inPlace ? 0 : uint64_t{plan.rows} * plan.scanline;
    for (UINT i = 0; i < slices; ++i) {
        auto job = std::make_unique<StripJob>();
        job->plan = &plan;
        job->raw = rawStrips.Data();
        job->source = file ? nullptr : source;
        job->failed = failed.Data();
        job->first = static_cast<UINT>(bands[i].top);
        job->end = static_cast<UINT>(bands[i].bottom);
        if (!file) {
            job->windowBytes = kReadWindowBytes;
            for (UINT strip = job->first; strip < job->end; ++strip)
                job->windowBytes = std::max(job->windowBytes, rawStrips[strip].size);
        }
        if (stripBytes + job->windowBytes > 0x7FFFFFFF)
            return -1;
        jobs[i] = job.get();
        records.push_back(std::move(job));
    }
    const int result = ISLibraryGlobals().pool.RunJobs(DecodeJob, jobs);
    // The workers' reads left the source's position anywhere.
    if (!file)
        source->Rewind();
    if (result)
        return result;
    CISScratchBytes scratch;
    if (!plan.inPlace && !scratch.Resize(static_cast<UINT>(plan.rows * plan.scanline)))
        return ISErrNoMemory;
    for (UINT strip = 0; strip < strips; ++strip) {
        if (!failed[strip])
            continue;
        BYTE* target = plan.Target(strip, scratch.Data());
        if (!plan.DecodeByLibTiff(strip, target))
            return ISErrTIFFDecode;
        plan.Place(strip, target);
    }
    return ISErrNone;
}

} // namespace

bool ISTIFFReader::ReadDirectStrips(ISTIFFReadContext& context, int* width, int* height, BYTE*& pixels)
{
    TIFF* tiff = context.tiff;
    const int depth = context.depth;
    if ((depth != 24 && depth != 32) || (context.flags & (kISTIFFDIB | kISTIFFPadRows | kISTIFFBlueFirst)) ||
        TIFFIsTiled(tiff))
        return false;
    uint16_t bits = 1, samples = 1, extra = 0, planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
    uint16_t format = SAMPLEFORMAT_UINT, photometric = 0, orientation = ORIENTATION_TOPLEFT;
    uint16_t predictor = PREDICTOR_NONE, fillOrder = FILLORDER_MSB2LSB;
    uint16_t* kinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra, &kinds);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_FILLORDER, &fillOrder);
    if (!(context.flags & kISTIFFIgnoreOrientation))
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        return false;
    const bool rgb = photometric == PHOTOMETRIC_RGB && samples == 3;
    const bool gray = photometric == PHOTOMETRIC_MINISBLACK && samples == 1;
    if (!(rgb || gray) || bits != 8 || extra != 0 || planar != PLANARCONFIG_CONTIG || format != SAMPLEFORMAT_UINT ||
        orientation != ORIENTATION_TOPLEFT || !CompressionTaken(compression))
        return false;

    uint32_t w = 0, h = 0, rows = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
    if (rows == 0 || rows > h)
        rows = h;
    const tmsize_t scanline = TIFFScanlineSize(tiff);
    if (scanline <= 0 || static_cast<uint64_t>(scanline) != uint64_t{w} * samples ||
        uint64_t{rows} * static_cast<uint64_t>(scanline) > 0x7FFFFFFF)
        return false;

    pixels = nullptr;
    ISRowLayout layout;
    if (!ISImageLayout(w, h, static_cast<UINT>(depth), false, layout, error))
        return true;
    // Strips in the standard bit order, without a predictor or with the horizontal one,
    // are decoded here.
    Decoder decoder = Decoder::LibTiff;
    if (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE ||
        compression == COMPRESSION_DEFLATE) {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_PREDICTOR, &predictor);
        if (fillOrder == FILLORDER_MSB2LSB && (predictor == PREDICTOR_NONE || predictor == PREDICTOR_HORIZONTAL))
            decoder = compression == COMPRESSION_LZW ? Decoder::LZW : Decoder::Deflate;
    }
    const uint64_t bytes = layout.stride * layout.height;
    CISOutBufAllocator block;
    if (!block.Alloc(bytes)) {
        error = ISErrNoMemory;
        return true;
    }
    // Every byte of the block is written: its pages are brought in ahead, far fewer calls
    // than the faults of the decoders' first writes.
    ISPopulatePages(block.Data(), static_cast<size_t>(bytes));
    // RGB rows at 24 bits are the stored rows: strips are decoded into the output itself.
    const StripPlan plan = {tiff,   w,         h,          rows,    static_cast<size_t>(scanline), samples,
                            static_cast<UINT>(depth / 8), layout.stride, rgb && depth == 24, decoder, predictor,
                            block.Data()};
    int result = -1;
    if (decoder != Decoder::LibTiff && ISCutIntoBands(0, plan.Strips()))
        result = DecodeOnPool(plan, context.source);
    if (result < 0)
        result = DecodeInTurn(plan, context.source);
    if (result != ISErrNone) {
        error = result;
        ISTIFFDiscard(block, bytes);
        return true;
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    pixels = block.Data();
    return true;
}

} // namespace VevArevoz
