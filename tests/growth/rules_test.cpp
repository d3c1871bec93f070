// The harness's own rules on steps whose growth is known: quadratic work and quadratic memory
// fail a family, their linear counterparts pass.

#include "tests/growth/growth.h"

#include <gtest/gtest.h>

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

/** Touches `megabytes` of fresh memory, so that it is resident, beside a fixed 25 ms of work
    that sets the smallest size. */
Step touching (std::size_t megabytes)
{
    return [megabytes] {
        const std::size_t bytes = megabytes << 20;
        const std::unique_ptr<char[]> block (new char[bytes]);
        std::memset (block.get(), 1, bytes);
        spin (25'000'000);
        volatile char last = block[bytes - 1];
        (void) last;
    };
}

struct Case
{
    const char* what;
    Family family;
    bool fails;
};

TEST (GrowthRules, WorkAndMemoryThatGrowWithTheSquareFailAndLinearGrowthPasses)
{
    const Case cases[] = {
        { "linear work", { "test", "linear work", [] (std::size_t n) { return Step ([n] { spin (n * 20'000); }); } }, false },
        { "quadratic work", { "test", "quadratic work", [] (std::size_t n) { return Step ([n] { spin (n * n * 100); }); } }, true },
        // Sizes 4 to 32: 32 to 256 MB linearly, 4 to 256 MB with the square.
        { "linear memory", { "test", "linear memory", [] (std::size_t n) { return touching (n * 8); }, 4, 32 }, false },
        { "quadratic memory", { "test", "quadratic memory", [] (std::size_t n) { return touching (n * n / 4); }, 4, 32 }, true },
    };
    for (const Case& c : cases)
    {
        const Outcome outcome = measure_family (c.family);
        EXPECT_EQ (outcome.failed, c.fails) << c.what << ": " << outcome.note;
        EXPECT_EQ (outcome.measures.size(), 4u) << c.what;
    }
}

} // namespace
} // namespace velmora::growth
