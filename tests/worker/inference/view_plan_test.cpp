/*
 * Checks how an analysis with one or three views is planned, stretched and put back together. The
 * first tests feed tables of core, thread and memory counts to the functions that pick how many
 * views run at once and with how many threads. The later ones follow the data: a view's factor
 * sets its frame count, the spectrogram is interpolated to that length, the view's values are
 * mapped back to the song's frames, and the views are averaged.
 */
#include "worker/inference/view_plan.h"
#include "worker/inference/view_stretch.h"

#include "core/platform/cpu_cores.h"
#include "core/threads/usable_processors.h"
#include "tests/support/one_processor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr std::uint64_t gib = 1024ull * 1024 * 1024;

TEST (ViewPlan, ViewsRunTogetherOnlyWithTheCoresAndTheMemory)
{
    struct Case
    {
        const char* name;
        std::uint64_t views;
        std::uint32_t threads, cores;
        std::optional<std::uint64_t> memory;
        std::uint64_t at_once;
        std::uint32_t per_view;
    };
    // Three views need 3 * 1'342'177'280 bytes (3.75 GiB) to run together; one byte less gives 1
    // at once, not 2. Unknown memory does not hold the views back, but a core count of 0 does.
    // With one thread asked, three views run together on 6 cores but not on 4.
    const Case cases[] = {
        { "16 cores, 8 GiB", 3, 4, 16, 8 * gib, 3, 4 },
        { "16 cores, 3 GiB", 3, 4, 16, 3 * gib, 1, 4 },
        { "16 cores, exactly 3.75 GiB", 3, 4, 16, 3 * 1'342'177'280ull, 3, 4 },
        { "16 cores, one byte short", 3, 4, 16, 3 * 1'342'177'280ull - 1, 1, 4 },
        { "16 cores, memory unknown", 3, 4, 16, std::nullopt, 3, 4 },
        { "8 cores: need 6 above limit 4", 3, 4, 8, 8 * gib, 1, 4 },
        { "cores unknown", 3, 1, 0, 8 * gib, 1, 1 },
        { "one thread asked on 4 cores", 3, 1, 4, 8 * gib, 1, 1 },
        { "one thread asked on 6 cores", 3, 1, 6, 8 * gib, 3, 1 },
        { "no threads asked count as one", 3, 0, 16, 8 * gib, 3, 1 },
        { "one view", 1, 4, 16, 8 * gib, 1, 4 },
    };
    for (const auto& c : cases)
    {
        const auto plan = velmora::plan_views (c.views, c.threads, c.cores, c.memory);
        EXPECT_EQ (plan.views_at_once, c.at_once) << c.name;
        EXPECT_EQ (plan.threads_per_view, c.per_view) << c.name;
    }
}

TEST (ViewPlan, ThreadsAreLoweredToWhatTheMemoryCanHold)
{
    // Each running thread may take 72 MiB of address space (stack and arena); they may take half
    // of the room, the views' own threads counted first.
    constexpr std::uint64_t mib = 1024ull * 1024;
    struct Case
    {
        const char* name;
        velmora::ViewPlan plan;
        std::uint64_t room;
        std::uint32_t per_view;
    };
    // Half of 4 * 144 MiB holds 4 threads of 72 MiB. One view leaves 3 of them free and gets 1 + 3
    // = 4; three views leave 1 free and get 1 + 1 = 2. The result stays between 1, even when no
    // thread fits, and the number asked for.
    const Case cases[] = {
        { "room for 16 threads, 15 asked", { 1, 15 }, 16 * 144 * mib, 15 },
        { "room for 4 threads, 15 asked", { 1, 15 }, 4 * 144 * mib, 4 },
        { "room for 4 threads, 3 views at once", { 3, 15 }, 4 * 144 * mib, 2 },
        { "room for 3 threads, 3 views at once", { 3, 4 }, 3 * 144 * mib, 1 },
        { "room for none", { 1, 15 }, 10 * mib, 1 },
        { "room unknown", { 3, 1024 }, UINT64_MAX, 1024 },
        { "never more than asked", { 1, 2 }, 64 * gib, 2 },
    };
    for (const auto& c : cases)
    {
        const auto plan = velmora::threads_within_memory (c.plan, c.room);
        EXPECT_EQ (plan.threads_per_view, c.per_view) << c.name;
        EXPECT_EQ (plan.views_at_once, c.plan.views_at_once) << c.name;
    }
}

TEST (ViewPlan, AutomaticThreadsAreHalfThePhysicalCoresFromOneToFour)
{
    struct Case
    {
        const char* name;
        unsigned hardware_threads;
        int physical_cores;
        unsigned threads;
    };
    // Half the cores, rounded down and held to 1..4: 7 cores give 3. When the core count is zero,
    // negative or above the thread count, half the threads stand in for the cores: 8 threads
    // reported with 12 cores count as 4 cores and give 2.
    const Case cases[] = {
        { "32 threads on 16 cores", 32, 16, 4 },
        { "64 cores", 64, 64, 4 },
        { "9 cores", 18, 9, 4 },
        { "8 cores", 16, 8, 4 },
        { "7 cores", 14, 7, 3 },
        { "6 cores", 12, 6, 3 },
        { "5 cores", 10, 5, 2 },
        { "4 cores", 8, 4, 2 },
        { "4 cores without hyper-threading", 4, 4, 2 },
        { "3 cores", 3, 3, 1 },
        { "2 cores", 4, 2, 1 },
        { "1 core", 1, 1, 1 },
        { "cores unknown: half of 16 threads", 16, 0, 4 },
        { "cores unknown: half of 8 threads", 8, 0, 2 },
        { "cores unknown: half of 6 threads", 6, 0, 1 },
        { "cores unknown, a negative count", 12, -1, 3 },
        { "more cores than threads: half the threads", 8, 12, 2 },
        { "threads unknown count as one", 0, 8, 1 },
        { "nothing known", 0, 0, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vm_worker::default_threads (c.hardware_threads, c.physical_cores), c.threads) << c.name;

    EXPECT_EQ (vm_worker::default_threads(),
               vm_worker::default_threads (velmora::usable_processor_count(), velmora::usable_core_count()));
}

TEST (ThreadCount, OnOneProcessorTheDefaultIsOneThread)
{
    // As under taskset -c 0: the machine's cores are more than the process may run on.
    const velmora::test::OneProcessor one;
    // Stops the test here, since without the narrowing the checks below would measure the whole
    // machine.
    ASSERT_TRUE (one.narrowed_to_one());
    EXPECT_EQ (vm_worker::default_threads(), 1u);
    // When the physical cores cannot be counted, the usable count is 0 as well, not 1.
    EXPECT_EQ (velmora::usable_core_count(), velmora::physical_core_count() > 0 ? 1 : 0);
}

TEST (Views, FactorsAndStretchedFrameCounts)
{
    EXPECT_EQ (velmora::view_factors (1), std::vector<double> ({ 1.0 }));
    EXPECT_EQ (velmora::view_factors (3), std::vector<double> ({ 1.0, 0.96, 1.04 }));
    for (const std::uint64_t views : { 0u, 2u, 4u })
    {
        EXPECT_FALSE (velmora::is_view_count (views)) << views;
        try
        {
            (void) velmora::view_factors (views);
            ADD_FAILURE() << views << ": nothing was thrown";
        }
        catch (const std::invalid_argument& error)
        {
            EXPECT_EQ (std::string (error.what()), "An analysis has 1 or 3 views, not " + std::to_string (views) + ".");
        }
    }

    struct Case
    {
        const char* name;
        std::uint64_t frames;
        double factor;
        std::uint64_t stretched;
    };
    // The count is frames / factor, rounded half to even: 10000 / 0.96 = 10416.67 gives 10417, and
    // 5 / 2.0 = 2.5 gives 2. One frame at 1.04 would round to 1 and is raised to 2, but factor 1.0
    // leaves the count alone, even at 0.
    const Case cases[] = {
        { "slower", 10000, 0.96, 10417 },
        { "faster", 10000, 1.04, 9615 },
        { "unstretched", 1000, 1.0, 1000 },
        { "no frames unstretched", 0, 1.0, 0 },
        { "never below two", 1, 1.04, 2 },
        { "tie to even, down", 5, 2.0, 2 },
        { "tie to even, up", 7, 2.0, 4 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::stretched_frames (c.frames, c.factor), c.stretched) << c.name;
}

velmora::MelSpectrogram frames_of (const std::vector<float>& per_frame)
{
    velmora::MelSpectrogram spectrogram;
    spectrogram.frames = per_frame.size();
    for (const float v : per_frame)
        spectrogram.values.insert (spectrogram.values.end(), 128, v);
    return spectrogram;
}

TEST (Views, StretchInterpolatesAndHoldsTheLastFrame)
{
    // Output frame i reads source position i * factor, so at 0.5 frame 1 lies halfway between 0
    // and 10 and gives 5. Frame 5 asks for position 2.5, past the last frame, and holds 20.
    const auto slower = velmora::stretch_spectrogram (frames_of ({ 0, 10, 20 }), 0.5);
    ASSERT_EQ (slower.frames, 6u);
    const float expected[] = { 0, 5, 10, 15, 20, 20 };
    for (std::size_t i = 0; i < 6; ++i)
        for (std::size_t k = 0; k < 128; ++k)
            ASSERT_EQ (slower.values[i * 128 + k], expected[i]) << "frame " << i << ", band " << k;

    // 5 / 0.96 = 5.2 rounds to 5 frames; frame 4 reads position 3.84 and gives 38.4, up to float
    // rounding.
    const auto real = velmora::stretch_spectrogram (frames_of ({ 0, 10, 20, 30, 40 }), 0.96);
    ASSERT_EQ (real.frames, 5u);
    const float near[] = { 0.0f, 9.6f, 19.2f, 28.8f, 38.4f };
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ (real.values[i * 128], near[i]) << "frame " << i;

    // One spectrogram without frames, and one that claims 2 frames but holds 255 values where 2 *
    // 128 = 256 are needed.
    for (const auto& bad : { velmora::MelSpectrogram {}, velmora::MelSpectrogram { 2, std::vector<float> (255) } })
        try
        {
            (void) velmora::stretch_spectrogram (bad, 0.96);
            ADD_FAILURE() << "nothing was thrown";
        }
        catch (const std::invalid_argument& error)
        {
            EXPECT_STREQ (error.what(), "stretch_spectrogram: the spectrogram holds no frames of 128 values.");
        }
}

TEST (Views, MapBackToTheSongsGrid)
{
    const std::vector<float> view { 0, 10, 20 };
    // The stretch undone: song frame i reads view position i / factor, so at 2.0 frame 1 reads 0.5
    // and gives 5.
    EXPECT_EQ (velmora::map_back (view, 5, 2.0), std::vector<float> ({ 0, 5, 10, 15, 20 }));
    EXPECT_EQ (velmora::map_back (view, 2, 1.0), std::vector<float> ({ 0, 10 }));
    // At factor 1.0 an empty view simply gives an empty result; at 1.04 there is nothing to
    // interpolate from, so the call throws.
    EXPECT_EQ (velmora::map_back ({}, 2, 1.0), std::vector<float> {});
    try
    {
        (void) velmora::map_back ({}, 2, 1.04);
        ADD_FAILURE() << "nothing was thrown";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ (error.what(), "map_back: the view has no values.");
    }
}

TEST (Views, AverageOfViews)
{
    EXPECT_EQ (velmora::average_views ({ { 1, 2 }, { 3, 5 }, { 2, 2 } }), std::vector<float> ({ 2, 3 }));
    struct Case
    {
        const char* name;
        std::vector<std::vector<float>> views;
        const char* message;
    };
    // The short view sits between two full ones, so comparing only the first and last lengths
    // would miss it.
    const Case cases[] = {
        { "no view", {}, "average_views: there is no view." },
        { "one value short", { { 1, 2 }, { 1 }, { 1, 2 } }, "average_views: the views differ in length." },
    };
    for (const auto& c : cases)
        try
        {
            (void) velmora::average_views (c.views);
            ADD_FAILURE() << c.name << ": nothing was thrown";
        }
        catch (const std::invalid_argument& error)
        {
            EXPECT_STREQ (error.what(), c.message) << c.name;
        }
}

} // namespace
