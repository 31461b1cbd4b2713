// The LZW photograph figures that the Windows and the native TIFF benchmarks print alike:
// Pillow's times as bench/tiff_lzw_photos.py gives them, and one line a file and way of
// timing with the reader's time beside Pillow's.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

// File name -> way of timing ("reused", "fresh") -> milliseconds, from the
// "name/memory=ms ..." pairs of `tiff_lzw_photos.py time`.
using LzwTimes = std::map<std::string, std::map<std::string, double>>;

inline LzwTimes ParseLzwTimes(const std::string& pairs)
{
    LzwTimes times;
    std::istringstream words(pairs);
    for (std::string pair; words >> pair;) {
        const size_t slash = pair.find('/'), eq = pair.find('=');
        if (slash < eq && eq != std::string::npos)
            times[pair.substr(0, slash)][pair.substr(slash + 1, eq - slash - 1)] = std::atof(pair.c_str() + eq + 1);
    }
    return times;
}

inline void PrintLzwHeading(const char* build)
{
    std::printf("LZW photographs by ImageMagick (6000 x 4000 RGB, 3 rows a strip), one thread, %s:\n", build);
}

// One line: `label` is the file's name on its first line and empty on the second; `ours`
// 0 when the reader failed. A ratio above 1 means the reader is faster.
inline void PrintLzwLine(const std::string& label, bool reused, double ours, double pillow)
{
    std::printf("  %-26s %s  reader %6.0f ms   Pillow %6.0f ms   ratio %.2f%s\n", label.c_str(),
                reused ? "memory reused" : "fresh memory ", ours, pillow, ours > 0 ? pillow / ours : 0.0,
                ours > 0 ? "" : "  FAILED");
}
