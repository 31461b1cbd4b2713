// Reading of LZW and Deflate TIFF files, next to Pillow reading the same files in the
// same run. Two kinds of file, all made by Pillow (the tiffcp ones from Pillow's):
// - a 6000 x 4000 RGB photograph (smooth light and shade under a fine grain), LZW in
//   Pillow's default strips of 64 KB (3 rows), plain and with the horizontal predictor.
//   Read as the program reads it, with the worker pool started (a new block of global
//   memory for every image), next to Pillow as it runs by default (one thread, its
//   allocator handing the memory of the previous image to the next); and, before the
//   pool starts, the decoding alone on one thread each: the reader through output hooks
//   that hand back one block, Pillow with its block cache on;
// - a 2048 x 2048 RGB image like a photograph and its gray version, in Pillow's strips
//   and in tiffcp's strips of 8 rows with the horizontal predictor, LZW and Deflate,
//   read with the pool on as in the program: their many strips are decoded on it.
// Each file is read as RGB from memory, by the reader as the program opens images
// (img_ReadImage) or as a TIFF at 24 bits (img_ReadTIFF, the same decoding) when the
// hooks give the memory, and by Pillow (open, load, and for the gray files the
// conversion to RGB); on both sides the best run of at least five and at least a
// quarter second, in megabytes of RGB pixels per second. A ratio above 1 means the
// reader is faster.
// Then, when scripts/bench gives them, the TIFF photographs of bench/tiff_photos.py
// (uncompressed, Deflate and LZW, with and without the predictor), each read as the
// program reads a picture from a file and from memory, with the pool started, next to
// Pillow (TiffPhotographs below). Last, files whose strips' byte counts all run to the
// end of the file (see StripCountsReachingTheEnd below): their read time at three strip
// counts, from a file and from memory.
#include "imaging/ImgApi.h"
#include "imaging/base/Platform.h"

#include "bench/BestRate.h"
#include "bench/PictureReads.h"
#include "bench/ReusedBlock.h"
#include "bench/TiffPhotos.h"
#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Writes the files into the folder given as sys.argv[1]; with a second argument, the
// folder's files are instead each read by Pillow and their rates printed, one
// "name memory rate" line a file and way of timing: every file "default" (Pillow's
// allocator as it is), the photographs "reused" too (Pillow's block cache on).
const char kProgram[] = R"(
import io, os, subprocess, sys, time
from PIL import Image, ImageFilter
d = sys.argv[1]
def p(n): return os.path.join(d, n)
def rate(name):
    data = open(p(name), 'rb').read()
    best = 0.0
    begin = time.perf_counter()
    rounds = 0
    while rounds < 5 or (rounds < 200 and time.perf_counter() - begin < 0.25):
        start = time.perf_counter()
        im = Image.open(io.BytesIO(data)); im.load()
        if im.mode != 'RGB':
            im = im.convert('RGB')
        best = max(best, im.width * im.height * 3 / 1e6 / (time.perf_counter() - start))
        del im
        rounds += 1
    return best
if len(sys.argv) > 2:
    names = sorted(os.listdir(d))
    photos = [n for n in names if n.startswith('photo')]
    for n in names:
        print(n, 'default', rate(n))
    # Reused: Pillow's own cache keeps the blocks of one image for the next.
    Image.core.set_blocks_max(64)
    for n in photos:
        print(n, 'reused', rate(n))
    sys.exit(0)
W = H = 2048
ramp = Image.linear_gradient('L').resize((W, H))
noise = Image.effect_noise((W, H), 24)
rgb = Image.merge('RGB', (ramp, ramp.rotate(90), Image.blend(ramp.rotate(45), noise, 0.3)))
rgb = Image.blend(rgb, Image.merge('RGB', (noise, noise, noise)), 0.15)
gray = rgb.convert('L')
for name, image in (('rgb', rgb), ('gray', gray)):
    image.save(p(name + '_lzw.tif'), compression='tiff_lzw')
    image.save(p(name + '_deflate.tif'), compression='tiff_adobe_deflate')
    image.save(p(name + '.tif'))
    for c in ('lzw', 'zip'):
        subprocess.run(['tiffcp', '-c', c + ':2', '-r', '8', p(name + '.tif'), p(name + '_' + c + '_predictor.tif')],
                       check=True)
    os.remove(p(name + '.tif'))
