/*
 * Checks how the timeline divides its height into bands, using a static function that needs
 * neither view nor song. A helper fills the inputs, including a row-height rule like the user's
 * layout, and a table lists the expected rectangles for chosen heights. A second test sweeps many
 * heights and checks what must hold at each one: no band is negative, and together they fill the
 * view exactly.
 */
#include "app/timeline/TimelineView.h"

#include <gtest/gtest.h>

namespace
{

using vm_app::TimelineView;
using Rect = juce::Rectangle<int>;

/** Lane rows as the user's layout sizes them: never above the preset, shrinking with the
    space, never below the minimum. */
auto rowsOf (int preset)
{
    // The rule is a callable that keeps its own copy of the preset, as it is called after rowsOf
    // has returned.
    return [preset] (int available, int rows, int reserved)
    {
        // Reserved height goes off before the division. With no rows the result is 120, the upper
        // limit, so the preset decides and nothing is divided by zero.
        const int space = rows > 0 ? (available - reserved) / rows : 120;
        // 288 px for 4 rows gives 72, held down to a preset of 30; 62 px for 6 rows gives 10,
        // raised to 16. A preset below 16 counts as 16.
        return std::min (std::clamp (space, 16, 120), std::max (preset, 16));
    };
}

TimelineView::BandInputs inputs (int height, std::size_t lanes, bool hitsShown, bool energy = true, bool vocals = true)
{
    TimelineView::BandInputs in;
    in.width = 1000;
    in.height = height;
    // The largest size_t stands for no song at all, which is different from a song with zero
    // lanes.
    in.hasSongView = lanes != static_cast<std::size_t> (-1);
    in.songLanes = in.hasSongView ? lanes : 0;
    // Hits are on only where there are lanes, so callers may ask for them with no song or an empty
    // one.
    in.hitsShown = hitsShown && in.songLanes > 0;
    in.energyShown = energy;
    in.vocalsShown = vocals;
    in.laneRowHeight = rowsOf (30);
    return in;
}

constexpr std::size_t noSong = static_cast<std::size_t> (-1);

// Expected result for one set of inputs. A band left as {} is expected to have no height.
struct Case
{
    const char* name;
    TimelineView::BandInputs in;
    Rect top, sections, bar, markers, song, beat, energy, vocals, gap, hitsHeader, hitLanes;
    int laneCount;
};

TEST (TimelineRowLayout, LaysTheBandsOutFromTopAndBottom)
{
    // The song band takes what the others leave. In the tall view that is 800 - 102 - 16 - 60 - 8
    // - 26 - 120 = 468. At 334 px, 62 px remain after the fixed bands and the song's least 120;
    // rows of 16 for energy, vocals and one lane use 48, a fourth would need 64, and the spare 14
    // makes the song 134. Energy and vocals switched off keep 12 px each.
    const Case cases[] = {
        { "no song, 300 high", inputs (300, noSong, false), { 0, 0, 1000, 34 }, { 0, 34, 1000, 22 }, { 0, 56, 1000, 22 },
          { 0, 78, 1000, 24 }, { 0, 102, 1000, 182 }, { 0, 284, 1000, 16 }, {}, {}, {}, {}, {}, 0 },
        { "lower than the fixed bands", inputs (60, noSong, false), { 0, 0, 1000, 34 }, { 0, 34, 1000, 22 },
          { 0, 56, 1000, 4 }, { 0, 60, 1000, 0 }, { 0, 60, 1000, 0 }, { 0, 60, 1000, 0 }, {}, {}, {}, {}, {}, 0 },
        { "four lanes in a tall view", inputs (800, 4, true), { 0, 0, 1000, 34 }, { 0, 34, 1000, 22 }, { 0, 56, 1000, 22 },
          { 0, 78, 1000, 24 }, { 0, 102, 1000, 468 }, { 0, 570, 1000, 16 }, { 0, 586, 1000, 30 }, { 0, 616, 1000, 30 },
          { 0, 646, 1000, 8 }, { 0, 654, 1000, 26 }, { 0, 680, 1000, 120 }, 4 },
        { "room for one lane row", inputs (334, 4, true), { 0, 0, 1000, 34 }, { 0, 34, 1000, 22 }, { 0, 56, 1000, 22 },
          { 0, 78, 1000, 24 }, { 0, 102, 1000, 134 }, { 0, 236, 1000, 16 }, { 0, 252, 1000, 16 }, { 0, 268, 1000, 16 },
          { 0, 284, 1000, 8 }, { 0, 292, 1000, 26 }, { 0, 318, 1000, 16 }, 1 },
        { "hits hidden", inputs (400, 4, false), { 0, 0, 1000, 34 }, { 0, 34, 1000, 22 }, { 0, 56, 1000, 22 },
          { 0, 78, 1000, 24 }, { 0, 102, 1000, 222 }, { 0, 324, 1000, 16 }, { 0, 340, 1000, 30 }, { 0, 370, 1000, 30 },
          {}, {}, {}, 0 },
        { "hits hidden, energy and vocals off", inputs (400, 4, false, false, false), { 0, 0, 1000, 34 }, { 0, 34, 1000, 22 },
          { 0, 56, 1000, 22 }, { 0, 78, 1000, 24 }, { 0, 102, 1000, 258 }, { 0, 360, 1000, 16 }, { 0, 376, 1000, 12 },
          { 0, 388, 1000, 12 }, {}, {}, {}, 0 },
        { "no lanes: rows of 30", inputs (400, 0, false), { 0, 0, 1000, 34 }, { 0, 34, 1000, 22 }, { 0, 56, 1000, 22 },
          { 0, 78, 1000, 24 }, { 0, 102, 1000, 222 }, { 0, 324, 1000, 16 }, { 0, 340, 1000, 30 }, { 0, 370, 1000, 30 },
          {}, {}, {}, 0 },
    };
    for (const auto& c : cases)
    {
        const auto L = TimelineView::layoutFor (c.in);
        EXPECT_EQ (L.top, c.top) << c.name;
        EXPECT_EQ (L.sections, c.sections) << c.name;
        EXPECT_EQ (L.bar, c.bar) << c.name;
        EXPECT_EQ (L.markers, c.markers) << c.name;
        EXPECT_EQ (L.song, c.song) << c.name;
        EXPECT_EQ (L.beat, c.beat) << c.name;
        EXPECT_EQ (L.energy, c.energy) << c.name;
        EXPECT_EQ (L.vocals, c.vocals) << c.name;
        // Without lanes only the heights of the three hit bands are fixed; where an empty band
        // lies is left open. Their full rectangles are compared further down for cases that have
        // lanes.
        EXPECT_EQ (L.gap.getHeight(), c.gap.getHeight()) << c.name;
        EXPECT_EQ (L.hitsHeader.getHeight(), c.hitsHeader.getHeight()) << c.name;
        EXPECT_EQ (L.hitLanes.getHeight(), c.hitLanes.getHeight()) << c.name;
        if (c.laneCount > 0)
        {
            EXPECT_EQ (L.gap, c.gap) << c.name;
            EXPECT_EQ (L.hitsHeader, c.hitsHeader) << c.name;
            EXPECT_EQ (L.hitLanes, c.hitLanes) << c.name;
        }
        // The loop below indexes the lanes, so a wrong count has to end the test first.
        ASSERT_EQ (L.laneCount, c.laneCount) << c.name;
        ASSERT_EQ (L.lanes.size(), static_cast<std::size_t> (c.laneCount)) << c.name;
        for (int k = 0; k < c.laneCount; ++k)
        {
            // Lane rows share the band equally and stand in song order from its top: 120 px for 4
            // lanes puts them at 680, 710, 740 and 770.
            const int h = c.hitLanes.getHeight() / c.laneCount;
            EXPECT_EQ (L.lanes[static_cast<std::size_t> (k)].index, static_cast<std::size_t> (k)) << c.name;
            EXPECT_EQ (L.lanes[static_cast<std::size_t> (k)].area, Rect (0, c.hitLanes.getY() + k * h, 1000, h)) << c.name;
        }
    }
}

TEST (TimelineRowLayout, NothingIsNegativeInAViewOfAnyHeight)
{
    // The range runs from no height at all, through views lower than the fixed bands, to ones with
    // room for lane rows. Hits are requested each time, also with no song and with zero lanes.
    for (int height = 0; height <= 420; ++height)
        for (const std::size_t lanes : { noSong, std::size_t { 0 }, std::size_t { 5 } })
        {
            const auto L = TimelineView::layoutFor (inputs (height, lanes, true));
            const Rect bands[] = { L.top, L.sections, L.bar, L.markers, L.song, L.beat, L.energy, L.vocals, L.gap, L.hitsHeader, L.hitLanes };
            int sum = 0;
            for (const auto& r : bands)
            {
                EXPECT_GE (r.getHeight(), 0) << height;
                sum += r.getHeight();
            }
            // With no negative heights, a sum equal to the view's height means no pixel row is
            // lost or given out twice.
            EXPECT_EQ (sum, height) << height;
        }
}

} // namespace
