/*
 * Runs a family's step at a series of sizes, judges how its cost and peak memory grow, and prints
 * the result as a table row. measure_family takes the sizes from sizes_of; for each size
 * measure_runs builds a fresh step and run_step calls it between readings of the clock, the
 * instruction counter and the process's memory. The figures go into an Outcome, on which the rules
 * then run one after another, each adding its own note, so one family can fail for several
 * reasons. A step hands its work count back through reported_work, a global that run_step clears
 * and count_work sets. The instruction counter and the calibration result are made once and kept,
 * so families should be measured one at a time from one thread.
 */
#include "tests/growth/growth.h"

#include "bench/support/run_program.h"

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <stdexcept>

namespace velmora::growth
{
namespace
{

// Gives milliseconds since an arbitrary start, so a reading has meaning only as the difference of
// two calls with the same flag. With process set, the time of all the process's threads is summed.
double cpu_ms (bool process)
{
    timespec now {};
    ::clock_gettime (process ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) * 1e3 + static_cast<double> (now.tv_nsec) / 1e6;
}

/** A counter of the instructions the calling thread retires in user space; not valid where
    the machine (a virtual one, as a rule) has no such counter or does not let us read it. */
class InstructionCounter
{
public:
    InstructionCounter()
    {
        // The zeroed structure leaves inherit off, so threads the step starts are not counted;
        // such families need the process clock instead.
        perf_event_attr attributes {};
        attributes.type = PERF_TYPE_HARDWARE;
        attributes.size = sizeof attributes;
        attributes.config = PERF_COUNT_HW_INSTRUCTIONS;
        // Opened stopped, so that nothing is counted until start enables it.
        attributes.disabled = 1;
        attributes.exclude_kernel = 1;
        attributes.exclude_hv = 1;
        // Pid 0 and cpu -1 tie the counter to the thread that opens it, on whichever processor it
        // runs. A refused call returns -1, which valid reports as no counter.
        descriptor = static_cast<int> (::syscall (SYS_perf_event_open, &attributes, 0, -1, -1, 0));
    }
    ~InstructionCounter()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }
    // The destructor closes the descriptor, so a copy would close it a second time.
    InstructionCounter (const InstructionCounter&) = delete;
    InstructionCounter& operator= (const InstructionCounter&) = delete;

