// The histogram rules of the 1-bit thresholding. Counts, moments and products are
// formed in 64 bits so that none wraps for any image the library can hold; where a
// rule compares candidates, the first (lowest) of equal ones wins.
#include "imaging/convert/ThresholdRules.h"

#include "imaging/base/ImgOp.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VevArevoz {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The histogram with its running counts and probabilities.
struct Histogram {
    Histogram(const DWORD* counts, uint64_t pixels) : h(counts), n(pixels)
    {
        uint64_t running = 0;
        for (int i = 0; i < 256; ++i) {
            running += h[i];
            atOrBelow[i] = running;
            p[i] = static_cast<double>(h[i]) / static_cast<double>(n);
        }
    }
    // Pixels at or below gray value t (none for t < 0, all for t > 255).
    uint64_t CountTo(int t) const { return t < 0 ? 0 : t > 255 ? n : atOrBelow[t]; }
    // p[from] + ... + p[to], added in that order.
    double Mass(int from, int to) const
    {
        double sum = 0;
        for (int i = std::max(from, 0); i <= std::min(to, 255); ++i)
            sum += p[i];
        return sum;
    }

    const DWORD* h;
    uint64_t n;
    uint64_t atOrBelow[256];
    double p[256];
};

// Truncation toward zero of a value that an int holds; false for any other, among
// them infinities and NaN.
bool TruncToInt(double x, int& out)
{
    if (!std::isfinite(x) || x <= -2147483649.0 || x >= 2147483648.0)
        return false;
    out = static_cast<int>(x);
    return true;
}

uint64_t Square(int x)
{
    return static_cast<uint64_t>(static_cast<int64_t>(x) * x);
}

int TwoPeaks(const Histogram& hist)
{
    const DWORD* h = hist.h;
    int first = 0;
    for (int i = 1; i < 256; ++i)
        if (h[i] > h[first])
            first = i;
    // The second peak: the local maximum farthest from the first, weighted by height.
    int second = 0;
    for (int s = 1; s <= 254; ++s)
        if (h[s - 1] <= h[s] && h[s + 1] <= h[s] && h[second] * Square(second - first) < Square(s - first) * h[s])
            second = s;
    int valley = first;
    for (int k = std::min(first, second); k < std::max(first, second); ++k)
        if (h[k] < h[valley])
            valley = k;
    return valley;
}

uint64_t Moment(const Histogram& hist, int from, int to)
{
    uint64_t sum = 0;
    for (int i = std::max(from, 0); i <= std::min(to, 255); ++i)
        sum += static_cast<uint64_t>(i) * hist.h[i];
    return sum;
}

int Mean(const Histogram& hist)
{
    return static_cast<int>(Moment(hist, 0, 255) / hist.n);
}

// Each pass splits at the estimate and takes the middle of the two class means; the
// class means grow with the split, so the estimates settle on one value.
int IterativeSelection(const Histogram& hist)
{
    double estimate = Mean(hist);
    for (;;) {
        uint64_t lowCount = 0, lowSum = 0, highCount = 0, highSum = 0;
        for (int i = 0; i < 256; ++i) {
            if (i < estimate) {
                lowCount += hist.h[i];
                lowSum += static_cast<uint64_t>(i) * hist.h[i];
            } else {
                highCount += hist.h[i];
                highSum += static_cast<uint64_t>(i) * hist.h[i];
            }
        }
        const double lowMean = static_cast<double>(lowSum) / static_cast<double>(std::max<uint64_t>(lowCount, 1));
        const double highMean = static_cast<double>(highSum) / static_cast<double>(std::max<uint64_t>(highCount, 1));
        const double next = (lowMean + highMean) / 2;
        if (next == estimate)
            break;
        estimate = next;
    }
    return static_cast<int>(estimate);
}

// Otsu's between-class variance, in single precision.
int Otsu(const Histogram& hist)
{
    const uint64_t sum = Moment(hist, 0, 255);
    uint64_t background = 0, backgroundSum = 0;
    float best = 0;
    int threshold = -1;
    for (int t = 0; t < 256; ++t) {
        background += hist.h[t];
        if (background == 0)
            continue;
        const uint64_t foreground = hist.n - background;
        if (foreground == 0)
            break;
        backgroundSum += static_cast<uint64_t>(t) * hist.h[t];
        const float backgroundMean = static_cast<float>(backgroundSum) / static_cast<float>(background);
        const float foregroundMean = static_cast<float>(sum - backgroundSum) / static_cast<float>(foreground);
        const float difference = backgroundMean - foregroundMean;
        const float between =
            static_cast<float>(background) * static_cast<float>(foreground) * difference * difference;
        if (between > best) {
            best = between;
            threshold = t;
        }
    }
    return threshold;
}

// The running means of the counts below and from t, halved; what they measure is
// not settled, and the rule is kept as it stands.
int MovingMean(const Histogram& hist)
{
    int64_t below = 0, above = 0;
    for (int t = 1; t <= 254; ++t) {
        const int64_t countBelow = static_cast<int64_t>(hist.CountTo(t - 1));
        below = (below + countBelow) / t;
        above = (above + static_cast<int64_t>(hist.n) - countBelow) / t;
        if ((below + above) / 2 == t + 1)
            return t + 1;
    }
    return 255;
}

