// The reads of a picture that the TIFF benchmarks time, alike in the Windows and the
// native build: the reader the viewers call (img_ReadImage, RGB), which hands out a new
// block of global memory every time, over a file opened as the program opens one or
// over the file's bytes in memory (a decrypted picture); and the TIFF reader itself at
// 24 bits (the reading img_ReadImage does for RGB), whose output goes where the output
// hooks say (a CReusedBlock). Each gives the bytes of RGB pixels read, 0 when the read
// failed.
#pragma once

#include "imaging/ImgApi.h"
#include "imaging/base/Platform.h"

#include <cstddef>
#include <string>
#include <vector>

// img_ReadImage over `source` (closed here); null sources count as failed reads.
inline size_t ReadImageFrom(VevArevoz::CISIO* source)
{
    if (!source)
        return 0;
    int width = 0, height = 0;
    BYTE* pixels = img_ReadImage(source, &width, &height, 0, 0);
    const bool read = pixels && img_LastError() == 0;
    VevArevoz::ISGlobalFreeBlock(pixels);
    img_CloseSource(source);
    return read ? static_cast<size_t>(width) * height * 3 : 0;
}

inline size_t ReadImageFromFile(const std::wstring& path)
{
    return ReadImageFrom(img_OpenFileSourceW(path.c_str()));
}

inline size_t ReadImageFromMemory(const std::vector<BYTE>& file)
{
    return ReadImageFrom(img_OpenMemorySource(file.data(), static_cast<DWORD>(file.size())));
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
