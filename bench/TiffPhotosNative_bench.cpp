// Reading of TIFF photographs by the native Linux build of the image library (the clang
// build of imaging/native with QUORVEL_SANITIZER=none), next to Pillow reading the same
// files in the same run. scripts/bench makes the files (bench/tiff_photos.py) and runs
//   tiff_photos_native_bench SCRIPT FOLDER
// with SCRIPT the path of tiff_photos.py. For each photograph Pillow is timed first
// (the script's "time", on Debian's /usr/bin/python3), then the reader as the program
// reads a picture: img_ReadImage (RGB) over img_OpenFileSourceW of the file, and over
// img_OpenMemorySource of its bytes, a new block from the system for every read, with
// the worker pool started as the program starts it (img_Initialize).
#include "bench/PictureReads.h"
#include "bench/TiffPhotos.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What the command prints; empty when it fails.
std::string Output(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[512];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    return pclose(pipe) == 0 ? out : std::string();
}

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tiff_photos_native_bench TIFF_PHOTOS_PY FOLDER\n");
        return 2;
    }
    const std::string script = argv[1];
    const fs::path folder = argv[2];
    img_Initialize();
    PrintPhotoHeading("native build (clang)");
    bool ok = true;
    for (const char* name : kTiffPhotos) {
        auto pillow = ParsePillowTimes(
            Output("/usr/bin/python3 " + Quoted(script) + " time " + Quoted(folder.string()) + " " + Quoted(name)));
        const fs::path path = folder / name;
        std::ifstream in(path, std::ios::binary);
        const std::vector<BYTE> file{std::istreambuf_iterator<char>(in), {}};
        const std::wstring wide = path.wstring();
        const PhotoTimes fromFile = BestTimes([&] { return ReadImageFromFile(wide); });
        const PhotoTimes fromMemory = BestTimes([&] { return ReadImageFromMemory(file); });
        ok = PrintPhotoLine(name, "from a file", fromFile, pillow["file"]) && ok;
        ok = PrintPhotoLine("", "from memory", fromMemory, pillow["memory"]) && ok;
    }
    img_ShutdownLibrary();
    return ok ? 0 : 1;
}
