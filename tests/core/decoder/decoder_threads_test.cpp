// The decoder's trials on several threads: a trial that fails on any thread reaches the decode
// as it does on one thread, where the first failing trial ended it.

#include "decode_test_song.h"

#include "core/bars/bar_decoding.h"
#include "core/beats/stage_a.h"
#include "core/decoder/decode_driver.h"
#include "core/decoder/onset_codes.h"
#include "core/decoder/regrid_step.h"
#include "core/threads/usable_processors.h"

#include "tests/support/failing_allocations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <new>
#include <thread>
#include <optional>

namespace velmora
{
namespace
{

// Passes a raw pointer to the envelope's bytes, so the evidence must outlive the view. Hop and
// rate come from e, so the envelope should be one of e's own.
OnsetCodes view_of (const Evidence& e, const ScaledBytes& envelope)
{
    return { envelope.data.bytes.data(), static_cast<std::int64_t> (envelope.data.bytes.size()), e.onset.hop,
             e.onset.sampleRate };
}

/** A cancellation check that holds the calling thread's trials back until another thread has
    met the failure (or a few seconds have passed), so that some trial surely runs there. */
std::function<void()> wait_for (const test::WorkerAllocationsFail& fail)
{
    // The flag is held by reference and must outlive the returned function. The deadline is set
    // afresh on each call, so a failure that never comes delays each check by five seconds at most
    // instead of hanging the test.
    return [&fail] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while (! fail.failed() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    };
}

TEST (DecoderThreads, ARegridTrialThatFailsOnAnotherThreadReachesTheDecode)
{
    if (! test::allocations_can_fail())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to fail";
    if (usable_processor_count() < 2)
        GTEST_SKIP() << "one processor to run on: no other thread is started";
    const auto song = decode_test::two_stretch_song();
    const auto e = song.evidence();
    const auto& params = decode_test::full_params();
    const auto full = view_of (e, e.onset.full);
    const auto low = view_of (e, e.onset.low);
    const auto first = decode_stage_a (e, {}, params, song.duration, full, low, { nullptr, true });
    const auto stage_b = decode_bars (first.segments, params, std::nullopt, {}, 1);
    // A run without failures first shows that this song gives the step at least two trials; with a
    // single one there would be no work to share with another thread.
    RegridResult alone;
    (void) regrid_step (e, params, song.duration, full, low, first, stage_b, first.segments, alone, {}, {}, 4);
    ASSERT_GE (alone.attempts.size(), 2U);

    RegridResult result;
    // Declared after the stages and the trial run, so that their allocations are unaffected and
    // only the step below meets the failure.
    const test::WorkerAllocationsFail fail;
    EXPECT_THROW ((void) regrid_step (e, params, song.duration, full, low, first, stage_b, first.segments, result,
                                      wait_for (fail), {}, 4),
                  std::bad_alloc);
    // Shows that the induced failure was really met, which the exception's type alone would not
    // prove.
    EXPECT_TRUE (fail.failed());
}

TEST (DecoderThreads, AFailureOnAnyOfTheDecodesThreadsEndsTheDecodeWithIt)
{
    if (! test::allocations_can_fail())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to fail";
    if (usable_processor_count() < 2)
        GTEST_SKIP() << "one processor to run on: no other thread is started";
    const auto song = decode_test::two_stretch_song();
    const auto e = song.evidence();
    // The single-thread decode is the reference for the last check and has to run before
    // allocations are made to fail.
    const auto one = run_decoder (e, decode_test::full_params(), song.duration, {}, false, {}, std::nullopt, 1);
    {
        // The inner scope ends the induced failure before the final decode.
        const test::WorkerAllocationsFail fail;
        EXPECT_THROW ((void) run_decoder (e, decode_test::full_params(), song.duration, {}, false, wait_for (fail),
                                          std::nullopt, 8),
                      std::bad_alloc);
        EXPECT_TRUE (fail.failed());
    }
    // A failed decode must leave nothing behind that disturbs the next one: eight threads again
    // find as many beats as one thread did. Only the count is compared, not the times.
    EXPECT_EQ (run_decoder (e, decode_test::full_params(), song.duration, {}, false, {}, std::nullopt, 8).beats.size(),
               one.beats.size());
}

} // namespace
} // namespace velmora
