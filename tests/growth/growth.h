#pragma once

// The growth harness: families of inputs that each grow one count, measured at fixed sizes, the
// same on every machine: the family's cap (the format's own, or the largest input a real user
// has) and its halvings. A family fails
// - when its cost grows faster than its input: the exponent of a least-squares fit of the cost
//   against the size over all the sizes (those above the clock's grain), on logarithms, is above
//   largest_exponent; the cost is
//   the instructions the calling thread retired where the machine counts them, else the least
//   CPU time of the runs (load only ever adds to a run's time);
// - when its peak memory grows so, fitted the same way over the sizes that peak above 16 MB;
// - when its largest size misses the aims it prints: at least a second of CPU time, on the
//   reference machine's scale (the time measured here times how much faster the reference
//   machine runs a fixed calibration loop), or 200 MB of peak memory above the start;
// - when it has a plain input and its largest size costs more than plainFactor times what the
//   plain input costs at that size;
// - when it counts its work (the calls into REAPER, the lanes a refresh walks over) and the count
//   grows by more than the family allows for each item added;
// - when a step throws: its input was refused or misread.
// Nothing is measured again and no size depends on the machine, so the verdict does not either.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace velmora::growth
{

/** One measured step: built untimed by a family's make, then called once under the clocks. */
using Step = std::function<void()>;

struct Family
{
    std::string input; ///< the reader or handler, e.g. "map file"
    std::string count; ///< what grows, e.g. "hit lanes"
    /** The step at a size; everything it needs is built here, outside the measurement. A step
        that finds its input refused or misread throws std::runtime_error with a sentence. */
    std::function<Step (std::size_t)> make;
    std::size_t first = 16;   ///< the smallest size measured: the halvings of the cap stop above it
    std::size_t cap = 1 << 30; ///< the largest size measured: the format's cap on this count, or the largest a user has
    /** The cap is the format's own (the bridge's longest value, the settings file's longest
        text, the nesting limit), not the largest input a user has: the table says so. */
    bool formatCap = false;
    /** The work runs on threads other than the caller's (a job thread, the message loop), so
        the process's CPU time is measured in place of the calling thread's instructions. */
    bool processClock = false;
    /** Where the work is known still to grow faster than its input, or to cost more than its
        plain input allows, which is not mended yet: the family is measured and shown with this
        text, but its verdict does not fail the run. */
    std::string known = {};
    /** The same handler at a size on the plain input the family is judged against (the same
        song without what grows, or what grows kept where it costs least), when the aim is to
        cost at most plainFactor times that: the largest size fails when it costs more. */
    std::function<Step (std::size_t)> plain = {};
    double plainFactor = 2.0;
    /** What the step reports through count_work (the calls into REAPER), and the most that
        count may grow by for each item the family adds: 0 where the item is read as part of one
        value and may cost no call of its own. Negative: the family counts nothing. The count
        does not depend on the machine. */
    std::string work = {};
    double workPerItem = -1.0;
    /** The sizes measured, smallest first, in place of the cap's halvings; the last is the
        largest, judged against the aims. */
    std::vector<std::size_t> sizes = {};
    /** The step is as many of the user's steps as its size (a script's lines): the time aim is
        for each of them, the step's time over its size; the memory aim for them all. */
    bool aimPerItem = false;
};

struct Measure
{
    std::size_t size = 0;
    double cpuMs = 0.0;  ///< the least of the runs
    double peakMb = 0.0; ///< largest of the runs, resident memory above the start of the step
    int runs = 0;
    std::size_t work = 0; ///< what the first run reported through count_work
    double instructions = 0.0; ///< the least of the runs; 0 where they are not counted
};

struct Outcome
{
    std::vector<Measure> measures;
    std::vector<double> ratios; ///< cost(next size) / cost(size), for the table
    double exponent = 0.0;       ///< of the fitted growth of the cost
    double memoryExponent = 0.0; ///< of the fitted growth of the peak memory
    bool instructions = false;   ///< the cost is the instructions retired, not the CPU time
    double plainMs = 0.0;        ///< the plain input's CPU time (least of its runs), when the family has one
    double plainTimes = 0.0;     ///< the largest size's cost over the plain input's
    double referenceMs = 0.0;    ///< the largest size's CPU time on the reference machine's scale
    bool failed = false;
    std::string note; ///< why it failed or was cut short; empty otherwise
    double seconds = 0.0; ///< the wall time of the family's whole measurement
};

/** A fitted exponent above this fails the family: linear work fits 1 (n log n about 1.1 over
    these sizes), work that grows with the square 2, with the power 1.5 1.5. */
inline constexpr double largest_exponent = 1.4;
/** Peaks below this are set more by pages and the allocator's arenas than by the input: the
    memory fit leaves out the sizes that peak below it. */
inline constexpr double smallest_peak_mb = 16.0;
/** Costs below this, and instructions below the other, are set by the clock's grain and the
    step's fixed costs, not by the input: the fit leaves out the sizes that cost less, and the
    plain input's rule counts them as this much. */
inline constexpr double smallest_cost_ms = 2.0;
inline constexpr double smallest_instructions = 5e6;
/** The aims for the largest size: CPU time on the reference machine's scale, and peak memory. */
inline constexpr double aim_ms = 1000.0;
inline constexpr double aim_mb = 200.0;
/** The halvings of the cap measured below it, unless the first size comes before. */
inline constexpr int halvings = 4;
/** A size is run again, for the least of up to three runs, only while its runs so far took
    less CPU time than this: longer runs average out what a neighbour's burst adds. */
inline constexpr double repeat_below_ms = 1500.0;
/** A single run past this, many times the aim on any machine, grows the family no further: it
    fails, and the harness stays within its minutes. */
inline constexpr double guard_ms = 8000.0;

/** Called by a step with the count of its work that the family's rule judges (the REAPER
    calls it made); the last call of a step counts. */
void count_work (std::size_t count);

/** The sizes the family is measured at, smallest first. */
[[nodiscard]] std::vector<std::size_t> sizes_of (const Family& family);

/** The exponent of the least-squares fit of log(cost) against log(size). */
[[nodiscard]] double fitted_exponent (const std::vector<std::size_t>& sizes, const std::vector<double>& costs);

/** How many times faster the reference machine runs the calibration loop than this one does
    now: a CPU time here times this is the time on the reference machine's scale. */
[[nodiscard]] double reference_scale();

/** Whether this machine counts the instructions a thread retires. */
[[nodiscard]] bool counts_instructions();

/** Measures a family at its sizes and judges it by every rule. */
[[nodiscard]] Outcome measure_family (const Family& family);

/** Prints one table row of a family's outcome, with its largest size against the aims. */
void print_row (const Family& family, const Outcome& outcome);
void print_header();

} // namespace velmora::growth
