#include "tests/growth/growth.h"

#include "bench/support/run_program.h"
#include "bench/support/timing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace velmora::growth
{
namespace
{

double cpu_ms (bool process)
{
    timespec now {};
    ::clock_gettime (process ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) * 1e3 + static_cast<double> (now.tv_nsec) / 1e6;
}

struct Run
{
    double cpuMs = 0.0;
    double peakMb = 0.0;
    std::size_t work = 0;
};

// What the running step reported through count_work.
std::size_t reported_work = 0;

/** One run of a step, which was built before and is not measured. */
Run run_step (const Step& step, bool processClock)
{
    reported_work = 0;
    bench::reset_peak();
    const long before = bench::status_kib ("VmRSS:");
    const double start = cpu_ms (processClock);
    step();
    Run run;
    run.cpuMs = cpu_ms (processClock) - start;
    run.peakMb = static_cast<double> (std::max (0L, bench::status_kib ("VmHWM:") - before)) / 1024.0;
    run.work = reported_work;
    return run;
}

/** One run of the family's step at a size; building the step is not measured. */
Run run_once (const Family& family, std::size_t size)
{
    return run_step (family.make (size), family.processClock);
}

/** The median CPU time of three runs of the family's plain input. */
double plain_ms (const Family& family, std::size_t size)
{
    std::vector<double> times;
    for (int i = 0; i < 3; ++i)
        times.push_back (run_step (family.plain (size), family.processClock).cpuMs);
    return bench::median (times);
}

std::string with_two_decimals (double value)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.2f", value);
    return text;
}

Measure measure_size (const Family& family, std::size_t size)
{
    Measure m;
    m.size = size;
    std::vector<double> times;
    for (int i = 0; i < 3; ++i)
    {
        const Run run = run_once (family, size);
        times.push_back (run.cpuMs);
        if (i == 0)
            m.work = run.work;
        m.peakMb = std::max (m.peakMb, run.peakMb);
        ++m.runs;
        if (run.cpuMs > guard_ms)
            break;
    }
    m.cpuMs = bench::median (times);
    return m;
}

/** The mean ratio of the doublings from 2N on: the first may still carry the fixed costs, and
    one doubling crossing a cache size does not decide alone. 0 with fewer than two doublings. */
template <typename Cost>
double mean_later_ratio (const std::vector<Measure>& measures, Cost cost)
{
    if (measures.size() < 3)
        return 0.0;
    const double growth = cost (measures.back()) / std::max (cost (measures[1]), 1e-3);
    return std::pow (growth, 1.0 / static_cast<double> (measures.size() - 2));
}

void add_note (Outcome& outcome, const std::string& note)
{
    outcome.note += (outcome.note.empty() ? "" : "; ") + note;
}

Outcome measure_once (const Family& family)
{
    Outcome outcome;
    try
    {
        // The smallest size: doubled until one run is long enough to time, leaving room for
        // three doublings below the cap.
        std::size_t n = std::max<std::size_t> (1, std::min (family.first, family.cap / 8));
        while (n * 16 <= family.cap && run_once (family, n).cpuMs < smallest_step_ms)
            n *= 2;
        for (int k = 0; k < 4; ++k)
        {
            const Measure m = measure_size (family, n << k);
            outcome.measures.push_back (m);
            if (k > 0)
            {
                const double before = outcome.measures[static_cast<std::size_t> (k - 1)].cpuMs;
                outcome.ratios.push_back (m.cpuMs / std::max (before, 1e-3));
            }
            if (m.cpuMs > guard_ms && k < 3)
            {
                outcome.note = "grown no further: one run took " + std::to_string (static_cast<long> (m.cpuMs)) + " ms";
                break;
            }
        }
    }
    catch (const std::exception& failure)
    {
        outcome.failed = true;
        outcome.note = failure.what();
        return outcome;
    }

    if (! outcome.note.empty())
        outcome.failed = true;
    if (mean_later_ratio (outcome.measures, [] (const Measure& m) { return m.cpuMs; }) > largest_ratio)
        outcome.failed = outcome.timedFailure = true;
    const double memory = mean_later_ratio (outcome.measures, [] (const Measure& m) { return std::max (m.peakMb, smallest_peak_mb); });
    if (memory > largest_ratio)
    {
        outcome.failed = outcome.timedFailure = true;
        std::string peaks;
        for (const Measure& m : outcome.measures)
            peaks += (peaks.empty() ? "" : " ") + with_two_decimals (m.peakMb);
        add_note (outcome, "its peak memory (" + peaks + " MB) grew " + with_two_decimals (memory) + " times a doubling, more than "
                               + with_two_decimals (largest_ratio));
    }
    if (outcome.measures.empty())
        return outcome;
    const Measure& first = outcome.measures.front();
    const Measure& last = outcome.measures.back();

    if (family.plain)
    {
        outcome.plainMs = plain_ms (family, last.size);
        const double times = last.cpuMs / std::max (outcome.plainMs, 1e-3);
        if (times > family.plainFactor)
        {
            outcome.failed = outcome.timedFailure = true;
            add_note (outcome, "at " + std::to_string (last.size) + " it costs " + with_two_decimals (times) + " times the plain input's "
                                   + with_two_decimals (outcome.plainMs) + " ms, more than " + with_two_decimals (family.plainFactor));
        }
    }

    if (family.workPerItem >= 0.0 && outcome.measures.size() > 1)
    {
        const double grown = static_cast<double> (last.work) - static_cast<double> (first.work);
        const double items = static_cast<double> (last.size - first.size);
        if (grown > family.workPerItem * items)
        {
            outcome.failed = true;
            add_note (outcome, family.work + " grew by " + with_two_decimals (grown / items) + " for each item added, more than "
                                   + with_two_decimals (family.workPerItem));
        }
    }
    return outcome;
}

} // namespace

