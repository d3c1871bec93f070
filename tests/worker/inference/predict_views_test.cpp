#include "worker/inference/predict_views.h"

#include "worker/inference/view_stretch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

namespace
{

velmora::MelSpectrogram wave_frames (std::uint64_t frames)
{
    velmora::MelSpectrogram spectrogram;
    spectrogram.frames = frames;
    spectrogram.values.resize (frames * 128);
    for (std::uint64_t f = 0; f < frames; ++f)
        for (std::size_t k = 0; k < 128; ++k)
            spectrogram.values[f * 128 + k] = static_cast<float> ((f * 7 + k) % 23);
    return spectrogram;
}

// A model answering band 0 as the beat and band 1 as the downbeat of each slot.
velmora::Logits echo_bands (std::span<const float> input, std::uint64_t frames)
{
    velmora::Logits out;
    for (std::uint64_t j = 0; j < frames; ++j)
    {
        out.beat.push_back (input[j * 128]);
        out.downbeat.push_back (input[j * 128 + 1]);
    }
    return out;
}

// Keeps no state and ignores the view index, so it can serve views on several threads and also
// give the result that the other runs are compared with.
const velmora::ModelRunFactory echo_factory = [] (std::size_t) -> velmora::ModelRun { return echo_bands; };

/** A model that runs out of memory whenever two of its runs overlap, as a large model may on a
    machine without the memory for views side by side. Until it has thrown once, each run waits
    (a little while at most) for company, so that views started together do overlap. */
class CrowdedModel
{
public:
    // Say two runs meet. The first waits, which releases the mutex; the second raises running to
    // 2, marks thrown, takes itself off again and throws. The first then wakes, finds running back
    // at 1 and answers normally. A third run arriving while the first is still answering throws as
    // well.
    velmora::Logits run (std::span<const float> input, std::uint64_t frames)
    {
        {
            // The lock ends with this block, so the answer is computed without it and another run
            // can come in meanwhile and be seen as an overlap.
            std::unique_lock lock (mutex);
            ++running;
            ++calls;
            changed.notify_all();
            // Once one run has thrown, the waiting stops, so the later attempt with one view at a
            // time is not held up for 5 seconds per chunk.
            if (! thrown)
                changed.wait_for (lock, std::chrono::seconds (5), [this] { return running > 1 || thrown; });
            if (running > 1)
            {
                thrown = true;
                ++overlaps;
                // The throwing run has to leave the count. Otherwise running would stay above 0
                // and the runs of the second attempt would look like overlaps too.
                --running;
                changed.notify_all();
                throw std::bad_alloc();
            }
        }
        auto out = echo_bands (input, frames);
        const std::lock_guard lock (mutex);
        --running;
        changed.notify_all();
        return out;
    }

