#include "core/markerlist/marker_rows.h"
#include "tests/support/map_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{

velmora::Cue cue_at (std::int64_t id, double t, const std::string& name = "M")
{
    velmora::Cue cue;
    cue.id = id;
    cue.t = t;
    cue.name = name;
    return cue;
}

velmora::Section section_at (std::int64_t id, double t, const std::string& name)
{
    velmora::Section section;
    section.id = id;
    section.t = t;
    section.name = name;
    return section;
}

velmora::TimecodeSettings thirty_fps()
{
    velmora::TimecodeSettings settings;
    settings.rate = 4;
    return settings;
}

// A two-beat pickup of 4/4 from 1.0 s, then two full bars; beats 0.5 s apart.
velmora::BeatMap pickup_map()
{
    return velmora::test::build_map ({ { 2, 4, 4, "pickup" }, {}, {} }, 1.0, 0.5, 10.0);
}

TEST (MarkerRowHundredths, RoundToTheNearestHundredthHeldToZeroToNinetyNine)
{
    struct Case { const char* name; double frac; int hundredths; };
    const Case cases[] = {
        { "0.996 stays below a whole beat", 0.996, 99 },
        { "0.004", 0.004, 0 },
        { "0.05", 0.05, 5 },
        { "0.5", 0.5, 50 },
        { "negative", -0.3, 0 },
        { "NaN", std::numeric_limits<double>::quiet_NaN(), 0 },
        { "far above one", 1e300, 99 },
        { "infinity", std::numeric_limits<double>::infinity(), 99 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::beat_hundredths (c.frac), c.hundredths) << c.name;
}

TEST (MarkerRowGrid, BarBeatTextShiftsAPickupAndShowsTwoDigitHundredths)
{
    auto map = pickup_map();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Placed { std::int64_t bar_id; std::int64_t beat; double frac; };
    const Placed placed[] = { { 1, 1, 0.004 }, { 2, 3, 0.996 }, { 3, 2, nan }, { 99, 1, 0.0 } };
    for (std::size_t i = 0; i < std::size (placed); ++i)
    {
        auto cue = cue_at (static_cast<std::int64_t> (i + 1), 1.0 + static_cast<double> (i));
        cue.pos = velmora::GridPosition { placed[i].bar_id, placed[i].beat, placed[i].frac, {} };
        map.cues.push_back (cue);
    }
    map.cues.push_back (cue_at (5, 6.0));
    const auto rows = velmora::make_marker_rows (map, thirty_fps(), std::nullopt);
    ASSERT_EQ (rows.size(), 5u);
    // The lead-in before the first beat is bar 1, so the pickup is bar 2.
    EXPECT_EQ (rows[0].barBeatText, "2.3.00") << "the first beat of a two-beat pickup is beat 3";
    EXPECT_EQ (rows[1].barBeatText, "3.3.99");
    EXPECT_EQ (rows[2].barBeatText, "4.2.00") << "a NaN fraction shows 00";
    for (const std::size_t i : { 3, 4 })
    {
        EXPECT_FALSE (rows[i].bar.has_value()) << i;
        EXPECT_EQ (rows[i].beat, 0) << i;
        EXPECT_EQ (rows[i].barBeatText, "") << i;
    }
}

TEST (MarkerRowGrid, APickupWithLongerBeatsIsNotShifted)
{
    auto map = pickup_map();
    auto bars = *map.bars;
    bars[0].beatLengths = { 2, 1 };
    map.bars = std::make_shared<const std::vector<velmora::Bar>> (std::move (bars));
    auto cue = cue_at (1, 1.0);
    cue.pos = velmora::GridPosition { 1, 1, 0.0, {} };
    map.cues.push_back (cue);
    EXPECT_EQ (velmora::make_marker_rows (map, thirty_fps(), std::nullopt)[0].beat, 1);
}

TEST (MarkerRowOrder, TimeThenIdAndSectionsFromTheirStart)
{
    auto map = pickup_map();
    map.cues = { cue_at (7, 5.0, "later id"), cue_at (3, 5.0, "earlier id"), cue_at (9, 2.0, "at chorus"), cue_at (4, 1.999, "before") };
    map.sections = { section_at (2, 5.0, "Verse"), section_at (1, 2.0, "Chorus") };
    const auto rows = velmora::make_marker_rows (map, thirty_fps(), std::nullopt);
    ASSERT_EQ (rows.size(), 4u);
    EXPECT_EQ (rows[0].name, "before");
    EXPECT_FALSE (rows[0].sectionId.has_value()) << "1 ms before the first section is in none";
    EXPECT_EQ (rows[1].sectionName, "Chorus") << "a marker exactly at a section's start is in it";
    EXPECT_EQ (rows[2].id, 3);
    EXPECT_EQ (rows[3].id, 7);
    EXPECT_EQ (rows[3].number, 4);
    EXPECT_EQ (rows[3].sectionId, 2);
    EXPECT_EQ (rows[3].timeText, "0:05.000");
}

TEST (MarkerRowTimecode, AGivenOffsetReplacesTheProjectOffset)
{
    auto map = pickup_map();
    map.source.projectOffsetSec = 10.0;
    map.cues = { cue_at (1, 1.0) };
    EXPECT_EQ (velmora::make_marker_rows (map, thirty_fps(), std::nullopt)[0].timecodeText, "00:00:11:00");
    EXPECT_EQ (velmora::make_marker_rows (map, thirty_fps(), 3600.0)[0].timecodeText, "01:00:01:00");
}

TEST (MarkerRowSource, LabelsBySourceAndLane)
{
    struct Case { const char* src; std::optional<std::string> lane; const char* label; };
    const Case cases[] = {
        { "user", std::nullopt, "You" },         { "hits", std::string ("all"), "Hits (Hit)" },
        { "hits", std::string ("hihat"), "Hits (Hi-hat)" }, { "hits", std::nullopt, "Hits" },
        { "bars", std::nullopt, "Bars" },        { "sections", std::nullopt, "Sections" },
        { "similar", std::nullopt, "Similar" },  { "suggested", std::nullopt, "Suggested" },
    };
    for (const auto& c : cases)
    {
        auto cue = cue_at (1, 0.0);
        cue.src = c.src;
        cue.lane = c.lane;
        EXPECT_EQ (velmora::marker_source_label (cue), c.label) << c.src;
    }
    EXPECT_EQ (velmora::lane_marker_name ("kick"), "Kick");
    EXPECT_EQ (velmora::lane_marker_name ("tom"), "tom");
}

} // namespace
