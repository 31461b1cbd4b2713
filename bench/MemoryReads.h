// The two reads of a picture in memory that the TIFF benchmarks time, alike in the
// Windows and the native build: the reader the viewers call, which hands out a new block
// of global memory every time, and the TIFF reader itself at 24 bits (the reading
// img_ReadImage does for RGB), whose output goes where the output hooks say (a
// CReusedBlock). Each gives the bytes of RGB pixels read, 0 when the read failed.
#pragma once

#include "imaging/ImgApi.h"
#include "imaging/base/Platform.h"

#include <cstddef>
#include <vector>

inline size_t ReadImageFromMemory(const std::vector<BYTE>& file)
{
    VevArevoz::CISIO* source = img_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
    int width = 0, height = 0;
    BYTE* pixels = img_ReadImage(source, &width, &height, 0, 0);
    const bool read = pixels && img_LastError() == 0;
    VevArevoz::ISGlobalFreeBlock(pixels);
    img_CloseSource(source);
    return read ? static_cast<size_t>(width) * height * 3 : 0;
}

inline size_t ReadTiffFromMemory(const std::vector<BYTE>& file)
{
    VevArevoz::CISIO* source = img_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
    int width = 0, height = 0;
    const BYTE* pixels = img_ReadTIFF(source, &width, &height, 24, nullptr, 0, 0);
    const bool read = pixels && img_LastError() == 0;
    img_CloseSource(source);
    return read ? static_cast<size_t>(width) * height * 3 : 0;
}
