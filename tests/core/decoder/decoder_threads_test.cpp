// The decoder's trials on several threads: a trial that fails on any thread reaches the decode
// as it does on one thread, where the first failing trial ended it.

#include "decode_test_song.h"

#include "core/bars/bar_decoding.h"
#include "core/beats/stage_a.h"
#include "core/decoder/decode_driver.h"
#include "core/decoder/onset_codes.h"
#include "core/decoder/regrid_step.h"

#include "tests/support/failing_allocations.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>

namespace velmora
{
namespace
{

OnsetCodes view_of (const Evidence& e, const ScaledBytes& envelope)
{
    return { envelope.data.bytes.data(), static_cast<std::int64_t> (envelope.data.bytes.size()), e.onset.hop,
             e.onset.sampleRate };
}

TEST (DecoderThreads, ARegridTrialThatFailsOnAnotherThreadReachesTheDecode)
{
    if (! test::allocations_can_fail())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to fail";
    const auto song = decode_test::two_stretch_song();
    const auto e = song.evidence();
    const auto& params = decode_test::full_params();
    const auto full = view_of (e, e.onset.full);
    const auto low = view_of (e, e.onset.low);
    const auto first = decode_stage_a (e, {}, params, song.duration, full, low, { nullptr, true });
    const auto stage_b = decode_bars (first.segments, params, std::nullopt, {}, 1);
    const auto step = [&] (RegridResult& result) {
        return regrid_step (e, params, song.duration, full, low, first, stage_b, first.segments, result, {}, {}, 4);
    };
    RegridResult alone;
    (void) step (alone);
    ASSERT_GE (alone.attempts.size(), 2U);

    bool seen = false;
    for (int attempt = 0; attempt < 50 && ! seen; ++attempt)
    {
        RegridResult result;
        const test::WorkerAllocationsFail fail;
        bool threw = false;
        try
        {
            (void) step (result);
        }
        catch (const std::bad_alloc&)
        {
            threw = true;
        }
        seen = fail.failed();
        EXPECT_EQ (threw, seen) << "attempt " << attempt;
    }
    EXPECT_TRUE (seen) << "no trial ran on another thread";
}

TEST (DecoderThreads, AFailureOnAnyOfTheDecodesThreadsEndsTheDecodeWithIt)
{
    if (! test::allocations_can_fail())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to fail";
    const auto song = decode_test::two_stretch_song();
    const auto e = song.evidence();
    const auto one = run_decoder (e, decode_test::full_params(), song.duration, {}, false, {}, std::nullopt, 1);
    bool seen = false;
    for (int attempt = 0; attempt < 50 && ! seen; ++attempt)
    {
        const test::WorkerAllocationsFail fail;
        bool threw = false;
        try
        {
            (void) run_decoder (e, decode_test::full_params(), song.duration, {}, false, {}, std::nullopt, 8);
        }
        catch (const std::bad_alloc&)
        {
            threw = true;
        }
        seen = fail.failed();
        EXPECT_EQ (threw, seen) << "attempt " << attempt;
    }
    EXPECT_TRUE (seen) << "nothing of the decode ran on another thread";
    EXPECT_EQ (run_decoder (e, decode_test::full_params(), song.duration, {}, false, {}, std::nullopt, 8).beats.size(),
               one.beats.size());
}

} // namespace
} // namespace velmora
