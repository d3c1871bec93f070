/*
 * Plays generated songs through a Playback, block by block. One test finds bursts in the output
 * and compares the position the player reports with the times they were placed at; the other
 * changes speed midway and looks at the stretcher's shortfall. In both, prepare, the published
 * schedule, the seek and the speed come before playing is set.
 */
#include "test_songs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmora
{
namespace
{

constexpr double rate = 48000.0;

// Bursts every half second from 1 s; each heard burst must lie within 5 ms of where the
// player says it is.
TEST (PlaybackRubberBand, HeardBurstsStayWithTheirPositionAtEverySpeed)
{
    std::vector<double> bursts;
    for (double t = 1.0; t < 11.9; t += 0.5)
        bursts.push_back (t);
    const auto song = test::burst_song (48000, 12.0, bursts);

    for (const int speed : { 50, 75, 150, 200 })
    {
        Playback playback;
        playback.prepare (rate);
        playback.click_beats = false;
        playback.setSongVolume (1.0f);
        playback.handover.publish (test::schedule_of (song, 12.0));
        // From 0.7 s the first burst is 0.3 s of song away: at 200 % that is 7200 output samples,
        // enough quiet for it to count as new.
        playback.seek (0.7);
        playback.setSpeed (speed);
        playback.playing = true;

        const int block = 512;
        // Enough blocks for 4 s of song: 750 at 50 %, 187 at 200 %. Play ends near 4.7 s, past the
        // burst at 4.5 s and short of the one at 5 s.
        const int blocks = static_cast<int> (4.0 / (speed / 100.0) * rate / block);
        std::vector<float> left (block), right (block);
        float* channels[] = { left.data(), right.data() };
        int heard = 0;
        long quiet = 0;
        for (int b = 0; b < blocks; ++b)
        {
            const double start = playback.rawPosition();
            playback.render (channels, 2, block);
            for (int i = 0; i < block; ++i)
            {
                // A burst is a sine, so it dips below 0.2 within itself too; those gaps are far
                // shorter than 4800 samples and start no new burst. The count runs on across
                // blocks.
                if (std::fabs (left[static_cast<std::size_t> (i)]) < 0.2f)
                {
                    ++quiet;
                    continue;
                }
                if (quiet > 4800) // 100 ms of quiet before: a new burst
                {
                    // Song time moves by speed / 100 per output sample: at 200 %, sample 240 lies
                    // 0.01 s past the block's start.
                    const double at = start + i * speed / 100.0 / rate;
                    double nearest = 1e9;
                    for (const double t : bursts)
                        nearest = std::min (nearest, std::fabs (at - t));
                    EXPECT_LT (nearest, 0.005) << speed << " % at " << at << " s";
                    ++heard;
                }
                quiet = 0;
            }
        }
        EXPECT_EQ (heard, 8) << speed << " %: the bursts from 1 s to 4.5 s";
        EXPECT_EQ (playback.stretcher().shortfall(), 0) << speed << " %";
        EXPECT_EQ (playback.effective_speed.load(), speed);
    }
}

// A drop in speed must find the rest of the stretcher's current hop already handed over: at
// 1 % it would take half a second to arrive.
TEST (PlaybackRubberBand, ChangesOfSpeedLeaveNoShortfall)
{
    struct Case { int from, to; };
    const Case cases[] = { { 100, 1 }, { 200, 1 }, { 1, 200 }, { 200, 50 }, { 50, 200 } };
    const auto song = test::constant_song (48000, 48000 * 8, { 0.1f, -0.1f });
    for (const auto& c : cases)
    {
        Playback playback;
        playback.prepare (rate);
        playback.handover.publish (test::schedule_of (song, 8.0));
        playback.seek (1.0);
        playback.setSpeed (c.from);
        playback.playing = true;
        std::vector<float> left (512), right (512);
        float* channels[] = { left.data(), right.data() };
        for (int b = 0; b < 200; ++b)
        {
            // The change comes once 9768 samples have been rendered, in blocks of mixed length.
            if (b == 40)
                playback.setSpeed (c.to);
            playback.render (channels, 2, b % 3 == 0 ? 512 : 100);
        }
        EXPECT_EQ (playback.stretcher().shortfall(), 0) << c.from << " % to " << c.to << " %";
        EXPECT_EQ (playback.effective_speed.load(), c.to) << c.from << " % to " << c.to << " %";
    }
}

} // namespace
} // namespace velmora