    [[nodiscard]] bool valid() const noexcept { return descriptor >= 0; }
    void start() const
    {
        ::ioctl (descriptor, PERF_EVENT_IOC_RESET, 0);
        ::ioctl (descriptor, PERF_EVENT_IOC_ENABLE, 0);
    }
    [[nodiscard]] double stop() const
    {
        ::ioctl (descriptor, PERF_EVENT_IOC_DISABLE, 0);
        std::uint64_t count = 0;
        // A failed or short read gives 0, which the fit leaves out as below its floor and cost_of
        // raises to smallest_instructions.
        if (::read (descriptor, &count, sizeof count) != static_cast<ssize_t> (sizeof count))
            return 0.0;
        return static_cast<double> (count);
    }

private:
    int descriptor = -1;
};

struct Run
{
    double cpuMs = 0.0;
    double peakMb = 0.0;
    std::size_t work = 0;
    double instructions = 0.0;
};

// What the running step reported through count_work.
std::size_t reported_work = 0;

/** One run of a step, which was built before and is not measured. */
Run run_step (const Step& step, bool processClock)
{
    // Opened at the first run and kept for the life of the program. It counts the thread that made
    // that first run, so later runs have to come from the same thread.
    static const InstructionCounter counter;
    // The counter sees one thread, so it is left off where the work runs on others.
    const bool counting = counter.valid() && ! processClock;
    // Cleared so that a step that never calls count_work reports 0 and not the count of the step
    // before it.
    reported_work = 0;
    bench::reset_peak();
    // Read after the step was built, so the memory its input already holds is not charged to the
    // run.
    const long before = bench::status_kib ("VmRSS:");
    const double start = cpu_ms (processClock);
    if (counting)
        counter.start();
    step();
    Run run;
    if (counting)
        run.instructions = counter.stop();
    // The clock is read before the memory status, so that the cost of reading the latter is not
    // added to the step's time.
    run.cpuMs = cpu_ms (processClock) - start;
    // Both figures are in KiB: a start of 51200 and a peak of 84992 give 33 MB. A peak below the
    // start counts as 0.
    run.peakMb = static_cast<double> (std::max (0L, bench::status_kib ("VmHWM:") - before)) / 1024.0;
    run.work = reported_work;
    return run;
}

/** The least of up to three runs of a step made afresh for each: a neighbour's burst only
    ever adds to a run, and runs long enough average it out, so they are not repeated. */
Measure measure_runs (const std::function<Step (std::size_t)>& make, std::size_t size, bool processClock, int most = 3)
{
    Measure m;
    m.size = size;
    double spent = 0.0;
    // Steps of 600 ms run three times, since 1200 ms are spent before the third; a step of 1600 ms
    // runs once.
    while (m.runs < most && spent < repeat_below_ms)
    {
        // The step is built as an argument, before run_step reads a clock, and is destroyed after
        // it returns, so neither is measured.
        const Run run = run_step (make (size), processClock);
        // The first run is taken as it is: the minimum with the initial 0 would stay 0.
        m.cpuMs = m.runs == 0 ? run.cpuMs : std::min (m.cpuMs, run.cpuMs);
        m.instructions = m.runs == 0 ? run.instructions : std::min (m.instructions, run.instructions);
        if (m.runs == 0)
            m.work = run.work;
        // Memory keeps its largest run, where the costs keep their least.
        m.peakMb = std::max (m.peakMb, run.peakMb);
        ++m.runs;
        spent += run.cpuMs;
        if (run.cpuMs > guard_ms)
            break;
    }
    return m;
}

std::string with_two_decimals (double value)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.2f", value);
    return text;
}

void add_note (Outcome& outcome, const std::string& note)
{
    outcome.note += (outcome.note.empty() ? "" : "; ") + note;
}

/** The cost the growth is fitted on: the instructions where they were counted, else the time. */
double cost_of (const Measure& m, bool instructions)
{
    // The floor also keeps the divisor of a ratio above zero. By time, a plain input of 0.5 ms
    // counts as 2 ms, so a largest size of 6 ms costs 3 times it, not 12.
    return instructions ? std::max (m.instructions, smallest_instructions) : std::max (m.cpuMs, smallest_cost_ms);
}

/** The calibration loop: sorting the same 256 Ki shuffled numbers, which exercises what the
    readers do (compares, branches, memory within the caches). */
double calibration_ms()
{
    std::vector<std::uint32_t> values (1 << 18);
    // The fixed seed gives the same numbers on every machine, so the loop's times can be compared.
    std::mt19937 random (86);
    for (auto& v : values)
        v = static_cast<std::uint32_t> (random());
    double least = 1e300;
    for (int i = 0; i < 7; ++i)
    {
        // Each round sorts a fresh copy, made before the clock starts; sorting numbers already in
        // order would be different work.
        auto copy = values;
        const double start = cpu_ms (false);
        std::sort (copy.begin(), copy.end());
        least = std::min (least, cpu_ms (false) - start);
    }
    return least;
}

/** What the calibration loop takes on the reference machine (the build machine of 2026, alone). */
constexpr double reference_calibration_ms = 15.0;

} // namespace

void count_work (std::size_t count)
{
    // Overwrites and does not add, so a step has to sum its calls itself before reporting them.
    reported_work = count;
}

bool counts_instructions()
{
    // Opens a counter and closes it at once, just to learn whether the system grants one; the
    // answer is kept for later calls.
    static const bool counted = InstructionCounter().valid();
    return counted;
}

double reference_scale()
{
    // Calibrated once, at the first call, so families share one scale. If the loop takes 30 ms
    // here, the scale is 0.5 and 900 ms here count as 450. The lower bound keeps the division from
    // zero.
    static const double scale = reference_calibration_ms / std::max (calibration_ms(), 1e-3);
    return scale;
}

