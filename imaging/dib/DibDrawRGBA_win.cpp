// img_DrawRGBA: RGBA pixels blended by their alpha over what a device context already
// shows. The DC's rectangle is read back into R, G, B rows, the image is composited
// onto them with the RGBA overlay, and the rows are drawn back through a device bitmap.
#include "imaging/ImgApi.h"

#include "imaging/Errors.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/ThreadState.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/ReaderLayout.h"
#include "imaging/composite/ImgOverlay.h"
#include "imaging/dib/Dib.h"
#include "imaging/dib/GdiScope_win.h"

using namespace VevArevoz;

namespace {

// The blend into the DC with the code in `op`. The captured rows show the screen, and
// what was blended in may be a decrypted image: they are zeroed when released.
BOOL ISDrawRGBAOnDC(CISDIBOp& op, HDC dc, const BYTE* pixels, UINT width, UINT height, UINT stride, int x, int y,
                    HPALETTE palette, DWORD flags)
{
    const uint64_t bytes = 3ull * width * height;
    CISScratchBytes rgb;
    if (bytes > kISMaxOutputBytes || !rgb.Resize(static_cast<UINT>(bytes))) {
        op.error = ISErrNoMemory;
        return FALSE;
    }
    if (!op.ISCaptureDCToRGB(dc, x, y, width, height, rgb.Data()))
        return FALSE;
    CISImgBufExtern<BYTE> target(width, height, 3, 3 * width, rgb.Data());
    const CISImgBufExternConst<BYTE> source(width, height, 4, stride, pixels);
    CISImgOverlay overlay;
    if (!overlay.Overlay(target, source, 0, 0, 1.0, kISAlphaKeep, flags)) {
        op.error = overlay.error;
        return FALSE;
    }
    CISScopedObject<HBITMAP> bitmap(op.ISRGBToHBITMAP(rgb.Data(), width, height, 3 * width, palette, flags, dc));
    return bitmap.Get() && op.ISBlitBitmap(dc, bitmap.Get(), x, y, 0, 0, static_cast<int>(width),
                                           static_cast<int>(height), palette);
}

} // namespace

BOOL img_DrawRGBA(HDC dc, const BYTE* pixels, UINT width, UINT height, UINT stride, int x, int y, HPALETTE hpal,
                  DWORD flags)
{
    static const char name[] = "img_DrawRGBA";
    if (!ISThreadStates().GetThreadState())
        return FALSE;
    if (!dc || !pixels || width == 0 || height == 0 || stride < 4ull * width) {
        ISReportError(ISErrBadParam, name);
        return FALSE;
    }
    CISCallScope scope;
    CISDIBOp op;
    const BOOL drawn = ISDrawRGBAOnDC(op, dc, pixels, width, height, stride, x, y, hpal, flags);
    ISReportError(op.error, name);
    return drawn;
}
