// The harness's own rules on steps whose growth is known: work and memory that grow with the
// square fail a family, their linear counterparts pass; a largest size past the aims fails, as
// do counted work that grows with the square and a cost past the plain input's. The verdicts
// must not move with the machine's load, so the margins are wide.

#include "tests/growth/growth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace velmora::growth
{
namespace
{

/** Busy work of `count` steps that the optimiser cannot drop. */
void spin (std::size_t count)
{
    volatile std::size_t sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum = sum + i;
}

Family family (const char* count, std::function<Step (std::size_t)> make, std::size_t first, std::size_t cap)
{
    return { "test", count, std::move (make), first, cap };
}

/** Steps of spin that take about `ms` of CPU time on the reference machine's scale. */
std::size_t steps_for (double ms)
{
    static const double per_ms = [] {
        constexpr std::size_t probe = 20'000'000;
        auto timing = family ("probe", [] (std::size_t) { return Step ([] { spin (probe); }); }, 1, 1);
        timing.sizes = { 1 };
        const auto outcome = measure_family (timing);
        return static_cast<double> (probe) / (outcome.measures.front().cpuMs * reference_scale());
    }();
    return static_cast<std::size_t> (ms * per_ms);
}

/** Touches `megabytes` of fresh memory, so that it is resident. */
Step touching (std::size_t megabytes)
{
    return [megabytes] {
        const std::size_t bytes = std::max<std::size_t> (megabytes, 1) << 20;
        const std::unique_ptr<char[]> block (new char[bytes]);
        std::memset (block.get(), 1, bytes);
        volatile char last = block[bytes - 1];
        (void) last;
    };
}


struct Case
{
    Family family;
    bool fails;
};

void expect_verdicts (const std::vector<Case>& cases)
{
    for (const Case& c : cases)
    {
        const Outcome outcome = measure_family (c.family);
        print_row (c.family, outcome);
        EXPECT_EQ (outcome.failed, c.fails) << c.family.count << ": exponent " << outcome.exponent << ", memory exponent "
                                            << outcome.memoryExponent << ", " << outcome.referenceMs << " ms on the reference scale, " << outcome.plainTimes << " times the plain input; "
                                            << outcome.note;
        EXPECT_EQ (outcome.measures.size(), sizes_of (c.family).size()) << c.family.count;
    }
}

TEST (GrowthRules, TheSizesAreTheCapAndItsHalvingsWhateverTheMachine)
{
    EXPECT_EQ (sizes_of (family ("", {}, 16, 1 << 14)), (std::vector<std::size_t> { 1 << 10, 1 << 11, 1 << 12, 1 << 13, 1 << 14 }));
    EXPECT_EQ (sizes_of (family ("", {}, 8, 60)), (std::vector<std::size_t> { 15, 30, 60 })) << "no halving below the first";
    EXPECT_EQ (sizes_of (family ("", {}, 64, 64)), (std::vector<std::size_t> { 16, 32, 64 })) << "a fit needs three sizes";
    auto given = family ("", {}, 1, 4);
    given.sizes = { 1, 3, 4 };
    EXPECT_EQ (sizes_of (given), given.sizes);
}

TEST (GrowthRules, TheFitFindsTheExponentOverAllTheSizes)
{
    const std::vector<std::size_t> sizes { 100, 200, 400, 800, 1600 };
    const auto costs = [&] (double exponent, double fixed) {
        std::vector<double> c;
        for (const auto n : sizes)
            c.push_back (fixed + std::pow (static_cast<double> (n), exponent));
        return c;
    };
    EXPECT_NEAR (fitted_exponent (sizes, costs (1.0, 0.0)), 1.0, 1e-9);
    EXPECT_NEAR (fitted_exponent (sizes, costs (2.0, 0.0)), 2.0, 1e-9);
    EXPECT_LT (fitted_exponent (sizes, costs (1.0, 500.0)), 1.0) << "a fixed cost only lowers it";
    auto burst = costs (1.0, 0.0);
    burst.back() *= 1.6; // a neighbour's burst in one run of the largest size
    EXPECT_LT (fitted_exponent (sizes, burst), largest_exponent);
}

TEST (GrowthRules, WorkAndMemoryThatGrowWithTheSquareFailAndLinearGrowthPasses)
{
    // The largest sizes take about 150 ms of CPU time on the reference scale.
    const std::size_t linear = steps_for (150.0) / 1024;
    const std::size_t square = steps_for (150.0) / (1024 * 1024);
    expect_verdicts ({
        { family ("linear work", [linear] (std::size_t n) { return Step ([=] { spin (n * linear); }); }, 64, 1024), false },
        { family ("quadratic work", [square] (std::size_t n) { return Step ([=] { spin (n * n * square); }); }, 64, 1024), true },
        // Sizes 8 to 128: 8 to 128 MB linearly, 1 to 128 MB with the square.
        { family ("linear memory", [] (std::size_t n) { return touching (n); }, 8, 128), false },
        { family ("quadratic memory", [] (std::size_t n) { return touching (n * n / 128); }, 8, 128), true },
    });
}

TEST (GrowthRules, ALargestSizePastTheAimsFails)
{
    // Linear both, but 2.4 s of CPU time, or 256 MB, at the largest size.
    const std::size_t slow = steps_for (2400.0) / 4;
    auto overTime = family ("linear work past a second", [slow] (std::size_t n) { return Step ([=] { spin (n * slow); }); }, 1, 4);
    overTime.sizes = { 1, 2, 4 };
    expect_verdicts ({
        { overTime, true },
        { family ("linear memory past 200 MB", [] (std::size_t n) { return touching (n); }, 16, 256), true },
    });
}

TEST (GrowthRules, CountedWorkAndThePlainInputAreJudgedAtTheLargestSize)
{
    const auto counting = [] (const char* count, std::size_t (*work) (std::size_t)) {
        auto f = family (count, [work] (std::size_t n) { return Step ([=] { count_work (work (n)); }); }, 1024, 1 << 16);
        f.work = "calls";
        f.workPerItem = 2.0;
        return f;
    };
    const std::size_t step = steps_for (100.0) / 1024;
    const auto costing = [step] (const char* count, std::size_t times) {
        auto f = family (count, [step, times] (std::size_t n) { return Step ([=] { spin (n * step * times); }); }, 64, 1024);
        f.plain = [step] (std::size_t n) { return Step ([=] { spin (n * step); }); };
        return f;
    };
    expect_verdicts ({
        { counting ("calls in step with the items", [] (std::size_t n) { return 2 * n; }), false },
        { counting ("calls with the square of the items", [] (std::size_t n) { return n * n / 4096; }), true },
        { costing ("as dear as the plain input", 1), false },
        { costing ("eight times the plain input", 8), true },
    });
}

} // namespace
} // namespace velmora::growth
