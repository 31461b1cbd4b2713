// Typed views of caller-owned pixel buffers (8-bit, 16-bit, float and double samples),
// the image size pair, and small clamps and helpers shared by the pixel code. A view
// never owns or frees its pixels.
#pragma once

#include "imaging/BaseTypes.h"

#include <algorithm>

namespace VevArevoz {

template <typename T>
class CISImgBufBase {
public:
    CISImgBufBase(UINT width, UINT height, UINT samplesPerPixel, UINT stride, T* data)
        : width(width), height(height), samplesPerPixel(samplesPerPixel), stride(stride), data(data)
    {
    }
    virtual ~CISImgBufBase() = default;
    virtual T* Data() = 0;
    virtual const T* ConstData() const = 0;

    UINT width;           // pixels
    UINT height;          // rows
    UINT samplesPerPixel;
    UINT stride;          // row stride, in samples of T

protected:
    T* data;
};

// A view of a buffer an operation writes to.
template <typename T>
class CISImgBufExtern : public CISImgBufBase<T> {
public:
    CISImgBufExtern(UINT width, UINT height, UINT samplesPerPixel, UINT stride, T* data)
        : CISImgBufBase<T>(width, height, samplesPerPixel, stride, data)
    {
    }
    T* Data() override { return this->data; }
    const T* ConstData() const override { return this->data; }
};

// A view of a buffer an operation only reads.
template <typename T>
class CISImgBufExternConst : public CISImgBufBase<T> {
public:
    CISImgBufExternConst(UINT width, UINT height, UINT samplesPerPixel, UINT stride, const T* data)
        : CISImgBufBase<T>(width, height, samplesPerPixel, stride, const_cast<T*>(data))
    {
    }
    T* Data() override { return this->data; }
    const T* ConstData() const override { return this->data; }
};

struct CISSize {
    UINT width;
    UINT height;
    bool operator==(const CISSize& other) const { return width == other.width && height == other.height; }
};

template <typename T>
T ISClamp(T x, T low, T high)
{
    return std::min(std::max(x, low), high);
}

// The largest block the library hands out or grows to: every output buffer, DIB and
// reallocation is refused above it.
constexpr uint64_t kISMaxOutputBytes = 2147348478;

// Grows or shrinks a global-memory block (it may move); null, with the block kept,
// above kISMaxOutputBytes or when the system refuses.
HGLOBAL ISGlobalReAlloc(HGLOBAL block, uint64_t bytes);

// Exchanges the two bytes at `value` (byte order of a 16-bit value).
inline void ISSwapBytes16(void* value)
{
    auto* bytes = static_cast<BYTE*>(value);
    std::swap(bytes[0], bytes[1]);
}

} // namespace VevArevoz