int Percentile(const Histogram& hist, int parameter)
{
    const double share = static_cast<double>(static_cast<UINT>(parameter)) / 100 / 100;
    const double target = std::trunc(share * static_cast<double>(hist.n));
    for (int t = 0; t < 256; ++t)
        if (static_cast<double>(hist.atOrBelow[t]) >= target)
            return t;
    return -1;
}

int JohannsenBille(const Histogram& hist)
{
    int first = 0, last = 255;
    while (first < 256 && hist.h[first] == 0)
        ++first;
    while (last >= 0 && hist.h[last] == 0)
        --last;
    double cumulative[256];
    double sum = 0;
    for (int i = 0; i < 256; ++i)
        cumulative[i] = sum += hist.p[i];
    // The mass from t up.
    auto from = [&](int t) { return t == 0 ? 1 - hist.p[0] : 1 - cumulative[t - 1]; };
    double best = kInfinity;
    int threshold = -1;
    for (int t = first + 1; t <= last - 1; ++t) {
        if (hist.p[t] <= 0)
            continue;
        const double entropy = ISEntropyTerm(hist.p[t]);
        const double below = (ISEntropyTerm(cumulative[t - 1]) + entropy) / cumulative[t] + ISSafeLog(cumulative[t]);
        const double above = (ISEntropyTerm(from(t + 1)) + entropy) / from(t) + ISSafeLog(from(t));
        if (below + above < best) {
            best = below + above;
            threshold = t;
        }
    }
    return threshold;
}

// Li's minimum cross entropy over the values 1 to 255.
int Li(const Histogram& hist)
{
    if (Moment(hist, 1, 255) == 0)
        return -1;
    // Sum over [from, to] of i H[i] ln(i / mean) with the class's own mean; an empty
    // class (mean 0) adds nothing.
    auto classTerm = [&](int from, int to) {
        uint64_t count = 0;
        for (int i = from; i <= to; ++i)
            count += hist.h[i];
        if (count == 0)
            return 0.0;
        const double mean = static_cast<double>(Moment(hist, from, to)) / static_cast<double>(count);
        double sum = 0;
        for (int i = from; i <= to; ++i)
            sum += i * static_cast<double>(hist.h[i]) * std::log(i / mean);
        return sum;
    };
    double best = kInfinity;
    int threshold = -1;
    for (int t = 1; t <= 255; ++t) {
        const double measure = classTerm(1, t - 1) + classTerm(t, 255);
        if (measure < best) {
            best = measure;
            threshold = t;
        }
    }
    return threshold;
}

// Iterative selection, then Kittler and Illingworth's minimum error. Each phase runs
// 256 passes at most (the second need not settle). Class statistics that are not
// defined (an empty class, a class of one gray value) end the phase with the threshold
// it has; an image of one gray value chooses none.
int MinimumError(const Histogram& hist)
{
    const double n = static_cast<double>(hist.n);
    const uint64_t sum = Moment(hist, 0, 255);
    uint64_t sumSquares = 0;
    for (int i = 0; i < 256; ++i)
        sumSquares += Square(i) * hist.h[i];
    int t = static_cast<int>(sum / hist.n);
    for (int pass = 0; pass < 256; ++pass) {
        const uint64_t low = hist.CountTo(t);
        if (low == 0 || low == hist.n)
            return -1;
        const uint64_t lowSum = Moment(hist, 0, t);
        int next;
        if (!TruncToInt((static_cast<double>(lowSum) / static_cast<double>(low) +
                         static_cast<double>(sum - lowSum) / static_cast<double>(hist.n - low)) /
                            2,
                        next) ||
            next == t)
            break;
        t = next;
    }
    for (int pass = 0; pass < 256; ++pass) {
        const uint64_t low = hist.CountTo(t);
        if (low == 0 || low == hist.n)
            break;
        uint64_t lowSum = 0, lowSquares = 0;
        for (int i = 0; i <= std::min(t, 255); ++i) {
            lowSum += static_cast<uint64_t>(i) * hist.h[i];
            lowSquares += Square(i) * hist.h[i];
        }
        const double n1 = static_cast<double>(low), n2 = static_cast<double>(hist.n - low);
        const double mu = lowSum / n1;
        const double nu = (sum - lowSum) / n2;
        const double p = n1 / n, q = n2 / n;
        const double sigma2 = lowSquares / n1 - mu * mu;
        const double tau2 = (sumSquares - lowSquares) / n2 - nu * nu;
        if (!(sigma2 > 0 && tau2 > 0))
            break;
        const double w0 = 1 / sigma2 - 1 / tau2;
        const double w1 = mu / sigma2 - nu / tau2;
        const double w2 = mu * mu / sigma2 - nu * nu / tau2 + std::log(sigma2 * q * q / (tau2 * p * p));
        const double discriminant = w1 * w1 - w0 * w2;
        int next;
        if (!(discriminant >= 0) || !TruncToInt((w1 + std::sqrt(discriminant)) / w0, next) || next == t)
            break;
        t = next;
    }
    return t;
}

