#include "imaging/io/ReaderLayout.h"

#include "imaging/Errors.h"
#include "imaging/base/ImgBuf.h"

namespace VevArevoz {

bool ISImageLayout(int64_t width, int64_t height, UINT bits, bool pad, ISRowLayout& layout, int& error)
{
    const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
    if (width < 1 || rows == 0 || width > 0xFFFFFFFF || rows > 0xFFFFFFFF) {
        error = ISErrBadParam;
        return false;
    }
    uint64_t stride = (static_cast<uint64_t>(width) * bits + 7) / 8;
    if (pad)
        stride = (stride + 3) / 4 * 4;
    if (stride > kISMaxOutputBytes || stride * rows > kISMaxOutputBytes) {
        error = ISErrNoMemory;
        return false;
    }
    layout = {static_cast<UINT>(width), static_cast<UINT>(rows), stride};
    return true;
}

BITMAPINFOHEADER ISInfoHeader(UINT width, UINT height, UINT bits, uint64_t sizeImage, UINT colours)
{
    BITMAPINFOHEADER header = {};
    header.biSize = 40;
    header.biWidth = static_cast<LONG>(width);
    header.biHeight = static_cast<LONG>(height);
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bits);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(sizeImage);
    header.biClrUsed = colours;
    return header;
}

} // namespace VevArevoz
