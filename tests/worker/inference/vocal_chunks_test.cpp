/*
 * Checks how a long song is cut into overlapping chunks for the vocal model and how the answers
 * are joined again. Each chunk has an input range, which includes context on both sides, and an
 * output range, the frames whose answers are kept. The model is replaced by lambdas that record
 * what they were sent and answer with values that can be traced to a chunk and row. Answers hold
 * three values a frame, and singing_curve() takes the middle one.
 */
#include "worker/inference/vocal_chunks.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace
{

TEST (VocalChunks, LongSongsAreCutWithContext)
{
    struct Case
    {
        const char* name;
        std::uint64_t frames, length, context;
        std::vector<vm_worker::VocalChunk> chunks; // in_start, in_end, out_start, out_end
    };
    // The output ranges join without gap or overlap, and each input range is its output range
    // widened by the context, then clipped to the song. A song of up to length + 2 * context
    // frames stays whole: 6600 does, while 6601 is cut, and its second chunk reads from 6000 - 300
    // = 5700. A length of 0 turns cutting off.
    const Case cases[] = {
        { "no frames", 0, 6000, 300, {} },
        { "one frame", 1, 6000, 300, { { 0, 1, 0, 1 } } },
        { "chunk and both contexts", 6600, 6000, 300, { { 0, 6600, 0, 6600 } } },
        { "one frame more", 6601, 6000, 300, { { 0, 6300, 0, 6000 }, { 5700, 6601, 6000, 6601 } } },
        { "three chunks", 13000, 6000, 300,
          { { 0, 6300, 0, 6000 }, { 5700, 12300, 6000, 12000 }, { 11700, 13000, 12000, 13000 } } },
        { "one piece asked for", 20000, 0, 300, { { 0, 20000, 0, 20000 } } },
        { "context larger than the song", 100, 10, 60, { { 0, 100, 0, 100 } } },
        { "first chunk starts at its context", 30, 10, 5, { { 0, 15, 0, 10 }, { 5, 25, 10, 20 }, { 15, 30, 20, 30 } } },
    };
    for (const auto& c : cases)
    {
        const auto chunks = vm_worker::vocal_chunks (c.frames, c.length, c.context);
        // The loop indexes both lists by the same k, so a different size has to end the test
        // first.
        ASSERT_EQ (chunks.size(), c.chunks.size()) << c.name;
        for (std::size_t k = 0; k < chunks.size(); ++k)
        {
            EXPECT_EQ (chunks[k].in_start, c.chunks[k].in_start) << c.name << ", chunk " << k;
            EXPECT_EQ (chunks[k].in_end, c.chunks[k].in_end) << c.name << ", chunk " << k;
            EXPECT_EQ (chunks[k].out_start, c.chunks[k].out_start) << c.name << ", chunk " << k;
            EXPECT_EQ (chunks[k].out_end, c.chunks[k].out_end) << c.name << ", chunk " << k;
        }
    }
}

// Frame t of the features holds t in every band.
vm_worker::FbankFeatures numbered (std::uint64_t frames)
{
    vm_worker::FbankFeatures features;
    features.frames = frames;
    for (std::uint64_t t = 0; t < frames; ++t)
        features.values.insert (features.values.end(), 80, static_cast<float> (t));
    return features;
}

TEST (VocalChunks, EachFrameTakesItsValuesFromItsOwnChunk)
{
    const auto features = numbered (6601);
    std::vector<std::uint64_t> sizes;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> told;
    // Answers (chunk number, frame's own number, row within the chunk) for each frame.
    const vm_worker::VocalModelCall model = [&sizes] (std::span<const float> input, std::uint64_t m) {
        // Recorded before the answer is built, so sizes.size() is the chunk's number counted from
        // 1.
        sizes.push_back (m);
        std::vector<float> out;
        for (std::uint64_t r = 0; r < m; ++r)
            out.insert (out.end(), { static_cast<float> (sizes.size()), input[r * 80], static_cast<float> (r) });
        return out;
    };
    const auto values = vm_worker::run_vocal_chunks (features, model, 6000, 300,
                                                     [&told] (std::uint64_t d, std::uint64_t n) { told.emplace_back (d, n); });
    // The second chunk reads frames 5700 to 6601, which is 901 rows.
    EXPECT_EQ (sizes, std::vector<std::uint64_t> ({ 6300, 901 }));
    ASSERT_EQ (values.size(), 3u * 6601);
    for (std::uint64_t t = 0; t < 6601; ++t)
    {
        // Frame 5999 is also in the second chunk's input and frame 6000 in the first's, as
        // context; those answers must be dropped.
        ASSERT_EQ (values[3 * t], t < 6000 ? 1.0f : 2.0f) << "frame " << t;
        ASSERT_EQ (values[3 * t + 1], static_cast<float> (t)) << "frame " << t;
    }
    // Frame 6000 is row 6000 - 5700 = 300 of the second chunk, so the 300 context rows before it
    // were skipped.
    EXPECT_EQ (values[3 * 6000 + 2], 300.0f);
    const auto curve = vm_worker::singing_curve (values);
    ASSERT_EQ (curve.size(), 6601u);
    EXPECT_EQ (curve[4321], 4321.0f);
    // Progress is told once after each chunk, as chunks done and chunks in all.
    EXPECT_EQ (told, (std::vector<std::pair<std::uint64_t, std::uint64_t>> { { 1, 2 }, { 2, 2 } }));
}

TEST (VocalChunks, ASingleFrameIsSentTwice)
{
    auto features = numbered (1);
    features.values[0] = 5.0f;
    std::vector<float> seen;
    const vm_worker::VocalModelCall model = [&seen] (std::span<const float> input, std::uint64_t m) {
        // A lone frame reaches the model as two equal rows. Only the first row of the answer is
        // kept, so the result still has three values for one frame.
        EXPECT_EQ (m, 2u);
        seen.assign (input.begin(), input.end());
        return std::vector<float> { 0.1f, 0.7f, 0.2f, 0.3f, 0.4f, 0.3f };
    };
    const auto values = vm_worker::run_vocal_chunks (features, model, 6000, 300, {});
    ASSERT_EQ (seen.size(), 160u);
    EXPECT_TRUE (std::equal (seen.begin(), seen.begin() + 80, seen.begin() + 80)) << "the two copies differ";
    EXPECT_EQ (seen[0], 5.0f);
    EXPECT_EQ (values, std::vector<float> ({ 0.1f, 0.7f, 0.2f }));
}

TEST (VocalChunks, AnAnswerOfTheWrongSizeIsRefused)
{
    struct Case
    {
        const char* name;
        std::uint64_t frames;
        std::size_t answer;
        const char* message;
    };
    // Ten frames need 30 values, so 29 are refused. The single frame was sent as two, so the model
    // owes 6 values, and the message counts the 2 frames sent, not the 1 in the song.
    const Case cases[] = {
        { "one value short", 10, 29, "The vocal model gave 29 values for 10 frames, not 3 a frame." },
        { "single frame answered for one", 1, 3, "The vocal model gave 3 values for 2 frames, not 3 a frame." },
    };
    for (const auto& c : cases)
    {
        const vm_worker::VocalModelCall model = [&c] (std::span<const float>, std::uint64_t) {
            return std::vector<float> (c.answer);
        };
        try
        {
            (void) vm_worker::run_vocal_chunks (numbered (c.frames), model, 6000, 300, {});
            ADD_FAILURE() << c.name << ": nothing was thrown";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ (error.what(), c.message) << c.name;
        }
    }
}

} // namespace
