// Timing of the benchmarks: the best rate of several rounds of the same work.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>

// Megabytes per second of the fastest of five runs over `bytes` bytes.
template <typename F>
double BestMBps(F&& run, size_t bytes)
{
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        auto start = std::chrono::steady_clock::now();
        run();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::max(best, bytes / 1e6 / seconds);
    }
    return best;
}
