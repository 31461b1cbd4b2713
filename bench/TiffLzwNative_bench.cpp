// Reading of LZW TIFF photographs by the native Linux build of the image library (the
// clang build of imaging/native with QUORVEL_SANITIZER=none), next to Pillow reading
// the same files. scripts/bench makes the files (bench/tiff_lzw_photos.py: ImageMagick,
// strips of 3 rows, with and without the predictor), times Pillow on them and runs
//   tiff_lzw_native_bench FOLDER "name/reused=ms name/fresh=ms ..."
// Each file is read as RGB from memory on the calling thread alone (the worker pool is
// not started), timed twice as Pillow is: with the memory of the previous image serving
// the next (img_ReadTIFF at 24 bits into one block that output hooks hand back every
// time; Pillow with its block cache on), which leaves the decoding alone, and with new
// memory from the system for every read (img_ReadImage, as one picture is opened; the
// first write to each page costs the system a fault). The best run of at least five and
// at least a second, in milliseconds; a ratio above 1 means the reader is faster. The
// reused figure holds a cost the Windows build does not have: the native stand-in for
// IsBadWritePtr, with which the library checks a block that output hooks hand it, probes
// every page through a pipe (for this image some 35,000 system calls, tens of ms).
#include "imaging/ImgApi.h"
#include "imaging/base/Platform.h"

#include "bench/LzwFigures.h"
#include "bench/MemoryReads.h"
#include "bench/ReusedBlock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The best time of `read` (which returns false when it fails), in milliseconds; 0 when
// a read fails.
template <typename Read>
double BestMilliseconds(Read read)
{
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    double best = 0;
    for (int round = 0; round < 5 || (round < 100 && Clock::now() - begin < std::chrono::seconds(1)); ++round) {
        const auto start = Clock::now();
        if (!read())
            return 0;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        best = round == 0 ? ms : std::min(best, ms);
    }
    return best;
}

// img_ReadImage (mode 0: RGB) over the file in memory: a new block every time.
double FreshMilliseconds(const std::vector<BYTE>& file)
{
    return BestMilliseconds([&] { return ReadImageFromMemory(file) > 0; });
}

// img_ReadTIFF at 24 bits (the reading img_ReadImage does for mode 0) into the reused
// block.
double ReusedMilliseconds(const std::vector<BYTE>& file)
{
    CReusedBlock block;
    return BestMilliseconds([&] { return ReadTiffFromMemory(file) > 0; });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tiff_lzw_native_bench FOLDER \"name/reused=ms name/fresh=ms ...\" (Pillow)\n");
        return 2;
    }
    LzwTimes pillow = ParseLzwTimes(argv[2]);
    bool ok = !pillow.empty();
    PrintLzwHeading("native build (clang)");
    for (auto& [name, theirs] : pillow) {
        std::ifstream in(fs::path(argv[1]) / name, std::ios::binary);
        const std::vector<BYTE> file{std::istreambuf_iterator<char>(in), {}};
        const double reused = file.empty() ? 0 : ReusedMilliseconds(file);
        const double fresh = file.empty() ? 0 : FreshMilliseconds(file);
        ok = ok && reused > 0 && fresh > 0;
        PrintLzwLine(name, true, reused, theirs["reused"]);
        PrintLzwLine("", false, fresh, theirs["fresh"]);
    }
    return ok ? 0 : 1;
}