// Entropy of the classes [from, to] with class mass `mass`, zero terms skipped.
double ClassEntropy(const Histogram& hist, int from, int to, double mass)
{
    double entropy = 0;
    for (int i = from; i <= to; ++i)
        if (hist.p[i] > 0) {
            const double r = hist.p[i] / mass;
            entropy -= r * std::log(r);
        }
    return entropy;
}

int BalancedEntropies(const Histogram& hist)
{
    int first = 0;
    while (first < 256 && hist.h[first] == 0)
        ++first;
    double best = kInfinity;
    int threshold = -1;
    for (int t = first; t <= 255; ++t) {
        const double below = hist.Mass(0, t);
        const double belowEntropy = ClassEntropy(hist, 0, t, below);
        double aboveEntropy = 0;
        if (t < 255) {
            if (hist.atOrBelow[t] == hist.n)
                continue; // no pixel above t
            aboveEntropy = ClassEntropy(hist, t + 1, 255, 1 - below);
        }
        const double measure = std::fabs(belowEntropy - aboveEntropy);
        if (measure < best) {
            best = measure;
            threshold = t;
        }
    }
    return threshold;
}

// Renyi entropy of the split at t (classes below t and from t) for order alpha.
double RenyiEntropy(const Histogram& hist, int t, double alpha)
{
    const double below = hist.Mass(0, t - 1), above = hist.Mass(t, 255);
    double belowSum = 0, aboveSum = 0;
    for (int i = 0; i < 256; ++i)
        if (hist.p[i] > 0) {
            if (i < t)
                belowSum += std::pow(hist.p[i] / below, alpha);
            else
                aboveSum += std::pow(hist.p[i] / above, alpha);
        }
    return (std::log(belowSum) + std::log(aboveSum)) / (1 - alpha);
}

int Renyi(const Histogram& hist)
{
    // Three ranges of orders, each by repeated addition as the rule gives them: 0.1 to
    // 0.9 (nine orders), 0.9995 to 1.0005 (six, stepping over 1) and 5 to 95 (ten).
    struct Range {
        double first, step, last;
    };
    const Range ranges[3] = {{0.1, 0.1, 0.9}, {0.9995, 0.0002, 1.0005}, {5, 10, 95}};
    int thresholds[3];
    for (int r = 0; r < 3; ++r) {
        double best = 0.0;
        thresholds[r] = 0;
        for (int t = 1; t <= 255; ++t) {
            if (hist.atOrBelow[t - 1] == 0 || hist.atOrBelow[t - 1] == hist.n)
                continue;
            for (double alpha = ranges[r].first; alpha <= ranges[r].last; alpha += ranges[r].step) {
                const double entropy = RenyiEntropy(hist, t, alpha);
                if (entropy > best) {
                    best = entropy;
                    thresholds[r] = t - 1;
                }
            }
        }
    }
    std::sort(thresholds, thresholds + 3);
    const int a = thresholds[0], b = thresholds[1], c = thresholds[2];
    const double massA = hist.Mass(0, a), massC = hist.Mass(0, c);
    const double omega = massC - massA;
    int b1 = 1, b2 = 2, b3 = 1;
    if (b - a <= 5 && c - b > 5) {
        b1 = 0;
        b2 = 1;
        b3 = 3;
    } else if (b - a > 5 && c - b <= 5) {
        b1 = 3;
        b2 = 1;
        b3 = 0;
    }
    return static_cast<int>(a * (massA + 0.25 * omega * b1) + 0.25 * b * omega * b2 +
                            c * ((1 - massC) + 0.25 * omega * b3));
}

} // namespace

double ISEntropyTerm(double x)
{
    return x > 0 ? -x * std::log(x) : 0;
}

double ISSafeLog(double x)
{
    return x > 0 ? std::log(x) : 0;
}

int ISHistogramThreshold(int mode, int parameter, const DWORD* histogram, uint64_t pixels)
{
    const Histogram hist(histogram, pixels);
    switch (mode) {
    case kISThresholdFixed:
        return parameter;
    case kISThresholdTwoPeaks:
        return TwoPeaks(hist);
    case kISThresholdMean:
        return Mean(hist);
    case kISThresholdIterative:
        return IterativeSelection(hist);
    case kISThresholdOtsu:
        return Otsu(hist);
    case kISThresholdMovingMean:
        return MovingMean(hist);
    case kISThresholdPercentile:
        return Percentile(hist, parameter);
    case kISThresholdJohannsen:
        return JohannsenBille(hist);
    case kISThresholdLi:
        return Li(hist);
    case kISThresholdMinimumError:
        return MinimumError(hist);
    case kISThresholdBalancedEntropy:
        return BalancedEntropies(hist);
    case kISThresholdRenyi:
        return Renyi(hist);
    default:
        return -1;
    }
}

} // namespace VevArevoz
