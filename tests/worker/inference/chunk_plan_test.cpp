#include "worker/inference/chunk_plan.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// The range from..to is half open and counts real frames; the pads count the empty slots around
// it. start is signed because the first chunk begins 6 slots before frame 0. In these rows from
// equals start + pad_front, for example -6 + 6 = 0.
struct ExpectedChunk
{
    std::int64_t start;
    std::uint64_t from, to, pad_front, pad_back;
};

TEST (ChunkPlan, BoundariesOfTheChunks)
{
    struct Case
    {
        const char* name;
        std::uint64_t frames;
        std::vector<ExpectedChunk> chunks;
    };
    // A full chunk has 1500 slots, of which the 6 at either end are border, leaving 1488 interior
    // ones. With 3000 frames the second chunk starts at -6 + 1488 = 1482. A third at 2970 would
    // run far past the end, so it moves back to 3000 - 1494 = 1506 and ends with just its 6 border
    // slots as padding.
    const Case cases[] = {
        { "no frames", 0, {} },
        { "one frame", 1, { { -6, 0, 1, 6, 6 } } },
        { "shorter than a chunk", 1000, { { -6, 0, 1000, 6, 6 } } },
        { "exactly one interior", 1488, { { -6, 0, 1488, 6, 6 } } },
        { "one frame more", 1489, { { -6, 0, 1489, 6, 5 }, { -5, 0, 1489, 5, 6 } } },
        { "last start moved back", 3000, { { -6, 0, 1494, 6, 0 }, { 1482, 1482, 2982, 0, 0 }, { 1506, 1506, 3000, 0, 6 } } },
    };
    for (const auto& c : cases)
    {
        const auto plan = velmora::plan_chunks (c.frames);
        // Stops here on a mismatch, because the loop below indexes the expected chunks by the
        // plan's own size.
        ASSERT_EQ (plan.size(), c.chunks.size()) << c.name;
        for (std::size_t k = 0; k < plan.size(); ++k)
        {
            const auto& got = plan[k];
            const auto& want = c.chunks[k];
            EXPECT_EQ (got.start, want.start) << c.name << ", chunk " << k;
            EXPECT_EQ (got.from, want.from) << c.name << ", chunk " << k;
            EXPECT_EQ (got.to, want.to) << c.name << ", chunk " << k;
            EXPECT_EQ (got.pad_front, want.pad_front) << c.name << ", chunk " << k;
            EXPECT_EQ (got.pad_back, want.pad_back) << c.name << ", chunk " << k;
            const std::uint64_t length = got.pad_front + (got.to - got.from) + got.pad_back;
            // Short input is not filled up to 1500 slots: 1000 frames give 6 + 1000 + 6 = 1012.
            EXPECT_EQ (length, c.frames >= 1488 ? 1500 : c.frames + 12) << c.name << ", chunk " << k;
        }
    }
}

velmora::MelSpectrogram numbered_frames (std::uint64_t frames)
{
    velmora::MelSpectrogram spectrogram;
    spectrogram.frames = frames;
    spectrogram.values.resize (frames * 128);
    for (std::uint64_t f = 0; f < frames; ++f)
        for (std::size_t k = 0; k < 128; ++k)
            spectrogram.values[f * 128 + k] = static_cast<float> (f + 1);
    return spectrogram;
}

// Reads each slot's frame number back from band 0 (0 for a padding frame), and marks which
// chunk gave it in the downbeat value.
struct SlotEcho
{
    std::vector<std::uint64_t> counts;
    velmora::Logits operator() (std::span<const float> input, std::uint64_t frames)
    {
        // Pushed before the loop, so that counts.size() is already this chunk's number, counted
        // from 1.
        counts.push_back (frames);
        velmora::Logits out;
        for (std::uint64_t j = 0; j < frames; ++j)
        {
            out.beat.push_back (input[j * 128]);
            out.downbeat.push_back (static_cast<float> (counts.size()));
        }
        return out;
    }
};

TEST (OneView, EveryFrameTakesItsOwnSlotFromTheFirstChunkHoldingIt)
{
    struct Case
    {
        const char* name;
        std::uint64_t frames;
        // The chunk (1-based) that gives the last frame.
        float last_from;
    };
    const Case cases[] = {
        { "shorter than a chunk", 1000, 1.0f },
        { "one frame more than an interior", 1489, 2.0f },
        { "three chunks", 3000, 3.0f },
    };
    for (const auto& c : cases)
    {
        SlotEcho echo;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> told;
        const auto spectrogram = numbered_frames (c.frames);
        // std::ref lets the calls reach this very echo, whose counts are read below; a copy would
        // keep its counts to itself.
        const auto logits = velmora::predict_one_view (
            spectrogram, std::ref (echo), [&told] (std::uint64_t done, std::uint64_t total) { told.emplace_back (done, total); });
        const auto plan = velmora::plan_chunks (c.frames);
        ASSERT_EQ (echo.counts.size(), plan.size()) << c.name;
        ASSERT_EQ (logits.beat.size(), c.frames) << c.name;
        for (std::uint64_t f = 0; f < c.frames; ++f)
            ASSERT_EQ (logits.beat[f], static_cast<float> (f + 1)) << c.name << ", frame " << f;
        // Overlapping interiors keep the earlier chunk's values.
        EXPECT_EQ (logits.downbeat.front(), 1.0f) << c.name;
        EXPECT_EQ (logits.downbeat.back(), c.last_from) << c.name;
        if (c.frames == 3000)
        {
            // The second chunk starts at 1482, so its interior is 1488 up to but not including
            // 2976. The third's interior begins at 1512, yet it supplies values only from 2976 on,
            // where the second one ends.
            EXPECT_EQ (logits.downbeat[2975], 2.0f) << c.name;
            EXPECT_EQ (logits.downbeat[2976], 3.0f) << c.name;
        }
        ASSERT_EQ (told.size(), plan.size()) << c.name;
        for (std::size_t k = 0; k < told.size(); ++k)
            EXPECT_EQ (told[k], std::make_pair (std::uint64_t { k + 1 }, std::uint64_t { plan.size() })) << c.name;
    }
}

TEST (OneView, AnOutputOfTheWrongLengthIsRefused)
{
    const auto spectrogram = numbered_frames (3000);
    // 3000 frames make full chunks, so the first call gets 1500 slots and answers 1499, the two
    // numbers in the expected message.
    const velmora::ModelRun short_by_one = [] (std::span<const float>, std::uint64_t frames) {
        return velmora::Logits { std::vector<float> (frames - 1), std::vector<float> (frames - 1) };
    };
    try
    {
        (void) velmora::predict_one_view (spectrogram, short_by_one, {});
        FAIL() << "nothing was thrown";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ (error.what(), "The model gave 1499 frames for a chunk of 1500.");
    }
}

} // namespace
