/*
 * Checks the click that is mixed into a host's blocks, where the host and not the player says
 * which sample the block starts at. A small host wrapper publishes beats, sends one block over
 * cleared buffers and returns what was added. Most checks then reduce to the index at which the
 * beat sound starts, worked out from the host position, the placement and the host's rate.
 */
#include "core/playback/live_click.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmora
{
namespace
{

constexpr double rate = 48000.0;

struct Host
{
    LiveClick click;
    std::vector<float> left, right;

    explicit Host (std::vector<double> beats)
    {
        click.prepare (rate);
        auto schedule = std::make_unique<ClickSchedule>();
        // Sized before the move below, after which the beats can no longer be counted on to have
        // their old size.
        schedule->accent_flags.assign (beats.size(), 0);
        schedule->beat_times = std::move (beats);
        schedule->length = 60.0;
        click.handover.publish (std::move (schedule));
    }

    // Processes one block at the host position over silence and gives channel 0.
    std::vector<float> block (std::int64_t host_sample, int samples, double host_rate = 1.0, bool playing = true)
    {
        left.assign (static_cast<std::size_t> (samples), 0.0f);
        right.assign (static_cast<std::size_t> (samples), 0.0f);
        float* channels[] = { left.data(), right.data() };
        LiveClick::Block record;
        record.host_sample_position = host_sample;
        record.rate = host_rate;
        record.playing = playing;
        record.beats_on = true;
        click.process (channels, 2, samples, record);
        return left;
    }
};

// Where the beat sound starts in the block, -100 when the block holds none of it. The sound's
// first sample is 0, so it starts one before the first sample that is not.
long click_start (const std::vector<float>& samples)
{
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0.0f)
            return static_cast<long> (i) - 1;
    return -100;
}

TEST (LiveClick, ThePlacementMapsSongTimeOntoTheHostTimeline)
{
    struct Case { const char* name; double offset, scale, host_rate; std::int64_t block_start; long expected; };
    // Song time is (host time - offset) * scale, so at scale 2 the beat at 0.5 s comes 0.25 s
    // after the offset, at 10.25 s or sample 492000. At host rate 2 each output sample covers two
    // host samples, so a beat 200 host samples ahead sounds at 100.
    const Case cases[] = {
        { "offset 10 s, scale 1: 10.5 s", 10.0, 1.0, 1.0, 504000 - 100, 100 },
        { "offset 10 s, scale 2: 10.25 s", 10.0, 2.0, 1.0, 492000 - 100, 100 },
        { "host rate 2 halves the distance", 10.0, 1.0, 2.0, 504000 - 200, 100 },
    };
    for (const auto& c : cases)
    {
        Host host ({ 0.5 });
        host.click.setPlacement (c.offset, c.scale);
        const auto out = host.block (c.block_start, 512, c.host_rate);
        EXPECT_EQ (click_start (out), c.expected) << c.name;
        EXPECT_EQ (host.left, host.right) << c.name;
    }
}

TEST (LiveClick, AClickCarriesOnIntoTheNextBlock)
{
    Host host ({ 0.5 });
    const auto sound = make_sine_click (1000.0, rate);
    std::vector<float> heard;
    // The beat at sample 24000 lands at index 1000, 24 samples before the second block ends, so
    // the rest of its sound has to come from the blocks that follow.
    for (std::int64_t start = 24000 - 1000; start < 24000 + 2000; start += 512)
    {
        const auto out = host.block (start, 512);
        heard.insert (heard.end(), out.begin(), out.end());
    }
    for (std::size_t j = 0; j < sound.size(); ++j)
        ASSERT_FLOAT_EQ (heard[1000 + j], sound[j]) << "sample " << j;
}

TEST (LiveClick, AddsNothingWhenStoppedOrWithoutASchedule)
{
    Host host ({ 0.5 });
    // The same position with playing on would hold the click at 100, so the silence comes from the
    // stopped flag.
    const auto stopped = host.block (24000 - 100, 512, 1.0, false);
    EXPECT_EQ (click_start (stopped), -100);

    // Prepared but never given a schedule: process must cope with having no beats to place.
    LiveClick bare;
    bare.prepare (rate);
    std::vector<float> left (512, 0.0f);
    float* channels[] = { left.data() };
    LiveClick::Block record;
    record.playing = true;
    record.beats_on = true;
    bare.process (channels, 1, 512, record);
    EXPECT_EQ (click_start (left), -100);
}

TEST (LiveClick, APlacementThatIsNotFiniteCountsAsOffsetZeroScaleOne)
{
    Host host ({ 0.5 });
    // Each bad value falls back by itself to its neutral one, so song time equals host time and
    // the beat stays at sample 24000.
    host.click.setPlacement (std::nan (""), INFINITY);
    const auto out = host.block (24000 - 100, 512);
    EXPECT_EQ (click_start (out), 100) << "the beat at 0.5 s of host time";
}

} // namespace
} // namespace velmora
