// CISMetafileReader: turns a Windows metafile (enhanced, plain or placeable) into
// pixels: it loads the file as an enhanced metafile, plays it into a memory bitmap of
// a chosen size on a chosen background colour, and returns the pixels as top-down
// R, G, B rows or as a packed DIB. It reads from a file by name, never from an open
// data source, and opens files only through the wide-character calls. Windows build
// only (metafiles are played through GDI). Error-first operation object (see ImgOp.h)
// that raises the thread's nesting depth while it lives.
#pragma once

#include <windows.h>

namespace VevArevoz {

class CISIO;

// img_ReadMetafile's flags.
enum ISMetafileFlag : DWORD {
    kISMetafileGivenSize = 1, // play at the width and height given
    kISMetafileDIB = 2,       // a packed DIB at the screen's bit count
    kISMetafileScale = 4,     // multiply the size by whole hundredths of the width and height given
};

class CISMetafileReader {
public:
    CISMetafileReader();
    ~CISMetafileReader();
    CISMetafileReader(const CISMetafileReader&) = delete;
    CISMetafileReader& operator=(const CISMetafileReader&) = delete;

    int error = 0;
    BYTE placeableHeader[22] = {}; // the first 22 bytes of a file read as raw metafile bits

    // The width and height also serve as the picture extents of a Windows metafile
    // without a placeable header.
    BYTE* ISReadMetafile(const wchar_t* name, int* outWidth, int* outHeight, int width, int height,
                         COLORREF background, DWORD flags);
    HENHMETAFILE ISLoadMetafile(const wchar_t* name, int width, int height);
    HENHMETAFILE ISLoadMetafileFromFile(const wchar_t* name, int width, int height);
    HENHMETAFILE ISLoadPlaceableMetafile(CISIO* source, int width, int height);
    BYTE* ISRenderMetafile(HENHMETAFILE metafile, int* outWidth, int* outHeight, int width, int height,
                           COLORREF background, DWORD flags);

private:
    // The pixel size the metafile is played at; false with the error set.
    bool RenderSize(HENHMETAFILE metafile, HDC screen, int width, int height, DWORD flags, int& renderWidth,
                    int& renderHeight);
    bool Progress(bool enabled, UINT done);
};

} // namespace VevArevoz