std::vector<std::size_t> sizes_of (const Family& family)
{
    // Sizes given by the family are used as they stand, so they have to be in ascending order: the
    // judging takes the last as the largest and subtracts the first from it.
    if (! family.sizes.empty())
        return family.sizes;
    // Halvings go in at the front, which keeps the order ascending. A cap of 100000 with first at
    // 16 gives 6250, 12500, 25000, 50000 and 100000; a cap of 64 with first at 64 still gives 16,
    // 32 and 64. A cap of 0 is raised to 1, and 1 has no halving.
    std::vector<std::size_t> sizes { std::max<std::size_t> (family.cap, 1) };
    // At least two halvings, so that a growth is fitted over three sizes.
    for (int k = 0; k < halvings && sizes.front() / 2 >= 1 && (k < 2 || sizes.front() / 2 >= family.first); ++k)
        sizes.insert (sizes.begin(), sizes.front() / 2);
    return sizes;
}

// The exponent is the slope of the line through the logarithms: costs 10, 20, 40 at sizes 1, 2, 4
// give 1, and costs 10, 40, 160 give 2. Sizes have to be above zero, as their logarithm is taken
// unguarded.
double fitted_exponent (const std::vector<std::size_t>& sizes, const std::vector<double>& costs)
{
    const std::size_t n = std::min (sizes.size(), costs.size());
    // Fewer than two points have no slope. The 0 returned is below largest_exponent, so a family
    // whose sizes mostly lie under the floor passes the growth rule.
    if (n < 2)
        return 0.0;
    double mx = 0.0, my = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        mx += std::log (static_cast<double> (sizes[i]));
        my += std::log (std::max (costs[i], 1e-6));
    }
    mx /= static_cast<double> (n);
    my /= static_cast<double> (n);
    double sxy = 0.0, sxx = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double dx = std::log (static_cast<double> (sizes[i])) - mx;
        sxy += dx * (std::log (std::max (costs[i], 1e-6)) - my);
        sxx += dx * dx;
    }
    // The spread is zero when the sizes are all equal, which would divide by zero.
    return sxx > 0.0 ? sxy / sxx : 0.0;
}