# The photograph: light and shade at two scales (noise of a few hundred points widened
# smoothly), a ramp, and a grain of about two levels.
W, H = 6000, 4000
def smooth(w, h, sigma):
    return Image.effect_noise((w, h), sigma).resize((W, H), Image.BICUBIC)
grain = Image.effect_noise((W, H), 32).filter(ImageFilter.GaussianBlur(0.6))
ramp = Image.linear_gradient('L').resize((W, H))
channels = []
for k in range(3):
    c = Image.blend(smooth(8 + k, 6 + k, 70), ramp.rotate(40 * k), 0.35)
    c = Image.blend(c, smooth(300 + 7 * k, 200 + 5 * k, 40), 0.3)
    channels.append(Image.blend(c, grain, 0.15))
photo = Image.merge('RGB', channels)
photo.save(p('photo_lzw.tif'), compression='tiff_lzw')
photo.save(p('photo_lzw_predictor.tif'), compression='tiff_lzw', tiffinfo={317: 2})
)";

std::vector<BYTE> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// Megabytes of RGB pixels a second of `read` (which returns the pixels' bytes, 0 when
// it fails); 0, and `ok` false, when a read fails.
template <typename Read>
double Rate(Read read, bool& ok)
{
    size_t pixelBytes = read();
    bool all = pixelBytes > 0;
    const double rate = BestMBps([&] { all = read() > 0 && all; }, pixelBytes);
    ok = ok && all;
    return all ? rate : 0;
}

// img_ReadImage (mode 0: RGB) over the file in memory: the output is a new block of
// global memory every time.
double ReaderRate(const std::vector<BYTE>& file, bool& ok)
{
    return Rate([&] { return ReadImageFromMemory(file); }, ok);
}

// img_ReadTIFF at 24 bits (the reading img_ReadImage does for mode 0) into the reused
// block.
double ReusedBlockRate(const std::vector<BYTE>& file, bool& ok)
{
    CReusedBlock block;
    return Rate([&] { return ReadTiffFromMemory(file); }, ok);
}

// ---- Strips whose byte counts run to the end of the file ----

void PutU16(std::vector<BYTE>& out, size_t at, uint32_t value)
{
    out[at] = static_cast<BYTE>(value);
    out[at + 1] = static_cast<BYTE>(value >> 8);
}

void PutU32(std::vector<BYTE>& out, size_t at, uint32_t value)
{
    PutU16(out, at, value & 0xFFFF);
    PutU16(out, at + 2, value >> 16);
}

// A gray page 4 pixels wide in `strips` strips of one row, LZW-coded (a clear code, four
// literals and the end code, 9 bits each), whose every byte count claims all the file
// from the strip's start on: the strips, then the directory, then its offsets and counts.
std::vector<BYTE> StripsReachingTheEnd(uint32_t strips)
{
    constexpr size_t kStrip = 7, kEntries = 9;
    const size_t directory = 8 + kStrip * strips, arrays = directory + 2 + 12 * kEntries + 4;
    std::vector<BYTE> file(arrays + 8 * size_t{strips}, 0);
    const auto total = static_cast<uint32_t>(file.size());
    file[0] = file[1] = 'I';
    file[2] = 42;
    PutU32(file, 4, static_cast<uint32_t>(directory));
    for (uint32_t y = 0; y < strips; ++y) {
        uint64_t bits = 0;
        for (const uint32_t code : {256u, y % 256, (y + 3) % 256, (y + 6) % 256, (y + 9) % 256, 257u})
            bits = bits << 9 | code;
        bits <<= 64 - 54; // the 54 bits from the top, the last byte padded
        for (size_t k = 0; k < kStrip; ++k)
            file[8 + kStrip * y + k] = static_cast<BYTE>(bits >> (56 - 8 * k));
        PutU32(file, arrays + 4 * y, static_cast<uint32_t>(8 + kStrip * y));
        PutU32(file, arrays + 4 * (size_t{strips} + y), total - static_cast<uint32_t>(8 + kStrip * y));
    }
    const uint32_t entries[kEntries][3] = {
        {256, 4, 4}, {257, 4, strips}, {258, 3, 8}, {259, 3, 5}, {262, 3, 1},
        {273, 4, static_cast<uint32_t>(arrays)}, {277, 3, 1}, {278, 4, 1},
        {279, 4, static_cast<uint32_t>(arrays + 4 * size_t{strips})},
    };
    PutU16(file, directory, kEntries);
    for (size_t i = 0; i < kEntries; ++i) {
        const size_t at = directory + 2 + 12 * i;
        const bool array = entries[i][0] == 273 || entries[i][0] == 279;
        PutU16(file, at, entries[i][0]);
        PutU16(file, at + 2, entries[i][1]);
        PutU32(file, at + 4, array ? strips : 1);
        if (entries[i][1] == 3)
            PutU16(file, at + 8, entries[i][2]);
        else
            PutU32(file, at + 8, entries[i][2]);
    }
    return file;
}

