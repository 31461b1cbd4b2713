// Nearest-neighbour resize: every target sample is a copy of one source sample.
#include "imaging/resample/ResizeBase.h"

namespace VevArevoz {

template <typename T>
BOOL CISSimpleResize<T>::Run(const ISSourceView<T>& source, ISTargetView<T>& target, UINT)
{
    this->error = ISErrNone;
    const UINT channels = source.samplesPerPixel;
    if (!source.width || !source.height || !target.width || !target.height || !channels ||
        target.samplesPerPixel != channels || !source.ConstData() || !target.Data() || !ISViewFits(source) ||
        !ISViewFits(target)) {
        this->error = ISErrBadParam;
        return FALSE;
    }
    if (ISSameGeometry(source, target)) {
        ISCopyImage(source, target);
        return TRUE;
    }
    // Source column i x sw / tw and row j x sh / th, as sample offsets; the products are
    // taken in 64 bits so that large images do not wrap.
    CISArray<DWORD> columns(target.width), rows(target.height);
    if (columns.IsEmpty() || rows.IsEmpty()) {
        this->error = ISErrNoMemory;
        return FALSE;
    }
    for (UINT i = 0; i < target.width; ++i)
        columns[i] = static_cast<DWORD>(static_cast<uint64_t>(i) * source.width / target.width * channels);
    for (UINT j = 0; j < target.height; ++j)
        rows[j] = static_cast<DWORD>(static_cast<uint64_t>(j) * source.height / target.height * source.stride);

    const T* in = source.ConstData();
    T* out = target.Data();
    for (UINT k = 0; k < channels; ++k) {
        for (UINT j = 0; j < target.height; ++j) {
            const T* from = in + rows[j] + k;
            T* to = out + static_cast<size_t>(j) * target.stride + k;
            for (UINT i = 0; i < target.width; ++i)
                to[static_cast<size_t>(i) * channels] = from[columns[i]];
        }
        if (!ISReportProgress(this->hasProgress, k, channels)) {
            this->error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

template class CISSimpleResize<unsigned char>;
template class CISSimpleResize<unsigned short>;
template class CISSimpleResize<float>;
template class CISSimpleResize<double>;

} // namespace VevArevoz
