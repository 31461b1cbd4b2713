// Reading of LZW and Deflate TIFF files, next to Pillow reading the same files in the
// same run: a 2048 x 2048 RGB image like a photograph (smooth gradients under noise)
// and its gray version, written by Pillow in its strips of 64 KB and by tiffcp in
// strips of 8 rows with the horizontal predictor. Each file is read as RGB from memory:
// through img_ReadImage (the way the program opens images) and, on the host, by Pillow
// (open, load, and for the gray files the conversion to RGB); on both sides the best run
// of at least five and at least a quarter second, in megabytes of RGB pixels per second.
// A ratio above 1 means the reader is faster. The library's worker pool runs, as in the
// program: LZW and Deflate strips are decoded on it, Pillow decodes on one thread.
#include "imaging/ImgApi.h"
#include "imaging/base/Platform.h"

#include "bench/BestRate.h"
#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"

#include <cstdio>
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
// "name rate" line a file.
const char kProgram[] = R"(
import io, os, subprocess, sys, time
from PIL import Image
d = sys.argv[1]
def p(n): return os.path.join(d, n)
if len(sys.argv) > 2:
    for n in sorted(os.listdir(d)):
        data = open(p(n), 'rb').read()
        best = 0.0
        begin = time.perf_counter()
        rounds = 0
        while rounds < 5 or (rounds < 200 and time.perf_counter() - begin < 0.25):
            start = time.perf_counter()
            im = Image.open(io.BytesIO(data)); im.load()
            if im.mode != 'RGB':
                im = im.convert('RGB')
            best = max(best, im.width * im.height * 3 / 1e6 / (time.perf_counter() - start))
            rounds += 1
        print(n, best)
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
)";

std::vector<BYTE> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// Megabytes of pixels a second of img_ReadImage (mode 0: RGB) over the file in memory;
// 0 when the read fails.
double ReaderRate(const std::vector<BYTE>& file, size_t& pixelBytes)
{
    bool ok = true;
    auto read = [&] {
        VevArevoz::CISIO* source = img_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
        int width = 0, height = 0;
        BYTE* pixels = img_ReadImage(source, &width, &height, 0, 0);
        ok = ok && pixels && img_LastError() == 0;
        pixelBytes = static_cast<size_t>(width) * height * 3;
        VevArevoz::ISGlobalFreeBlock(pixels);
        img_CloseSource(source);
    };
    read();
    const double rate = BestMBps(read, pixelBytes);
    return ok ? rate : 0;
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
    img_Initialize(); // the worker pool, as the program starts it
    std::map<std::string, double> pillow;
    std::istringstream lines(timed.out);
    std::string name;
    double rate = 0;
    while (lines >> name >> rate)
        pillow[name] = rate;

    bool ok = true;
    for (const auto& [file, theirs] : pillow) {
        size_t pixelBytes = 0;
        const double ours = ReaderRate(ReadAll(folder / file), pixelBytes);
        ok = ok && ours > 0;
        printf("  %-26s reader %6.0f MB/s   Pillow %6.0f MB/s   ratio %.2f%s\n", file.c_str(), ours, theirs,
               ours / theirs, ours > 0 ? "" : "  FAILED");
    }
    img_ShutdownLibrary();
    fs::remove_all(folder, ec);
    return ok ? 0 : 1;
}
