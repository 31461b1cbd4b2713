// CThumbnailMaker: the thumbnail browser's loader work for one file, apart from its
// thread so that tests and benchmarks run it directly. A plain picture is read from its
// file; an encrypted one is decrypted into memory and read from there, and the
// plaintext is wiped as soon as the picture is decoded. JPEG files decode with DCT
// scaling towards the box; the result is reduced (or enlarged) to fit the box with
// nearest-neighbour sampling. A picture with transparent pixels keeps its alpha (32 bits
// a pixel), so that it is drawn over its cell. Nothing is written to disk.
#pragma once

#include "core/FileCipher.h"
#include "viewers/ISImageEx.h"

class CThumbnailMaker {
public:
    // The tile of a picture without size, and of a file that does not load.
    static constexpr COLORREF kEmptyTile = RGB(128, 128, 128);
    static constexpr COLORREF kFailedTile = RGB(132, 139, 149);

    // Makes the thumbnail of `path` into `thumbnail` (24 bits a pixel, or 32 with the
    // alpha of a picture with transparent pixels; at most the box, or a tile of the box's
    // size). True when the picture was read.
    bool Make(LPCWSTR path, UINT boxWidth, UINT boxHeight, CISImageEx& thumbnail);

    // The size that fits `width` x `height` into the box keeping its aspect; smaller
    // pictures are enlarged to the box. Each side at least 1.
    static CSize FitSize(UINT width, UINT height, UINT boxWidth, UINT boxHeight);

private:
    bool LoadPlain(LPCWSTR path);
    bool LoadEncrypted(LPCWSTR path);
    // The work image at 24 bits a pixel, or at 32 when it has transparent pixels.
    bool ToDrawableDepth();

    // The full-size decode; released (wiped) after every thumbnail.
    CISImageEx m_work;
    // One cipher for the loader's lifetime: building one clears the cipher's global
    // stop request, which a running job may have just made.
    CFileCipher m_cipher;
};
