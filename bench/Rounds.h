// Compares a measurement with a floor doing the same work, on a machine whose
// speed drifts: both run in alternating rounds of the same process, the order
// swapped every round, and what counts is the median of the per-round ratios.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace animidx::bench {

// Does the work `iterations` times and returns the seconds that count (set-up
// it does around the work may be left out).
using Work = std::function<double(int iterations)>;

struct Comparison {
    double ratio = 0;     // median of the rounds' measured/floor
    double lowRatio = 0;  // the rounds' lowest and highest ratio
    double highRatio = 0;
    double measuredEach = 0;  // median seconds of one iteration
    double floorEach = 0;
};

inline double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Times `body` run `iterations` times.
template <typename Body>
double Timed(int iterations, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i) body();
    return Seconds(start);
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The iterations that make one measurement take about `seconds`, so that
// short work is not lost in the timer's and the scheduler's noise.
inline int IterationsFor(const Work& work, double seconds) {
    int iterations = 1;
    while (iterations < (1 << 20)) {
        const double took = work(iterations);
        if (took >= seconds) break;
        iterations =
            took <= 0 ? iterations * 8 : std::max(iterations * 2, static_cast<int>(iterations * seconds / took));
    }
    return iterations;
}

// One round before the counted ones warms caches and the page cache.
// `iterations` 0: as many as take 50 ms of the measured work.
inline Comparison Compare(const Work& measured, const Work& floor, int rounds, int iterations = 0) {
    if (iterations == 0) iterations = IterationsFor(measured, 0.05);
    measured(iterations);
    floor(iterations);
    std::vector<double> ratios, measuredTimes, floorTimes;
    for (int round = 0; round < rounds; ++round) {
        double m, f;
        if (round % 2 == 0) {
            m = measured(iterations);
            f = floor(iterations);
        } else {
            f = floor(iterations);
            m = measured(iterations);
        }
        ratios.push_back(m / f);
        measuredTimes.push_back(m / iterations);
        floorTimes.push_back(f / iterations);
    }
    return {Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
            *std::max_element(ratios.begin(), ratios.end()), Median(measuredTimes), Median(floorTimes)};
}

// Seconds in the unit that suits them.
inline std::string Duration(double seconds) {
    char text[32];
    if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    return text;
}

// One line per comparison: the median ratio, its goal, the rounds' spread and
// the median times behind it.
inline void Report(const std::string& what, const Comparison& c, double goal) {
    std::printf("%-56s %6.3f  goal <= %.2f %-4s [%.3f-%.3f]  %s vs %s\n", what.c_str(), c.ratio, goal,
                c.ratio <= goal ? "met" : "NOT", c.lowRatio, c.highRatio, Duration(c.measuredEach).c_str(),
                Duration(c.floorEach).c_str());
    std::fflush(stdout);
}

inline void Header(const char* title, int rounds) {
    std::printf("\n== %s (median of %d alternating rounds; [lowest-highest round])\n", title, rounds);
}

}  // namespace animidx::bench
