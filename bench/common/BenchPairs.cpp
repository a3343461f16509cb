/*
 * Times two operations in alternation and reduces the durations to medians and per-pair ratios.
 * interleave fills the two lists of a Pairs in step, and the same index in both is one pair.
 * Durations go through checked, which ends the process on a bad one, so ratios built from them
 * never divide by zero. The memory readings come from the /proc status text; a peak measurement
 * calls residentAtRest, does its work, then reads peakResidentBytes.
 */
#include "BenchPairs.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace Bench {

namespace {

// Sorts its own copy, so the caller's run order, which pairs ours with anchor, survives. For 3, 1,
// 10, 2 the middle values are 2 and 3, giving 2.5.
double median(std::vector<double> values)
{
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::vector<double> ratios(const Pairs &pairs)
{
    std::vector<double> out;
    for (size_t i = 0; i < pairs.ours.size() && i < pairs.anchor.size(); ++i)
        out.push_back(pairs.ours[i] / pairs.anchor[i]);
    return out;
}

// The finite test comes first because NaN would pass `seconds <= 0` as false.
double checked(double seconds, const char *side)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        fail(std::string(side) + " run gave no duration");
    return seconds;
}

long long statusBytes(const char *field, const std::string &process = "self")
{
    std::ifstream status("/proc/" + process + "/status");
    std::string line;
    // The colon makes the whole field name match, not just its beginning.
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        // stoll skips the padding and stops at the unit: "VmRSS:  2000 kB" gives 2000 * 1024 =
        // 2048000 bytes.
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    }
    return -1;
}

} // namespace

double Pairs::minRatio() const
{
    const std::vector<double> all = ratios(*this);
    return all.empty() ? std::nan("") : *std::min_element(all.begin(), all.end());
}

// The median of the ratios, which can differ from medianOurs() / medianAnchor().
double Pairs::medianRatio() const { return median(ratios(*this)); }
double Pairs::medianOurs() const { return median(ours); }
double Pairs::medianAnchor() const { return median(anchor); }

Pairs interleave(int pairs, const std::function<double()> &ours, const std::function<double()> &anchor,
                 const std::function<void()> &between)
{
    Pairs out;
    const int count = std::max(pairs, minimumPairs);
    for (int i = 0; i < count; ++i) {
        out.ours.push_back(checked(ours(), "our"));
        // Calling an empty std::function would throw, and `between` is empty by default.
        if (between)
            between();
        out.anchor.push_back(checked(anchor(), "the anchor's"));
        if (between)
            between();
    }
    return out;
}

void report(const std::string &what, const Pairs &pairs, double scale)
{
    const char *unit = scale >= 1e6 ? "us" : "ms";
    std::printf("%s: ours %.2f %s, anchor %.2f %s, ratio min %.2f median %.2f (%zu pairs)\n", what.c_str(),
                pairs.medianOurs() * scale, unit, pairs.medianAnchor() * scale, unit, pairs.minRatio(),
                pairs.medianRatio(), pairs.ours.size());
    std::fflush(stdout);
}

void fail(const std::string &why)
{
    std::fflush(stdout);
    std::fprintf(stderr, "bench: FAILED: %s\n", why.c_str());
    std::exit(1);
}

double now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

long long peakResidentBytes() { return statusBytes("VmHWM"); }
long long residentBytes() { return statusBytes("VmRSS"); }
long long residentBytesOf(long long pid) { return statusBytes("VmRSS", std::to_string(pid)); }

bool resetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear);
}

long long residentAtRest()
{
    const long long rest = residentBytes();
    if (!resetPeakResident())
        fail("/proc/self/clear_refs is not writable: no peak can be measured");
    return rest;
}

bool runEventsUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || timer.elapsed() > timeoutMs)
            loop.quit();
    });
    tick.start(1);
    // A condition that already holds returns without entering the loop.
    if (!done())
        loop.exec();
    // Asked afresh, so `done` must bear repeated calls, and a condition met just at the timeout
    // still counts.
    return done();
}

} // namespace Bench