void count_work (std::size_t count)
{
    reported_work = count;
}

Outcome measure_family (const Family& family)
{
    const auto start = std::chrono::steady_clock::now();
    Outcome outcome = measure_once (family);
    // A doubling that crosses a cache size, or a neighbour's burst, can cost 2.6 times once;
    // growth in the work itself costs it every time, so a failure is measured again.
    if (outcome.timedFailure)
    {
        Outcome again = measure_once (family);
        std::string note = again.timedFailure ? "measured twice, failed both times (first ratios" : "passed when measured again (first ratios";
        for (const double r : outcome.ratios)
            note += " " + with_two_decimals (r);
        if (family.plain)
            note += "; first " + with_two_decimals (outcome.measures.empty() ? 0.0 : outcome.measures.back().cpuMs / std::max (outcome.plainMs, 1e-3))
                    + " times the plain input's";
        again.note = note + ")" + (again.note.empty() ? "" : "; " + again.note);
        outcome = std::move (again);
    }
    outcome.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    return outcome;
}

void print_header()
{
    std::printf ("%-16s %-52s %-34s %-30s %-18s %-8s %s\n", "input", "count grown", "sizes", "CPU ms (median of 3)",
                 "ratios", "peak MB", "verdict; largest size against the aims (1 s, 200 MB)");
}

void print_row (const Family& family, const Outcome& outcome)
{
    std::string sizes, times, ratios;
    double peak = 0.0;
    for (const auto& m : outcome.measures)
    {
        sizes += (sizes.empty() ? "" : " ") + std::to_string (m.size);
        char text[32];
        std::snprintf (text, sizeof text, "%s%.1f", times.empty() ? "" : " ", m.cpuMs);
        times += text;
        peak = std::max (peak, m.peakMb);
    }
    for (const double r : outcome.ratios)
    {
        char text[16];
        std::snprintf (text, sizeof text, "%s%.2f", ratios.empty() ? "" : " ", r);
        ratios += text;
    }
    std::string aims;
    if (! outcome.measures.empty())
    {
        const auto& last = outcome.measures.back();
        const bool cpuWithin = last.cpuMs < 1000.0;
        const bool memoryWithin = peak < 200.0;
        char text[256];
        std::snprintf (text, sizeof text, "; at %zu%s: %.0f ms %s, %.0f MB %s", last.size,
                       last.size >= family.cap ? " (the cap)" : "", last.cpuMs, cpuWithin ? "within" : "OVER", peak,
                       memoryWithin ? "within" : "OVER");
        aims = text;
        // Below the cap, where the cap would stand if the cost went on growing linearly from
        // the largest size: a lower bound for a family that grows faster.
        if (family.formatCap && last.size < family.cap)
        {
            const double scale = static_cast<double> (family.cap) / static_cast<double> (last.size);
            const double atCap = last.cpuMs * scale;
            const double memoryAtCap = peak * scale;
            std::snprintf (text, sizeof text, "; at the cap %zu, linearly: %.3g ms %s, %.3g MB %s", family.cap, atCap,
                           atCap < 1000.0 ? "within" : "OVER", memoryAtCap, memoryAtCap < 200.0 ? "within" : "OVER");
            aims += text;
        }
        if (family.plain)
        {
            std::snprintf (text, sizeof text, "; the plain input %.1f ms, %.2f times it (at most %.1f)", outcome.plainMs,
                           last.cpuMs / std::max (outcome.plainMs, 1e-3), family.plainFactor);
            aims += text;
        }
        if (family.workPerItem >= 0.0)
        {
            aims += "; " + family.work + ":";
            for (const auto& m : outcome.measures)
                aims += " " + std::to_string (m.work);
            aims += " (at most " + with_two_decimals (family.workPerItem) + " more for each item)";
        }
    }
    std::printf ("%-16s %-52s %-34s %-30s %-18s %-8.1f %s%s%s%s (%.0f s)\n", family.input.c_str(), family.count.c_str(),
                 sizes.c_str(), times.c_str(), ratios.c_str(), peak, outcome.failed ? "FAIL" : "pass", aims.c_str(),
                 outcome.note.empty() ? "" : "; ", outcome.note.c_str(), outcome.seconds);
    std::fflush (stdout);
}

} // namespace velmora::growth
