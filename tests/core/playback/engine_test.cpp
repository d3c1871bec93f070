/*
 * Renders the player block by block and compares samples and positions with values worked out by
 * hand. A test publishes a schedule through the handover, sets speed, loop, stop time or position,
 * turns playing on and renders. The output vectors grow with each render, so an index counts
 * samples since the vector was last cleared. A fake stretcher records how it is called, and the
 * clock is a plain variable. That clock and its hook are shared by the whole file, so each Player
 * puts them back to their starting values.
 */
#include "test_songs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace velmora
{
namespace
{

using test::FakeVarispeed;

constexpr double rate = 48000.0;

// The clock the player reads as a block begins: a set time, and a hook that lets a test act
// as the message thread while the block renders.
std::int64_t clock_now = 0;
std::function<void()> during_block;

// The hook runs before the time is read, so a hook that moved clock_now would be seen by the same
// block.
std::int64_t test_clock()
{
    if (during_block)
        during_block();
    return clock_now;
}

struct Player
{
    // Must stay above playback: members are built in order, and the stretcher given to playback is
    // constructed with these records.
    FakeVarispeed::Calls calls;
    Playback playback { std::make_unique<FakeVarispeed> (calls), &test_clock };

    Player()
    {
        during_block = nullptr;
        clock_now = 0;
        playback.prepare (rate);
        // At full volume the output can be compared directly with the song's own sample values.
        playback.setSongVolume (1.0f);
    }
    // A hook may refer to this player, so it must not outlive it.
    ~Player() { during_block = nullptr; }

    // The position in hundredths of a sample, as a whole number. One output sample at 50 % adds
    // exactly 50, so speeds in whole percent compare without a tolerance.
    std::int64_t hundredths() const { return std::llround (playback.rawPosition() * rate * 100.0); }
};

TEST (PlaybackSpeedChange, LeavingFullSpeedFadesInThenSwitchesAfterTheLatency)
{
    Player player;
    const auto& sound = make_sine_click (1000.0, rate);
    // The beat's sound begins 600 samples before the switch lands (2048 + 960 + 300 samples in)
    // and goes on 600 samples after it.
    const double beat = (2048 + 960 + 300 - 600) / rate;
    player.playback.handover.publish (test::schedule_of (test::constant_song (48000, 480000, { 0.0f }), 10.0, { beat }));
    player.playback.playing = true;

    std::vector<std::vector<float>> out (2);
    test::render_blocks (player.playback, out, 4, 512);
    ASSERT_EQ (player.hundredths(), 2048 * 100);
    EXPECT_EQ (player.calls.resets, 0) << "the plain path needs no stretcher";

    player.playback.setSpeed (50);
    std::int64_t rendered = 0;
    for (int block = 0; block < 12; ++block)
    {
        test::render_blocks (player.playback, out, 1, 256);
        rendered += 256;
        // The song runs at full speed through the 960-sample fade and the 300 samples of latency,
        // then at half speed. After 1536 samples that is 1260 full and 276 half ones: 2048 + 1260
        // + 138 = 3446 samples into the song.
        const std::int64_t at_full = std::min<std::int64_t> (rendered, 960 + 300);
        EXPECT_EQ (player.hundredths(), 2048 * 100 + 100 * at_full + 50 * (rendered - at_full)) << "after " << rendered;
        if (block == 0)
        {
            EXPECT_EQ (player.calls.resets, 1) << "primed as the crossfade begins";
            EXPECT_EQ (player.calls.last_reset_input, FakeVarispeed::input_latency_frames + FakeVarispeed::output_latency_frames);
            EXPECT_EQ (player.calls.last_speed, 100) << "the fade runs at the unchanged speed";
        }
    }
    EXPECT_EQ (player.calls.last_speed, 50);
    EXPECT_EQ (player.playback.effective_speed.load(), 50);

    // Up to the switch one output sample is one song sample, so the beat's song position is also
    // its index in the output.
    const std::size_t start = 2048 + 960 + 300 - 600;
    // The click must come out sample for sample although the speed changes in its middle: only the
    // song is stretched.
    for (std::size_t j = 0; j < sound.size(); ++j)
        ASSERT_FLOAT_EQ (out[0][start + j], sound[j]) << "the beat's sound, sample " << j;
    EXPECT_EQ (out[0][start - 1], 0.0f);
    EXPECT_EQ (out[0][start + sound.size()], 0.0f);
}

TEST (PlaybackSpeedChange, TheFadeKeepsTheLevelAcrossItsChunks)
{
    Player player;
    // The stand-in hands back the same constant song as the plain path reads: a fade whose
    // weights do not add up to 1, or a gap between chunks, shows as a dip.
    player.playback.handover.publish (test::schedule_of (test::constant_song (48000, 480000, { 0.5f }), 10.0));
    player.playback.playing = true;
    std::vector<std::vector<float>> out (1);
    test::render_blocks (player.playback, out, 1, 480);
    player.playback.setSpeed (50);
    // Blocks of 300 do not divide the 960-sample fade, so it ends 60 samples into the fourth block
    // and its weights must carry on correctly from one block to the next.
    test::render_blocks (player.playback, out, 4, 300);
    for (std::size_t i = 0; i < out[0].size(); ++i)
        ASSERT_FLOAT_EQ (out[0][i], 0.5f) << "sample " << i;
    EXPECT_EQ (player.calls.resets, 1);
}

TEST (PlaybackLoop, WrapsFromTheEndToTheStartAndClicksAgain)
{
    Player player;
    const auto& sound = make_sine_click (1000.0, rate);
    player.playback.handover.publish (test::schedule_of (nullptr, 13.0, { 10.0005 }));
    player.playback.setLoop (10.0, 12.0);
    // 11.99 s is 480 samples before the loop's end, so a block of 512 wraps inside itself and
    // plays 32 samples from the loop's start.
    player.playback.seek (11.99);
    player.playback.playing = true;

    std::vector<std::vector<float>> out (1);
    test::render_blocks (player.playback, out, 1, 512);
    EXPECT_EQ (player.hundredths(), 480000 * 100 + 32 * 100) << "10 s and the 32 samples after the wrap";

    test::render_blocks (player.playback, out, 400, 512);
    // The beat at 10.0005 s lies 24 samples after the loop's start, so it sounds at 480 + 24 and
    // again one loop of 2 s, or 96000 samples, later.
    for (const std::size_t first : { std::size_t { 480 + 24 }, std::size_t { 480 + 24 + 96000 } })
        for (std::size_t j = 0; j < sound.size(); ++j)
            ASSERT_FLOAT_EQ (out[0][first + j], sound[j]) << "pass from " << first << ", sample " << j;
    EXPECT_TRUE (player.playback.playing.load());
}

TEST (PlaybackStop, TheStopTimeStopsAndClearsItself)
{
    struct Case { const char* name; double length, stop, from, stopped_at, stop_left; };
    // Both rows start 10 ms, or 480 samples, before the place where they must stop. A stop time
    // that was reached goes back to 0; one beyond the song's end is not used up and stays.
    const Case cases[] = {
        { "stop time reached", 10.0, 1.0, 0.99, 1.0, 0.0 },
        { "stop time after the end", 2.0, 5.0, 1.99, 2.0, 5.0 },
    };
    for (const auto& c : cases)
    {
        Player player;
        player.playback.handover.publish (test::schedule_of (nullptr, c.length));
        player.playback.setStopAt (c.stop);
        player.playback.seek (c.from);
        player.playback.playing = true;
        std::vector<std::vector<float>> out (1);
        test::render_blocks (player.playback, out, 4, 512);
        EXPECT_FALSE (player.playback.playing.load()) << c.name;
        // The position is the stopping time itself, not the end of the block it fell in.
        EXPECT_DOUBLE_EQ (player.playback.rawPosition(), c.stopped_at) << c.name;
        EXPECT_EQ (player.playback.stopTime(), c.stop_left) << c.name;
    }
}

TEST (PlaybackSeek, ASeekDuringABlockEndsItAndTheNextStartsThereWithoutARamp)
{
    Player player;
    player.playback.setSongVolume (0.7f);
    player.playback.handover.publish (test::schedule_of (test::constant_song (48000, 480000, { 0.5f }), 10.0));
    player.playback.playing = true;
    std::vector<std::vector<float>> out (1);
    test::render_blocks (player.playback, out, 1, 512);

    // Stands for the message thread seeking just after the block has begun. The hook removes
    // itself, so the next block runs undisturbed.
    during_block = [&]
    {
        player.playback.seek (5.0);
        during_block = nullptr;
    };
    out[0].clear();
    // The block is longer than one chunk of 1024 samples: the chunk under way is finished at 0.5 *
    // 0.7 = 0.35, and the seek is noticed before the next.
    test::render_blocks (player.playback, out, 1, 2048);
    for (std::size_t i = 0; i < 1024; ++i)
        ASSERT_FLOAT_EQ (out[0][i], 0.35f) << "the first chunk rendered, sample " << i;
    for (std::size_t i = 1024; i < 2048; ++i)
        ASSERT_EQ (out[0][i], 0.0f) << "the rest is silent, sample " << i;
    // The block must not write its own advanced position over the one the seek has set.
    EXPECT_EQ (player.hundredths(), 240000 * 100) << "the seek's position stands";

    // Without the jump the next chunk would ramp from 0.7 down to the new volume.
    player.playback.setSongVolume (0.2f);
    out[0].clear();
    test::render_blocks (player.playback, out, 1, 512);
    for (std::size_t i = 0; i < 512; ++i)
        ASSERT_FLOAT_EQ (out[0][i], 0.1f) << "the new volume from the first sample, sample " << i;
    EXPECT_EQ (player.hundredths(), (240000 + 512) * 100);
}

TEST (PlaybackSeek, ATimeThatIsNotFiniteKeepsThePosition)
{
    Player player;
    player.playback.seek (3.0);
    // 1e300 is finite but far beyond any 64-bit sample count, so it is refused like the others.
    for (const double bad : { std::nan (""), double { INFINITY }, double { -INFINITY }, 1e300 })
    {
        player.playback.seek (bad);
        EXPECT_DOUBLE_EQ (player.playback.rawPosition(), 3.0) << bad;
    }
    // A negative time is not refused but moved to the start.
    player.playback.seek (-2.0);
    EXPECT_EQ (player.playback.rawPosition(), 0.0);
}

TEST (PlaybackSeek, WithoutARateTheAskedTimeIsKeptUntilARateComes)
{
    FakeVarispeed::Calls calls;
    // Built without Player, whose constructor would already set a rate.
    Playback playback { std::make_unique<FakeVarispeed> (calls), &test_clock };
    playback.seek (12.5);
    EXPECT_EQ (playback.rawPosition(), 12.5);
    EXPECT_EQ (playback.position (0), 12.5);
    playback.seek (std::nan (""));
    playback.seek (-1.0);
    EXPECT_EQ (playback.rawPosition(), 0.0);
    playback.seek (3.25);
    // The time asked for before there was a rate must come through as the same time.
    playback.prepare (rate);
    EXPECT_EQ (playback.rawPosition(), 3.25);
}

TEST (PlaybackChannels, SourceChannelsMapOntoTheOutput)
{
    struct Case { const char* name; std::vector<float> song; int speed; std::vector<float> expected; };
    // A mono song goes to all outputs, and outputs beyond the song's channels repeat its last one.
    // The stretched path carries two channels, so at 150 % the third song channel is dropped and
    // later outputs repeat the second.
    const Case cases[] = {
        { "mono at 100 %", { 0.25f }, 100, { 0.25f, 0.25f, 0.25f } },
        { "mono at 50 %", { 0.25f }, 50, { 0.25f, 0.25f, 0.25f } },
        { "three channels at 100 %", { 0.1f, 0.2f, 0.3f }, 100, { 0.1f, 0.2f, 0.3f, 0.3f } },
        { "three channels at 150 %", { 0.1f, 0.2f, 0.3f }, 150, { 0.1f, 0.2f, 0.2f, 0.2f } },
    };
    for (const auto& c : cases)
    {
        Player player;
        player.playback.handover.publish (test::schedule_of (test::constant_song (48000, 96000, c.song), 2.0));
        // Set before playing starts, so the stretched path is expected from the first sample, with
        // no fade out of the plain one.
        player.playback.setSpeed (c.speed);
        player.playback.playing = true;
        std::vector<std::vector<float>> out (c.expected.size());
        test::render_blocks (player.playback, out, 2, 512);
        for (std::size_t ch = 0; ch < out.size(); ++ch)
            for (std::size_t i = 0; i < out[ch].size(); ++i)
                ASSERT_FLOAT_EQ (out[ch][i], c.expected[ch]) << c.name << ", channel " << ch << ", sample " << i;
    }
}

TEST (PlaybackChannels, AnotherRateIsReadLinearly)
{
    Player player;
    auto audio = std::make_shared<PlaybackAudio>();
    audio->sampleRate = 24000;
    audio->channels = 1;
    audio->frames = 4;
    audio->samples = { 0.0f, 0.4f, 0.8f, 0.4f };
    player.playback.handover.publish (test::schedule_of (audio, 1.0));
    player.playback.playing = true;
    std::vector<std::vector<float>> out (1);
    test::render_blocks (player.playback, out, 1, 16);
    // At half the output rate each output sample moves half a song frame, so odd samples lie
    // midway: 0.2 between 0.0 and 0.4. Sample 7, half a frame past the last, holds 0.4, and from
    // frame 4 on there is silence.
    const std::vector<float> expected { 0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 0.6f, 0.4f, 0.4f, 0.0f };
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ (out[0][i], expected[i]) << "sample " << i;
}

TEST (PlaybackPosition, RunsAtMostTwoBlocksAheadAndFallsBackAfterASeek)
{
    Player player;
    player.playback.handover.publish (test::schedule_of (nullptr, 10.0));
    player.playback.seek (1.0);
    player.playback.playing = true;
    clock_now = 1'000'000'000;
    std::vector<std::vector<float>> out (1);
    test::render_blocks (player.playback, out, 1, 480);

    const double start = 1.0;
    const double block = 480 / rate;
    struct Case { const char* name; std::int64_t later_ns; double expected; };
    // A block of 480 samples lasts 10 ms, so the estimate stops growing 20 ms after the block
    // began, at 1.02 s. A clock reading from before the block gives its start.
    const Case cases[] = {
        { "as the block began", 0, start },
        { "5 ms on", 5'000'000, start + 0.005 },
        { "two blocks on", 20'000'000, start + 2 * block },
        { "a second on", 1'000'000'000, start + 2 * block },
        { "before the block", -1'000'000, start },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (player.playback.position (clock_now + c.later_ns), c.expected, 1e-9) << c.name;

    // After a seek the last block's time no longer applies, so the clock adds nothing until
    // another block is rendered.
    player.playback.seek (4.0);
    EXPECT_DOUBLE_EQ (player.playback.position (clock_now + 5'000'000), 4.0);
    player.playback.playing = false;
    player.playback.seek (1.0);
    EXPECT_DOUBLE_EQ (player.playback.position (clock_now), 1.0);
}

TEST (PlaybackPrepare, ANewRateKeepsThePositionsTime)
{
    Player player;
    player.playback.seek (2.5);
    // 2.5 s is 120000 samples at the old rate and 110250 at the new one; the seconds must stay,
    // not the sample count.
    player.playback.prepare (44100.0);
    EXPECT_DOUBLE_EQ (player.playback.rawPosition(), 2.5);
    // A rate of zero or below is ignored, and the last good one stays.
    player.playback.prepare (0.0);
    player.playback.prepare (-1.0);
    EXPECT_EQ (player.playback.sampleRate(), 44100.0);
}

TEST (PlaybackSettings, OutOfRangeValuesAreClampedOrCleared)
{
    Player player;
    player.playback.setSpeed (0);
    EXPECT_EQ (player.playback.requestedSpeed(), 1);
    player.playback.setSpeed (500);
    EXPECT_EQ (player.playback.requestedSpeed(), 200);
    player.playback.setStopAt (std::nan (""));
    // A stop time of 0 means that none is set.
    EXPECT_EQ (player.playback.stopTime(), 0.0);
    player.playback.setStopAt (-1.0);
    EXPECT_EQ (player.playback.stopTime(), 0.0);

    // A song volume that is not finite plays at 0.7; a loop with its end first is no loop.
    player.playback.setSongVolume (std::nanf (""));
    player.playback.setLoop (2.0, 1.0);
    player.playback.handover.publish (test::schedule_of (test::constant_song (48000, 96000 * 2, { 1.0f }), 4.0));
    player.playback.seek (1.9);
    player.playback.playing = true;
    std::vector<std::vector<float>> out (1);
    // 20 blocks are about 0.21 s, enough to pass 2.0 s from 1.9 s, which a loop ending at 1.0 s or
    // 2.0 s would have prevented.
    test::render_blocks (player.playback, out, 20, 512);
    EXPECT_FLOAT_EQ (out[0][0], 0.7f);
    EXPECT_GT (player.playback.rawPosition(), 2.0);
}

} // namespace
} // namespace velmora