Outcome measure_family (const Family& family)
{
    const auto started = std::chrono::steady_clock::now();
    Outcome outcome;
    outcome.instructions = counts_instructions() && ! family.processClock;
    try
    {
        for (const std::size_t size : sizes_of (family))
        {
            const Measure m = measure_runs (family.make, size, family.processClock);
            outcome.measures.push_back (m);
            // The largest size is exempt: there is nothing bigger to skip, and the aims below
            // judge its time.
            if (m.cpuMs > guard_ms && size != sizes_of (family).back())
            {
                outcome.failed = true;
                add_note (outcome, "grown no further: one run at " + std::to_string (size) + " took "
                                       + std::to_string (static_cast<long> (m.cpuMs)) + " ms");
                break;
            }
        }
    }
    catch (const std::exception& failure)
    {
        // A throw while building or running ends the growing, but the sizes measured before it are
        // kept and still judged below.
        outcome.failed = true;
        add_note (outcome, failure.what());
    }
    outcome.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    // When the first size threw there is nothing to judge, and front and back below need at least
    // one measure. The seconds are set before this return and again at the end, to take in the
    // plain input's runs.
    if (outcome.measures.empty())
        return outcome;

    // Each growth is fitted over the sizes whose figure stands above its floor: below it the
    // clock's grain, the fixed costs and the allocator's pages set it, and would flatten the fit.
    const auto fit = [&outcome] (auto figure, double floor) {
        std::vector<std::size_t> sizes;
        std::vector<double> figures;
        for (const Measure& m : outcome.measures)
            if (figure (m) > floor)
            {
                sizes.push_back (m.size);
                figures.push_back (figure (m));
            }
        return fitted_exponent (sizes, figures);
    };
    const bool counted = outcome.instructions;
    outcome.exponent = fit ([counted] (const Measure& m) { return counted ? m.instructions : m.cpuMs; },
                            counted ? smallest_instructions : smallest_cost_ms);
    outcome.memoryExponent = fit ([] (const Measure& m) { return m.peakMb; }, smallest_peak_mb);
    for (std::size_t i = 1; i < outcome.measures.size(); ++i)
        outcome.ratios.push_back (cost_of (outcome.measures[i], counted) / cost_of (outcome.measures[i - 1], counted));
    const std::string measured = outcome.instructions ? "instructions" : "CPU time";
    if (outcome.exponent > largest_exponent)
    {
        outcome.failed = true;
        add_note (outcome, "its " + measured + " grows as the size to the power " + with_two_decimals (outcome.exponent)
                               + ", more than " + with_two_decimals (largest_exponent));
    }
    if (outcome.memoryExponent > largest_exponent)
    {
        outcome.failed = true;
        std::string text;
        for (const Measure& m : outcome.measures)
            text += (text.empty() ? "" : " ") + with_two_decimals (m.peakMb);
        add_note (outcome, "its peak memory (" + text + " MB) grows as the size to the power "
                               + with_two_decimals (outcome.memoryExponent) + ", more than " + with_two_decimals (largest_exponent));
    }

    // These refer into the vector, so no measure may be added to it from here on.
    const Measure& first = outcome.measures.front();
    const Measure& last = outcome.measures.back();
    double peak = 0.0;
    for (const Measure& m : outcome.measures)
        peak = std::max (peak, m.peakMb);
    // With aimPerItem, 4000 ms for 2000 items at a scale of 0.5 come to 1 ms for each item.
    outcome.referenceMs = last.cpuMs * reference_scale() / (family.aimPerItem ? static_cast<double> (std::max<std::size_t> (last.size, 1)) : 1.0);
    // The peak is the largest over the sizes measured, not just that of the last. A figure equal
    // to its aim fails, which agrees with the "within" and "OVER" of print_row.
    if (outcome.referenceMs >= aim_ms || peak >= aim_mb)
    {
        outcome.failed = true;
        add_note (outcome, "at " + std::to_string (last.size) + " it misses the aims: " + with_two_decimals (outcome.referenceMs)
                               + " ms on the reference machine's scale, " + with_two_decimals (peak) + " MB");
    }

    if (family.plain)
    {
        try
        {
            // The plain input and the largest size again, in turns, so that both see the same
            // load: each keeps the least of its runs.
            Measure plain = measure_runs (family.plain, last.size, family.processClock, 1);
            // This is the same element that last refers to, so a lower time found here is also the
            // one print_row shows for the largest size.
            Measure& largest = outcome.measures.back();
            // At most two more rounds, for three turns each, and only while the two least times
            // together stay below the limit: 400 and 500 ms are repeated, 700 and 900 ms are not.
            for (int round = 1; round < 3 && plain.cpuMs + largest.cpuMs < repeat_below_ms; ++round)
            {
                const Measure again = measure_runs (family.make, largest.size, family.processClock, 1);
                largest.cpuMs = std::min (largest.cpuMs, again.cpuMs);
                largest.instructions = std::min (largest.instructions, again.instructions);
                const Measure plainAgain = measure_runs (family.plain, last.size, family.processClock, 1);
                plain.cpuMs = std::min (plain.cpuMs, plainAgain.cpuMs);
                plain.instructions = std::min (plain.instructions, plainAgain.instructions);
            }
            outcome.plainMs = plain.cpuMs;
            outcome.plainTimes = cost_of (largest, outcome.instructions) / cost_of (plain, outcome.instructions);
            if (outcome.plainTimes > family.plainFactor)
            {
                outcome.failed = true;
                add_note (outcome, "at " + std::to_string (last.size) + " it costs " + with_two_decimals (outcome.plainTimes)
                                       + " times the plain input's " + with_two_decimals (outcome.plainMs) + " ms, more than "
                                       + with_two_decimals (family.plainFactor));
            }
        }
        catch (const std::exception& failure)
        {
            // Caught apart from the family's own steps, so the note tells which input threw; the
            // work rule below still runs.
            outcome.failed = true;
            add_note (outcome, std::string ("the plain input: ") + failure.what());
        }
    }

    if (family.workPerItem >= 0.0 && outcome.measures.size() > 1)
    {
        // Subtracted as doubles, because a count that fell would wrap round as an unsigned number.
        const double grown = static_cast<double> (last.work) - static_cast<double> (first.work);
        const double items = static_cast<double> (last.size - first.size);
        // Work going from 100 to 900 while the size goes from 100 to 500 is 2 for each item. With
        // workPerItem at 0, any growth fails.
        if (grown > family.workPerItem * items)
        {
            outcome.failed = true;
            add_note (outcome, family.work + " grew by " + with_two_decimals (grown / items) + " for each item added, more than "
                                   + with_two_decimals (family.workPerItem));
        }
    }
    outcome.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    return outcome;
}

