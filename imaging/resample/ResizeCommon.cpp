// What the resizers share: the base's construction, the copy of equal geometries and
// the pool batch.
#include "imaging/resample/ResizeBase.h"

#include "imaging/base/LibraryGlobals.h"

#include <cstring>
#include <limits>

namespace VevArevoz {

template <typename T>
CISResizeBaseT<T>::CISResizeBaseT() : hasProgress(ISHasProgressCallback()), maxValue(std::numeric_limits<T>::max())
{
}

template <typename T>
void ISCopyImage(const ISSourceView<T>& source, ISTargetView<T>& target)
{
    std::memmove(target.Data(), source.ConstData(), static_cast<size_t>(source.stride) * source.height * sizeof(T));
}

int ISRunPoolJobs(ISJobProc proc, CISArray<CISThreadData*>& jobs)
{
    return ISLibraryGlobals().pool.RunJobs(proc, jobs);
}

template class CISResizeBaseT<unsigned char>;
template class CISResizeBaseT<unsigned short>;
template class CISResizeBaseT<float>;
template class CISResizeBaseT<double>;
template void ISCopyImage(const ISSourceView<unsigned char>&, ISTargetView<unsigned char>&);
template void ISCopyImage(const ISSourceView<unsigned short>&, ISTargetView<unsigned short>&);
template void ISCopyImage(const ISSourceView<float>&, ISTargetView<float>&);
template void ISCopyImage(const ISSourceView<double>&, ISTargetView<double>&);

} // namespace VevArevoz
