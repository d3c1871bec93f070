// The bar stage on several threads: a segment or a group that fails on any thread reaches the
// caller as it would on one, and a thread that cannot be had leaves its share to the others.

#include "core/bars/bar_decoding.h"
#include "core/bars/bar_shape.h"
#include "core/decoder/onset_codes.h"
#include "core/threads/usable_processors.h"

#include "bars_test_support.h"
#include "tests/support/failing_allocations.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace
{

std::vector<std::int64_t> every (std::int64_t m, std::int64_t n)
{
    std::vector<std::int64_t> downbeats;
    for (std::int64_t i = 0; i < n; i += m)
        downbeats.push_back (i);
    return downbeats;
}

/** Six segments of 4/4 and 3/4 one after another, with their beats numbered through. */
std::vector<velmora::BarSegment> six_segments (const velmora::DecoderParams& params)
{
    std::vector<velmora::BarSegment> segments;
    std::int64_t first = 0;
    for (int k = 0; k < 6; ++k)
    {
        const std::int64_t m = k % 2 == 0 ? 4 : 3;
        const std::int64_t n = 12 * m;
        segments.push_back (bars_test::coded_segment (params, n, every (m, n), 0.5, 0.5 * static_cast<double> (first), first));
        first += n;
    }
    return segments;
}

struct Stage
{
    velmora::StageBResult bars;
    std::vector<velmora::BarShape> shapes;
};

struct Fixture
{
    velmora::DecoderParams params = bars_test::full_params();
    std::vector<velmora::BarSegment> segments = six_segments (params);
    std::vector<std::uint8_t> silence = std::vector<std::uint8_t> (20000, 0);
    velmora::OnsetCodes onsets { silence.data(), static_cast<std::int64_t> (silence.size()), 64, 22050 };

    [[nodiscard]] Stage run (unsigned threads) const
    {
        Stage stage;
        stage.bars = velmora::decode_bars (segments, params, std::nullopt, {}, threads);
        stage.shapes = velmora::bar_shapes (stage.bars.bars, segments, params, onsets, onsets, threads);
        return stage;
    }
};

void expect_same (const Stage& a, const Stage& b, const std::string& name)
{
    ASSERT_EQ (a.bars.bars.size(), b.bars.bars.size()) << name;
    for (std::size_t k = 0; k < a.bars.bars.size(); ++k)
    {
        EXPECT_EQ (a.bars.bars[k].first_beat, b.bars.bars[k].first_beat) << name << ", bar " << k;
        EXPECT_EQ (a.bars.bars[k].meter, b.bars.bars[k].meter) << name << ", bar " << k;
        EXPECT_EQ (a.bars.bars[k].posterior, b.bars.bars[k].posterior) << name << ", bar " << k;
    }
    EXPECT_EQ (a.bars.dominant_meter, b.bars.dominant_meter) << name;
    EXPECT_TRUE (a.shapes == b.shapes) << name;
}

TEST (BarThreads, AFailureOnAnotherThreadReachesTheCaller)
{
    if (! velmora::test::allocations_can_fail())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to fail";
    if (velmora::usable_processor_count() < 2)
        GTEST_SKIP() << "one processor to run on: no other thread is started";
    const Fixture fixture;
    const auto alone = fixture.run (1);
    bool seen = false;
    for (int attempt = 0; attempt < 50 && ! seen; ++attempt)
    {
        const velmora::test::WorkerAllocationsFail fail;
        bool threw = false;
        try
        {
            (void) fixture.run (4);
        }
        catch (const std::bad_alloc&)
        {
            threw = true;
        }
        seen = fail.failed();
        EXPECT_EQ (threw, seen) << "attempt " << attempt;
    }
    EXPECT_TRUE (seen) << "no segment or group was decoded on another thread";
    expect_same (fixture.run (4), alone, "after the failures");
}

TEST (BarThreads, AnAllocationFailingAnywhereOnTheCallingThreadIsThrownOrLeavesTheResultWhole)
{
    // Every allocation of the calling thread in turn fails: among them the starting of each
    // thread, the lists that hold them and the caller's own share of the work. Each run must
    // throw std::bad_alloc or give the one-thread result.
    if (! velmora::test::allocations_can_fail())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to fail";
    const Fixture fixture;
    const auto alone = fixture.run (1);
    for (std::size_t allowed = 0;; ++allowed)
    {
        const auto name = "allocation " + std::to_string (allowed);
        Stage stage;
        bool threw = false;
        bool failed = false;
        {
            const velmora::test::OwnAllocationsFailAfter fail (allowed);
            try
            {
                stage = fixture.run (4);
            }
            catch (const std::bad_alloc&)
            {
                threw = true;
            }
            failed = fail.failed();
        }
        if (! threw)
            expect_same (stage, alone, name);
        if (! failed)
            break;
        ASSERT_LT (allowed, 100000U) << "the stage never ran without a failure";
    }
}

} // namespace