// Seconds of the best read of the page through img_ReadImage (as the program opens
// pictures), from the file at `path` or from `file` in memory; 0 when a read fails.
double StripReadSeconds(const std::vector<BYTE>& file, const fs::path& path, bool fromFile, bool& ok)
{
    bool all = true;
    const double rate = BestMBps(
        [&] {
            VevArevoz::CISIO* source = fromFile ? img_OpenFileSourceW(path.c_str())
                                                : img_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
            int width = 0, height = 0;
            BYTE* pixels = img_ReadImage(source, &width, &height, 0, 0);
            all = all && pixels && img_LastError() == 0;
            VevArevoz::ISGlobalFreeBlock(pixels);
            img_CloseSource(source);
        },
        file.size());
    ok = ok && all;
    return all ? file.size() / 1e6 / rate : 0;
}

// The same page at 65,536, 131,072 and 262,144 strips: when reading costs in proportion
// to the file, the time a strip stays the same as the strips double.
void StripCountsReachingTheEnd(const fs::path& folder, bool& ok)
{
    printf("Strips whose byte counts all run to the end of the file (one-row LZW strips of 4 gray pixels), the "
           "reader with its pool:\n");
    double first[2] = {0, 0};
    for (const uint32_t strips : {65536u, 131072u, 262144u}) {
        const std::vector<BYTE> file = StripsReachingTheEnd(strips);
        const fs::path path = folder / ("strips_" + std::to_string(strips) + ".tif");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                     static_cast<std::streamsize>(file.size()));
        printf("  %6u strips, %4.1f MB:", strips, file.size() / 1e6);
        for (const bool fromFile : {true, false}) {
            const double seconds = StripReadSeconds(file, path, fromFile, ok);
            const double perStrip = seconds * 1e6 / strips;
            if (!first[fromFile])
                first[fromFile] = perStrip;
            printf("   %s %6.3f s, %5.2f us a strip (x %.2f)%s", fromFile ? "from a file" : "from memory", seconds,
                   perStrip, perStrip / first[fromFile], seconds > 0 ? "" : "  FAILED");
        }
        printf("\n");
    }
    printf("  (x: the time a strip against the fewest strips; it stays near 1 when the time grows with the file)\n");
}

