#pragma once

#include <functional>
#include <string>
#include <vector>

// Interleaved timing of one of our operations against its anchor (the bare library doing the
// same work): runs go ours, anchor, ours, anchor, ... so that both see the same machine, and each
// pair gives a ratio ours / anchor. The report gives the minimum and the median of those ratios.
//
// A run answers its duration in seconds. A run that fails or times out calls Bench::fail, which
// ends the benchmark with an error: a failure never counts as a timing.

namespace Bench {

inline constexpr int minimumPairs = 10;

struct Pairs {
    std::vector<double> ours;   // seconds
    std::vector<double> anchor; // seconds

    [[nodiscard]] double minRatio() const;
    [[nodiscard]] double medianRatio() const;
    [[nodiscard]] double medianOurs() const;
    [[nodiscard]] double medianAnchor() const;
};

// Runs `pairs` pairs (at least minimumPairs); `between` runs untimed after every run (to release
// what the run made).
Pairs interleave(int pairs, const std::function<double()> &ours, const std::function<double()> &anchor,
                 const std::function<void()> &between = {});

// Prints "<what>: ours <median> <unit>, anchor <median> <unit>, ratio min <x> median <y> (<n> pairs)"
// with times in milliseconds (`scale` 1e3) or microseconds (1e6).
void report(const std::string &what, const Pairs &pairs, double scale = 1e3);

// Prints "bench: FAILED: <why>" to standard error and ends the process with status 1.
[[noreturn]] void fail(const std::string &why);

// Seconds since `start` of a steady clock read with Bench::now().
double now();

// Peak resident size of this process in bytes (VmHWM), its current resident size (VmRSS), and
// a reset of the peak to the current size (false where the kernel does not allow it).
long long peakResidentBytes();
long long residentBytes();
// The resident size of another process (VmRSS); -1 when it cannot be read.
long long residentBytesOf(long long pid);
bool resetPeakResident();
// The start of a peak measurement: the resident size now (the process at rest), with the peak
// reset to it; ends the benchmark when the peak cannot be reset.
long long residentAtRest();

// Runs the event loop (servers and processes of the benchmark live on it) until `done` holds,
// looking every millisecond; false after the timeout.
bool runEventsUntil(const std::function<bool()> &done, int timeoutMs);

} // namespace Bench
