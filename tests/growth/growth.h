#pragma once

// The growth harness: families of inputs that each grow one count, measured at four doubling
// sizes. A family fails when the doublings at the larger sizes (2N to 4N and 4N to 8N) cost on
// average more than 3 times the one before them in CPU time (medians of three) or in peak
// memory: linear work doubles, quadratic work quadruples, and a ratio of CPU times does not move
// when the machine is loaded. Two more rules see work that grows only linearly but should not grow at all: a family
// with a plain input fails when its largest size costs more than twice what the plain input
// costs at that size, and a family that counts its work (the calls into REAPER) fails when that
// count grows by more than the family allows for each item added.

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
    std::size_t first = 16;   ///< where the search for the smallest size starts
    std::size_t cap = 1 << 30; ///< the format's cap on this count, or the harness's time budget
    /** The cap is the format's own (the bridge's longest value, the settings file's longest
        text, the nesting limit): the table says where it would stand if the cost grew linearly. */
    bool formatCap = false;
    /** The work runs on threads other than the caller's (a job thread, the message loop), so
        the process's CPU time is measured in place of the calling thread's. */
    bool processClock = false;
    /** Where the work is known still to grow faster than its input, or to cost more than its
        plain input allows, which is not mended yet: the family is measured and shown with this
        text, but its verdict does not fail the run. */
    std::string known = {};
    /** The same handler at a size on the plain input the family is judged against (the same
        song without what grows, or what grows kept where it costs least), when the aim is to
        cost at most plainFactor times that: the largest size fails when it costs more,
        measured twice. */
    std::function<Step (std::size_t)> plain = {};
    double plainFactor = 2.0;
    /** What the step reports through count_work (the calls into REAPER), and the most that
        count may grow by for each item the family adds: 0 where the item is read as part of one
        value and may cost no call of its own. Negative: the family counts nothing. The count
        does not depend on the machine, so this rule is judged once. */
    std::string work = {};
    double workPerItem = -1.0;
};

struct Measure
{
    std::size_t size = 0;
    double cpuMs = 0.0;  ///< median of the runs
    double peakMb = 0.0; ///< largest of the runs, resident memory above the start of the step
    int runs = 0;
    std::size_t work = 0; ///< what the first run reported through count_work
};

struct Outcome
{
    std::vector<Measure> measures;
    std::vector<double> ratios; ///< cpu(2s) / cpu(s), one per doubling
    double plainMs = 0.0;       ///< the plain input's CPU time (median), when the family has one
    bool failed = false;
    bool timedFailure = false;  ///< failed by a rule of CPU times or peak memory, which is measured again
    std::string note; ///< why it failed, was cut short or was measured again; empty otherwise
    double seconds = 0.0; ///< the wall time of the family's whole measurement
};

/** The smallest size at which one run costs at least this much CPU time, so that fixed costs
    do not set the ratios. */
inline constexpr double smallest_step_ms = 20.0;
/** Doublings costing on average more than this many times the one before them fail the family.
    Linear work whose data outgrows the processor's caches was measured at up to 2.9 a doubling
    (2.74 on average over two) here, even alone; quadratic work shows as 4. */
inline constexpr double largest_ratio = 3.0;
/** Peaks below this are set more by pages and the allocator's arenas than by the input: the
    memory rule counts each size's peak as at least this much. */
inline constexpr double smallest_peak_mb = 16.0;
/** A single run past this is not repeated and the family grows no further: the loop is plain
    and the harness must stay within its minutes. */
inline constexpr double guard_ms = 6000.0;

/** Called by a step with the count of its work that the family's rule judges (the REAPER
    calls it made); the last call of a step counts. */
void count_work (std::size_t count);

/** Measures a family at N, 2N, 4N and 8N (N found by doubling from first, 8N at most cap); a
    family whose CPU times fail a rule is measured once more, and fails only when it fails again. */
[[nodiscard]] Outcome measure_family (const Family& family);

/** Prints one table row of a family's outcome, with its largest size against the aims (under
    1 s and under 200 MB at every step). */
void print_row (const Family& family, const Outcome& outcome);
void print_header();

} // namespace velmora::growth
