// Timing of the benchmarks: the best rate of several rounds of the same work.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>

// Megabytes per second of the fastest run over `bytes` bytes: five runs, and more while
// they have taken less than a quarter of a second, so that work of a few milliseconds
// is timed often enough for its best run to stand clear of the machine's noise.
template <typename F>
double BestMBps(F&& run, size_t bytes)
{
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    double best = 0;
    for (int round = 0; round < 5 || (round < 200 && Clock::now() - begin < std::chrono::milliseconds(250)); ++round) {
        auto start = Clock::now();
        run();
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        best = std::max(best, bytes / 1e6 / seconds);
    }
    return best;
}