    // Guards the fields below while runs are going on; changed is notified whenever running or
    // thrown changes, since the wait depends on both.
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int calls = 0;
    int overlaps = 0;
    bool thrown = false;
};

TEST (ViewsTogether, RunningOutOfMemoryFallsBackToOneViewAtATime)
{
    const auto spectrogram = wave_frames (2000);
    CrowdedModel crowded;
    const velmora::ModelRunFactory factory = [&crowded] (std::size_t) -> velmora::ModelRun {
        return [&crowded] (std::span<const float> input, std::uint64_t frames) { return crowded.run (input, frames); };
    };
    std::vector<std::uint64_t> done;
    std::uint64_t last_total = 0;
    // A value that no run could report, so the 1 expected below must have been written by the
    // call.
    std::uint64_t ran_at_once = 99;
    const auto logits = velmora::predict_views_or_in_turn (
        spectrogram, factory, 3, 3,
        [&] (std::uint64_t d, std::uint64_t total) {
            done.push_back (d);
            last_total = total;
        },
        &ran_at_once);

    EXPECT_GT (crowded.overlaps, 0) << "the views never ran together";
    EXPECT_EQ (ran_at_once, 1u);
    const auto in_turn = velmora::predict_views (spectrogram, echo_factory, 3, 1, {});
    EXPECT_EQ (logits.beat, in_turn.beat);
    EXPECT_EQ (logits.downbeat, in_turn.downbeat);

    // Progress never goes back, and it ends at the chunks of all three views.
    std::uint64_t chunks = 0;
    // The views are stretched by different factors and so differ in length, which is why chunks
    // are counted per view. The unstretched 2000 frames make 2 chunks, starting at -6 and at 2000
    // - 1494 = 506.
    for (const double factor : velmora::view_factors (3))
        chunks += velmora::plan_chunks (velmora::stretched_frames (2000, factor)).size();
    ASSERT_FALSE (done.empty());
    // Strictly rising, so the second attempt, which begins again at the first chunk, must not
    // report counts that were already told.
    for (std::size_t i = 1; i < done.size(); ++i)
        EXPECT_GT (done[i], done[i - 1]) << "call " << i;
    EXPECT_EQ (done.back(), chunks);
    EXPECT_EQ (last_total, chunks);
}

TEST (ViewsTogether, OtherFailuresAreNotRetried)
{
    // Short enough for one chunk per view even when stretched, so three views make at most 3 calls
    // and a second attempt would show as more.
    const auto spectrogram = wave_frames (500);
    // Atomic because the views may call the model from different threads.
    std::atomic<int> calls { 0 };
    const velmora::ModelRunFactory factory = [&calls] (std::size_t) -> velmora::ModelRun {
        return [&calls] (std::span<const float>, std::uint64_t) -> velmora::Logits {
            ++calls;
            throw std::runtime_error ("The model broke.");
        };
    };
    std::uint64_t ran_at_once = 99;
    try
    {
        (void) velmora::predict_views_or_in_turn (spectrogram, factory, 3, 3, {}, &ran_at_once);
        FAIL() << "nothing was thrown";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ (error.what(), "The model broke.");
    }
    EXPECT_LE (calls.load(), 3) << "the views were run again";
    // The count is written only on success, so after an exception the caller's value is still
    // there.
    EXPECT_EQ (ran_at_once, 99u);
}

TEST (ViewsTogether, ThreeViewsTogetherGiveWhatTheyGiveInTurn)
{
    // The length makes one view just overflow into another chunk: 7 interiors of 1488 hold 10416
    // frames, and the longest view has 10417.
    const auto spectrogram = wave_frames (10000);
    std::uint64_t ran_at_once = 0;
    std::uint64_t last_total = 0;
    const auto together = velmora::predict_views_or_in_turn (
        spectrogram, echo_factory, 3, 3, [&] (std::uint64_t, std::uint64_t total) { last_total = total; }, &ran_at_once);
    const auto in_turn = velmora::predict_views (spectrogram, echo_factory, 3, 1, {});
    EXPECT_EQ (ran_at_once, 3u);
    ASSERT_EQ (together.beat.size(), 10000u);
    EXPECT_EQ (together.beat, in_turn.beat);
    EXPECT_EQ (together.downbeat, in_turn.downbeat);
    // 10000, 10417 and 9615 frames: 7 + 8 + 7 chunks.
    EXPECT_EQ (last_total, 22u);
    // A spectrogram without frames has no chunks, and gives an empty result instead of an error.
    EXPECT_TRUE (velmora::predict_views (velmora::MelSpectrogram {}, echo_factory, 3, 3, {}).beat.empty());
}

TEST (ViewsTogether, WhatCountsAsRunningOutOfMemory)
{
    struct Case
    {
        const char* name;
        std::function<void()> raise;
        bool out_of_memory;
    };
    // The type decides for bad_alloc and what derives from it. Otherwise the text does, whatever
    // its case, since a library may report the shortage as an ordinary runtime_error. The last row
    // shows that the word "memory" alone is not enough.
    const Case cases[] = {
        { "bad_alloc", [] { throw std::bad_alloc(); }, true },
        { "derived from bad_alloc", [] { throw std::bad_array_new_length(); }, true },
        { "ONNX Runtime's words", [] { throw std::runtime_error ("Failed to allocate memory for requested buffer"); }, true },
        { "upper case", [] { throw std::runtime_error ("OUT OF MEMORY"); }, true },
        { "bad allocation", [] { throw std::runtime_error ("bad allocation"); }, true },
        { "bad_alloc in a text", [] { throw std::runtime_error ("std::bad_alloc"); }, true },
        { "not enough memory", [] { throw std::runtime_error ("There is Not Enough Memory."); }, true },
        { "another failure", [] { throw std::runtime_error ("The model file is damaged."); }, false },
        { "a logic error", [] { throw std::logic_error ("memory"); }, false },
    };
    for (const auto& c : cases)
        try
        {
            // Really thrown and caught by its base class, as the fallback would meet it, so the
            // exception keeps its own type for the check.
            c.raise();
        }
        catch (const std::exception& error)
        {
            EXPECT_EQ (velmora::is_out_of_memory (error), c.out_of_memory) << c.name;
        }
}

} // namespace
