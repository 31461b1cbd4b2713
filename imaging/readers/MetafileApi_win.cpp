// The img_ entries of the metafile reader.
#include "imaging/ImgApi.h"

#include "imaging/base/ThreadState.h"
#include "imaging/readers/MetafileReader_win.h"

#include <string>

using namespace VevArevoz;

BYTE* img_ReadMetafileW(const wchar_t* name, int* outWidth, int* outHeight, int width, int height,
                        COLORREF background, DWORD flags)
{
    if (!ISThreadStates().GetThreadState())
        return nullptr;
    CISMetafileReader reader;
    BYTE* pixels = reader.ISReadMetafile(name, outWidth, outHeight, width, height, background, flags);
    ISReportError(reader.error, "img_ReadMetafile");
    return pixels;
}

// The ANSI name is turned into the wide one the reader opens files by.
BYTE* img_ReadMetafile(const char* name, int* outWidth, int* outHeight, int width, int height, COLORREF background,
                       DWORD flags)
{
    std::wstring wide;
    if (name && *name) {
        const int length = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
        if (length > 0) {
            wide.resize(static_cast<size_t>(length));
            MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), length);
            wide.resize(static_cast<size_t>(length) - 1);
        }
    }
    // A name that does not convert names no file: the reader reports 2.
    return img_ReadMetafileW(name ? wide.c_str() : nullptr, outWidth, outHeight, width, height, background, flags);
}
