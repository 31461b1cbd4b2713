// CISFilterResize: separable filtered resampling with one of fourteen kernels, the
// resize modes 0 to 13 (the mode number is the filter id). For every target row and
// column a list of source positions with normalised kernel weights is computed
// (target position 0 maps onto source position 0; one reflection at each edge); the
// horizontal step runs one target column at a time into a one-column intermediate,
// then the vertical step fills that target column. Output is 8-bit samples; sums are
// truncated, never rounded, so flat areas keep their exact values. Wide targets are
// cut into bands of columns on the library's worker pool.
#pragma once

#include "imaging/BaseTypes.h"
#include "imaging/base/ThreadPool.h"

#include <memory>

namespace VevArevoz {

enum ISFilterSourceKind : int {
    kISFilterChannels = 0, // interleaved 8-bit channels
    kISFilterOneBit = 1,   // one bit per pixel, most significant first; 8-bit gray out
    kISFilterPalette = 2,  // 8-bit indices into 4-byte entries; three bytes out
};

using ISFilterKernel = double (*)(double x);

double ISFilterBox(double x);
double ISFilterTriangle(double x);
double ISFilterHamming(double x);
double ISFilterGaussian(double x);
double ISFilterBell(double x);
double ISFilterBSpline(double x);
double ISFilterHermite(double x);
double ISFilterLanczos3(double x);
double ISFilterMitchell(double x);
double ISFilterSinc(double x);
double ISFilterHann(double x);
double ISFilterCatmullRom(double x);

// The kernel and support radius of filter ids 0 to 13; 5 for any other id.
int ISGetResizeFilter(int id, ISFilterKernel& kernel, double& support);

// One source position that feeds a target position.
struct ISContributor {
    int offset;    // pixel x channels: the byte offset in a row or in the intermediate column
    int pixel;     // the source pixel after edge reflection
    double weight; // normalised
    int bitMask;   // 0x80 >> (pixel & 7), for 1-bit rows
    int byteIndex; // pixel >> 3, for 1-bit rows
};

struct ISContributorList {
    int count = 0;
    int capacity = 0;
    std::unique_ptr<ISContributor[]> items;
};

// The contributors of every target row (rows[0 .. targetHeight - 1]), each array
// sized exactly. 0, or 1 when an array cannot be allocated.
int ISCalcRowContributors(ISFilterKernel kernel, double support, ISContributorList* rows, UINT sourceHeight,
                          UINT targetHeight, UINT channels);

class CISFilterResize {
public:
    int error = 0;

    // Raises the calling thread's nesting depth for the object's lifetime.
    CISFilterResize();
    ~CISFilterResize();
    CISFilterResize(const CISFilterResize&) = delete;
    CISFilterResize& operator=(const CISFilterResize&) = delete;

    // The whole resize. Strides in bytes; `channels` is the bytes a pixel of kind 0
    // (a 1-bit source gives one byte a pixel, a palette source three). Flags bit 0:
    // for 1-bit sources a set bit is 255 (else 0), for palette sources the output is
    // blue, green, red (else red, green, blue); kISNoThreadsFlag keeps the work on the
    // calling thread. Codes: 5 bad argument or filter id, 68 a target narrower or
    // lower than trunc(support + 0.999999999), 1 no
    // memory, 17 unknown source kind, 14 cancelled, or the pool's code.
    bool Resize(const BYTE* source, UINT sourceWidth, UINT sourceHeight, BYTE* target, UINT targetWidth,
                UINT targetHeight, UINT channels, int filterId, UINT sourceStride, UINT targetStride,
                const RGBQUAD* palette, UINT flags, int sourceKind);

    // The pool's job: one band of target columns.
    struct filterResizeThreadStruct : CISThreadData {
        const RGBQUAD* palette = nullptr;
        ISFilterKernel kernel = nullptr;
        double support = 0;
        const ISContributorList* rows = nullptr;
        UINT flags = 0;
        int sourceKind = 0;
        const RECT* band = nullptr;
        const BYTE* source = nullptr;
        int sourceWidth = 0;
        int sourceHeight = 0;
        BYTE* target = nullptr;
        int targetWidth = 0;
        int targetHeight = 0;
        UINT channels = 0;
        int sourceStride = 0;
        int targetStride = 0;
    };
    static int ThreadProc(CISThreadData* data);

private:
    void SetImages(const BYTE* source, int sourceWidth, int sourceHeight, BYTE* target, int targetWidth,
                   int targetHeight, UINT channels, int sourceStride, int targetStride, int sourceKind, UINT flags,
                   const RGBQUAD* palette);
    int CalcColumnContributors(ISContributorList& list, double scale, double support, ISFilterKernel kernel,
                               int column) const;
    int ResizeColumns(ISFilterKernel kernel, double support, const ISContributorList* rows, int first, int end);
    void SampleChannels(const ISContributorList& column);
    void SampleOneBit(const ISContributorList& column);
    void SamplePaletteBGR(const ISContributorList& column);
    void SamplePaletteRGB(const ISContributorList& column);
    void SamplePalette(const ISContributorList& column, const int (&order)[3]);
    void ApplyRowContributors(int column, const ISContributorList* rows);

    const BYTE* m_source = nullptr;
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    BYTE* m_target = nullptr;
    int m_targetWidth = 0;
    int m_targetHeight = 0;
    UINT m_channels = 0;
    int m_sourceStride = 0;
    int m_targetStride = 0;
    int m_sourceKind = 0;
    UINT m_flags = 0;
    const RGBQUAD* m_palette = nullptr;
    BYTE m_bitLevel[256] = {};
    std::unique_ptr<BYTE[]> m_column; // channels x source height bytes
    size_t m_columnSize = 0;
};

} // namespace VevArevoz
