/*
 * Checks the player's small readouts against tables of inputs and expected results: speed steps
 * and text, snap labels, sorted beat times and the host's position between blocks. The first three
 * are plain calls without state. HostPosition holds state: now() answers from the last publish(),
 * so each group of its checks publishes first.
 */
#include "core/playback/host_position.h"
#include "core/playback/map_readouts.h"
#include "core/playback/speed.h"

#include "core/beatmap/beat_map.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmora
{
namespace
{

TEST (Speed, StepsByTensWithinOneToTwoHundred)
{
    struct Case { int value, up, down, clamped; };
    // Steps land on multiples of ten, not ten away: 11 goes up to 20 and down to 10. The floor is
    // 1, so 10 steps down to 1 and 1 steps up to 10.
    const Case cases[] = {
        { 95, 100, 90, 95 }, { 100, 110, 90, 100 }, { 200, 200, 190, 200 }, { 11, 20, 10, 11 },
        { 10, 20, 1, 10 }, { 1, 10, 1, 1 }, { 0, 10, 1, 1 }, { 250, 200, 190, 200 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (speed_step_up (c.value), c.up) << c.value;
        EXPECT_EQ (speed_step_down (c.value), c.down) << c.value;
        EXPECT_EQ (clamp_speed (c.value), c.clamped) << c.value;
    }
    EXPECT_EQ (speed_text (100), "100 %");
    EXPECT_EQ (speed_text (5), "5 %");
}

TEST (Readouts, SnapModeLabels)
{
    struct Case { int mode; const char* label; };
    // Numbers outside 0 to 4 read as Off.
    const Case cases[] = { { 0, "Off" }, { 1, "Beats" }, { 2, "Beats + subdivisions" }, { 3, "Hits" },
                           { 4, "Beats + hits" }, { 5, "Off" }, { -1, "Off" } };
    for (const auto& c : cases)
        EXPECT_EQ (snap_mode_label (c.mode), c.label) << c.mode;
}

TEST (Readouts, BeatTimesComeSorted)
{
    BeatMap map;
    std::vector<Beat> beats (3);
    beats[0].t = 2.0;
    beats[1].t = 0.5;
    beats[2].t = 1.0;
    map.beats = std::make_shared<const std::vector<Beat>> (beats);
    EXPECT_EQ (beat_times (map), (std::vector<double> { 0.5, 1.0, 2.0 }));
}

TEST (HostPosition, AdvancesWhilePlayingByAtMostTwoBlocks)
{
    HostPosition host;
    // The advance is elapsed time times rate, with the time capped at two blocks: a second on, 2 x
    // 0.01 s x 2 gives 10.04. A time before the block gives no advance.
    host.publish (10.0, true, 0.01, 1'000'000'000, 2.0);
    struct Case { const char* name; std::int64_t now_ns; double expected; };
    const Case cases[] = {
        { "as the block began", 1'000'000'000, 10.0 },
        { "5 ms on, at rate 2", 1'005'000'000, 10.01 },
        { "a second on", 2'000'000'000, 10.04 },
        { "before the block", 900'000'000, 10.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (host.now (c.now_ns), c.expected, 1e-12) << c.name;

    host.publish (3.0, false, 0.01, 0, 2.0);
    EXPECT_EQ (host.now (5'000'000'000), 3.0) << "stopped";
    host.publish (3.0, true, -1.0, 0, std::nan (""));
    EXPECT_EQ (host.now (5'000'000'000), 3.0) << "no block length: no advance";
    host.publish (3.0, true, 1.0, 0, -2.0);
    EXPECT_NEAR (host.now (500'000'000), 3.5, 1e-12) << "a rate that is not above 0 counts as 1";
}

} // namespace
} // namespace velmora