void print_header()
{
    // The column widths have to match those in print_row. The aims are written out in the text, so
    // a change to aim_ms or aim_mb needs one here too.
    std::printf ("%-16s %-52s %-40s %-36s %-9s %-8s %s\n", "input", "count grown", "sizes", "cost (least of the runs)",
                 "exponent", "peak MB", "verdict; largest size against the aims (1 s on the reference scale, 200 MB)");
}

void print_row (const Family& family, const Outcome& outcome)
{
    std::string sizes, costs;
    double peak = 0.0;
    for (const auto& m : outcome.measures)
    {
        sizes += (sizes.empty() ? "" : " ") + std::to_string (m.size);
        char text[32];
        if (outcome.instructions)
            std::snprintf (text, sizeof text, "%s%.0fM", costs.empty() ? "" : " ", m.instructions / 1e6);
        else
            std::snprintf (text, sizeof text, "%s%.1f", costs.empty() ? "" : " ", m.cpuMs);
        costs += text;
        peak = std::max (peak, m.peakMb);
    }
    costs += outcome.instructions ? " instr." : " ms";
    std::string aims;
    // Without a measure, as when the first size threw, the row has no aims and its reason stands
    // in the note.
    if (! outcome.measures.empty())
    {
        const auto& last = outcome.measures.back();
        char text[256];
        // The scaled time is printed to four significant digits, since a time for each item can be
        // far below 1 ms.
        std::snprintf (text, sizeof text, "; at %zu%s: %.0f ms here, %.4g ms%s on the reference scale %s, %.0f MB %s", last.size,
                       family.formatCap ? " (the format's cap)" : "", last.cpuMs, outcome.referenceMs,
                       family.aimPerItem ? " for each" : "",
                       outcome.referenceMs < aim_ms ? "within" : "OVER", peak, peak < aim_mb ? "within" : "OVER");
        aims = text;
        if (family.plain)
        {
            // The buffer can be used again because its earlier text was copied into aims.
            std::snprintf (text, sizeof text, "; the plain input %.1f ms, %.2f times it (at most %.1f)", outcome.plainMs,
                           outcome.plainTimes, family.plainFactor);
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
    char exponents[32];
    std::snprintf (exponents, sizeof exponents, "%.2f/%.2f", outcome.exponent, outcome.memoryExponent);
    std::printf ("%-16s %-52s %-40s %-36s %-9s %-8.1f %s%s%s%s (%.0f s)\n", family.input.c_str(), family.count.c_str(),
                 sizes.c_str(), costs.c_str(), exponents, peak, outcome.failed ? "FAIL" : "pass", aims.c_str(),
                 outcome.note.empty() ? "" : "; ", outcome.note.c_str(), outcome.seconds);
    // Flushed so that a finished family's row appears at once, even when the output goes to a pipe
    // or file.
    std::fflush (stdout);
}

} // namespace velmora::growth