// The TIFF photographs that scripts/bench writes with ImageMagick into the folder
// QUORVEL_BENCH_TIFF (bench/tiff_photos.py, whose Linux path is QUORVEL_BENCH_TIFF_SCRIPT),
// each read as the program reads a picture (img_ReadImage, RGB, a new block every time,
// the worker pool started) from the file and from its bytes in memory, next to
// Pillow's times for the same file, taken by the script right before. False when a read
// fails or Pillow's times are missing; nothing when the folder is not given (the
// benchmark run on its own).
bool TiffPhotographs()
{
    const char* folder = std::getenv("QUORVEL_BENCH_TIFF");
    const char* script = std::getenv("QUORVEL_BENCH_TIFF_SCRIPT");
    if (!folder || !*folder || !script || !*script)
        return true;
    PrintPhotoHeading("Windows build (MinGW gcc)");
    const fs::path photos(folder);
    bool ok = true;
    for (const char* name : kTiffPhotos) {
        const HostToolResult timed =
            RunHostTool({"/usr/bin/python3", script, "time", HostPath(photos.wstring()), name});
        auto pillow = ParsePillowTimes(timed.exitCode == 0 ? timed.out : std::string());
        const fs::path path = photos / name;
        const std::vector<BYTE> file = ReadAll(path);
        const PhotoTimes fromFile = BestTimes([&] { return ReadImageFromFile(path.wstring()); });
        const PhotoTimes fromMemory = BestTimes([&] { return ReadImageFromMemory(file); });
        ok = PrintPhotoLine(name, "from a file", fromFile, pillow["file"]) && ok;
        ok = PrintPhotoLine("", "from memory", fromMemory, pillow["memory"]) && ok;
    }
    return ok;
}

} // namespace

int wmain()
{
    if (!HostToolsAvailable()) {
        printf("TIFF bench: needs the host-tool runner (scripts/bench)\n");
        return 1;
    }
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const fs::path folder = fs::path(temp) / L"quorvel-tiff-bench";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    const std::string host = HostPath(folder.wstring());
    HostToolResult made = RunHostPython(kProgram, {host});
    HostToolResult timed = RunHostPython(kProgram, {host, "time"});
    if (made.exitCode != 0 || timed.exitCode != 0) {
        printf("TIFF bench: Pillow failed: %s%s\n", made.err.c_str(), timed.err.c_str());
        fs::remove_all(folder, ec);
        return 1;
    }
    std::map<std::string, std::map<std::string, double>> pillow; // file, memory: rate
    std::istringstream lines(timed.out);
    std::string name, memory;
    double rate = 0;
    while (lines >> name >> memory >> rate)
        pillow[name][memory] = rate;

    // The photographs' decoding alone before the worker pool starts: the calling thread
    // alone, into one reused block.
    struct Photo {
        std::string file;
        double reused;
    };
    std::vector<Photo> photos;
    bool ok = true;
    for (const auto& [file, theirs] : pillow)
        if (theirs.count("reused"))
            photos.push_back({file, ReusedBlockRate(ReadAll(folder / file), ok)});
    img_Initialize(); // the worker pool, as the program starts it
    ok = TiffPhotographs() && ok;
    printf("6000 x 4000 photograph in Pillow's LZW strips:\n");
    for (const Photo& photo : photos) {
        const double pooled = ReaderRate(ReadAll(folder / photo.file), ok);
        const double reused = pillow[photo.file]["reused"], usual = pillow[photo.file]["default"];
        printf("  %-24s as the program reads (pool, new block)   reader %6.0f MB/s   Pillow %6.0f MB/s   "
               "ratio %.2f%s\n",
               photo.file.c_str(), pooled, usual, pooled / usual, pooled > 0 ? "" : "  FAILED");
        printf("  %-24s decoding alone, one thread each          reader %6.0f MB/s   Pillow %6.0f MB/s   "
               "ratio %.2f%s\n",
               "", photo.reused, reused, photo.reused / reused, photo.reused > 0 ? "" : "  FAILED");
    }
    printf("2048 x 2048 files of many strips, the reader with its pool:\n");
    for (const auto& [file, theirs] : pillow) {
        if (theirs.count("reused"))
            continue;
        const double ours = ReaderRate(ReadAll(folder / file), ok);
        const double reference = theirs.at("default");
        printf("  %-26s reader %6.0f MB/s   Pillow %6.0f MB/s   ratio %.2f%s\n", file.c_str(), ours, reference,
               ours / reference, ours > 0 ? "" : "  FAILED");
    }
    StripCountsReachingTheEnd(folder, ok);
    img_ShutdownLibrary();
    fs::remove_all(folder, ec);
    return ok ? 0 : 1;
}
