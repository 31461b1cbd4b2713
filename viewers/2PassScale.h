// C2PassScale: a small separable resampler for 24-bit pictures (three bytes a pixel,
// rows packed without padding). Every row is scaled to the new width into a temporary
// picture, then every column of that to the new height; each output pixel is the
// normalised weighted sum of the source pixels under the filter kernel. The image
// object offers it as its resize mode 20 with the tent filter CBilinearFilter.
#pragma once

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

// Base of the filter kernels: a weight for a distance, within a support radius.
class CGenericFilter {
public:
    explicit CGenericFilter(double width) : m_width(width) {}
    virtual ~CGenericFilter() = default;
    virtual double Filter(double x) const = 0;
    double GetWidth() const { return m_width; }

protected:
    double m_width;
};

// The tent: width - |x| inside the width, 0 outside.
class CBilinearFilter : public CGenericFilter {
public:
    explicit CBilinearFilter(double width = 1.0) : CGenericFilter(width) {}
    double Filter(double x) const override;
};

// Three unsigned bytes a pixel, accumulated in doubles and stored truncated.
class CDataRGB_UBYTE {
public:
    using Pixel = BYTE[3];
    void Clear() { m_sum[0] = m_sum[1] = m_sum[2] = 0; }
    void Add(double weight, const BYTE* pixel)
    {
        for (int c = 0; c < 3; ++c)
            m_sum[c] += weight * pixel[c];
    }
    void Store(BYTE* pixel) const
    {
        for (int c = 0; c < 3; ++c)
            pixel[c] = static_cast<BYTE>(static_cast<int>(m_sum[c]));
    }

private:
    double m_sum[3] = {};
};

// Progress in per cent (0 to 100); answering false cancels the scale.
using TwoPassProgress = bool (*)(BYTE percent);

template <class FilterClass, class DataClass>
class C2PassScale {
public:
    explicit C2PassScale(TwoPassProgress progress = nullptr) : m_progress(progress) {}
    virtual ~C2PassScale() = default;
    C2PassScale(const C2PassScale&) = delete;
    C2PassScale& operator=(const C2PassScale&) = delete;

    // Scales the picture into `target` (newWidth x newHeight x 3 bytes, the caller's)
    // and answers it; null when cancelled or when the temporary picture cannot be had.
    BYTE* Scale(const BYTE* source, UINT sourceWidth, UINT sourceHeight, BYTE* target, UINT newWidth, UINT newHeight);

    bool Failed() const { return m_failed; }

private:
    // For every output position the window of weights over source positions first
    // to last.
    struct Contributions {
        UINT windowSize = 0;
        std::vector<double> weights; // windowSize per output position
        std::vector<int> first, last;
    };

    bool CalcContributions(Contributions& table, UINT sourceLength, UINT targetLength) const;
    static void ScaleLine(const Contributions& table, const BYTE* source, size_t sourceStep, BYTE* target,
                          size_t targetStep, UINT targetLength);

    TwoPassProgress m_progress;
    bool m_failed = false;
};

template <class FilterClass, class DataClass>
bool C2PassScale<FilterClass, DataClass>::CalcContributions(Contributions& table, UINT sourceLength,
                                                            UINT targetLength) const
{
    const FilterClass filter(1.0);
    const double scale = static_cast<double>(targetLength) / static_cast<double>(sourceLength);
    const double width = filter.GetWidth();
    const bool shrinking = scale < 1.0;
    const double support = shrinking ? width / scale : width;
    const double factor = shrinking ? scale : 1.0;
    const double window = 2 * std::ceil(support) + 1;
    if (window * targetLength > 0x10000000)
        return false;
    table.windowSize = static_cast<UINT>(window);
    try {
        table.weights.assign(static_cast<size_t>(table.windowSize) * targetLength, 0.0);
        table.first.assign(targetLength, 0);
        table.last.assign(targetLength, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int m = static_cast<int>(sourceLength);
    for (UINT i = 0; i < targetLength; ++i) {
        const double centre = i / scale;
        int left = static_cast<int>(std::floor(centre - support));
        int right = static_cast<int>(std::ceil(centre + support));
        left = left < 0 ? 0 : left;
        right = right > m - 1 ? m - 1 : right;
        if (right - left + 1 > static_cast<int>(table.windowSize)) {
            if (left < m)
                ++left;
            else
                --right;
        }
        double* weights = &table.weights[static_cast<size_t>(i) * table.windowSize];
        double total = 0;
        for (int j = left; j <= right; ++j) {
            weights[j - left] = factor * filter.Filter((centre - j) * factor);
            total += weights[j - left];
        }
        if (total > 0)
            for (int j = left; j <= right; ++j)
                weights[j - left] /= total;
        table.first[i] = left;
        table.last[i] = right;
    }
    return true;
}

template <class FilterClass, class DataClass>
void C2PassScale<FilterClass, DataClass>::ScaleLine(const Contributions& table, const BYTE* source, size_t sourceStep,
                                                    BYTE* target, size_t targetStep, UINT targetLength)
{
    DataClass sum;
    for (UINT i = 0; i < targetLength; ++i) {
        sum.Clear();
        const double* weights = &table.weights[static_cast<size_t>(i) * table.windowSize];
        for (int j = table.first[i]; j <= table.last[i]; ++j)
            sum.Add(weights[j - table.first[i]], source + static_cast<size_t>(j) * sourceStep);
        sum.Store(target + static_cast<size_t>(i) * targetStep);
    }
}

template <class FilterClass, class DataClass>
BYTE* C2PassScale<FilterClass, DataClass>::Scale(const BYTE* source, UINT sourceWidth, UINT sourceHeight, BYTE* target,
                                                 UINT newWidth, UINT newHeight)
{
    m_failed = false;
    const uint64_t temporarySize = static_cast<uint64_t>(sourceHeight) * newWidth * 3;
    if (!source || !target || sourceWidth == 0 || sourceHeight == 0 || newWidth == 0 || newHeight == 0 ||
        temporarySize > 0x7FFFFFFF) {
        m_failed = true;
        return nullptr;
    }
    // The half-scaled picture is as sensitive as the source: wiped before it is freed.
    struct Wiped {
        size_t size;
        void operator()(BYTE* p) const
        {
            SecureZeroMemory(p, size);
            delete[] p;
        }
    };
    std::unique_ptr<BYTE[], Wiped> temporary(new (std::nothrow) BYTE[static_cast<size_t>(temporarySize)],
                                             Wiped{static_cast<size_t>(temporarySize)});
    Contributions table;
    if (!temporary || !CalcContributions(table, sourceWidth, newWidth)) {
        m_failed = true;
        return nullptr;
    }
    for (UINT y = 0; y < sourceHeight && !m_failed; ++y) {
        if (m_progress && !m_progress(static_cast<BYTE>(static_cast<double>(y) / sourceHeight * 50)))
            m_failed = true;
        else
            ScaleLine(table, source + static_cast<size_t>(y) * sourceWidth * 3, 3,
                      temporary.get() + static_cast<size_t>(y) * newWidth * 3, 3, newWidth);
    }
    if (m_failed)
        return nullptr;

    if (!CalcContributions(table, sourceHeight, newHeight)) {
        m_failed = true;
        return nullptr;
    }
    const size_t rowStep = static_cast<size_t>(newWidth) * 3;
    for (UINT x = 0; x < newWidth && !m_failed; ++x) {
        if (m_progress && !m_progress(static_cast<BYTE>(50 + static_cast<int>(static_cast<double>(x) / newWidth * 50))))
            m_failed = true;
        else
            ScaleLine(table, temporary.get() + static_cast<size_t>(x) * 3, rowStep,
                      target + static_cast<size_t>(x) * 3, rowStep, newHeight);
    }
    return m_failed ? nullptr : target;
}

// The program's one resampler of this kind.
extern template class C2PassScale<CBilinearFilter, CDataRGB_UBYTE>;
