/*
 * Checks how the cues of a beat map become marker list rows: their order and numbers, bar and beat
 * text, timecode, section and source label. The row tests start from pickup_map or marked_map,
 * edit the cues, sections or bars, and read what make_marker_rows returns. The remake tests hand
 * remake_marker_rows the edited map together with the map and rows from before the edit, and use a
 * fresh build of the edited map as the expected result. Equality there is decided by row_fields,
 * so a difference in a field it leaves out would go unnoticed.
 */
#include "core/markerlist/marker_rows.h"
#include "tests/support/map_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <tuple>
#include <string>

namespace
{

// Leaves pos unset, so a cue made here is off the grid and its row has no bar or beat until a test
// sets pos itself.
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
    // rate takes a value from a limited set: with 9 the last test of this group expects
    // std::out_of_range.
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
    // Rounding alone would turn 0.996 into 100 hundredths, which would read as a whole beat, so
    // the result is held at 99. NaN gives 0, and 1e300 and infinity give 99, so values that no int
    // can hold need handling before any conversion to int.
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
    // Bar id 99 exists in no bar of the map, so the fourth cue has a position that cannot be
    // resolved and must come out like a cue with no position at all.
    const Placed placed[] = { { 1, 1, 0.004 }, { 2, 3, 0.996 }, { 3, 2, nan }, { 99, 1, 0.0 } };
    for (std::size_t i = 0; i < std::size (placed); ++i)
    {
        // Times rise with the index, so the sorted rows keep the order of placed and rows[i]
        // belongs to placed[i].
        auto cue = cue_at (static_cast<std::int64_t> (i + 1), 1.0 + static_cast<double> (i));
        // The text comes from pos and not from the cue's time: the second cue lies at 2.0 s, where
        // bar id 2 begins, yet its row must show beat 3.
        cue.pos = velmora::GridPosition { placed[i].bar_id, placed[i].beat, placed[i].frac, {} };
        map.cues.push_back (cue);
    }
    map.cues.push_back (cue_at (5, 6.0));
    const auto rows = velmora::make_marker_rows (map, thirty_fps(), std::nullopt);
    ASSERT_EQ (rows.size(), 5u);
    // The lead-in before the first beat is bar 1, so the pickup is bar 2.
    EXPECT_EQ (rows[0].barBeatText, "2.3.00") << "the first beat of a two-beat pickup is beat 3";
    // Bar id 2 is a full bar, so its beat is not shifted; just the bar number moves up by one for
    // the lead-in, and 0.996 shows as 99.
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
    // With unequal beat lengths the two beats of the pickup can't be counted back from the end of
    // a 4/4 bar. The shift of 4 - 2 = 2 that turns beat 1 into beat 3 elsewhere is therefore left
    // out, and beat 1 stays 1.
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
    // Cues and sections are both stored out of time order here, so the rows can't lean on the
    // order of either list. The ids 7 and 3 share 5.0 s, which leaves the id to decide between
    // them.
    map.cues = { cue_at (7, 5.0, "later id"), cue_at (3, 5.0, "earlier id"), cue_at (9, 2.0, "at chorus"), cue_at (4, 1.999, "before") };
    map.sections = { section_at (2, 5.0, "Verse"), section_at (1, 2.0, "Chorus") };
    const auto rows = velmora::make_marker_rows (map, thirty_fps(), std::nullopt);
    ASSERT_EQ (rows.size(), 4u);
    EXPECT_EQ (rows[0].name, "before");
    EXPECT_FALSE (rows[0].sectionId.has_value()) << "1 ms before the first section is in none";
    EXPECT_EQ (rows[1].sectionName, "Chorus") << "a marker exactly at a section's start is in it";
    EXPECT_EQ (rows[2].id, 3);
    EXPECT_EQ (rows[3].id, 7);
    // number is the one-based place after sorting, not the id or the place in map.cues: id 7 was
    // stored first and ends up as number 4.
    EXPECT_EQ (rows[3].number, 4);
    EXPECT_EQ (rows[3].sectionId, 2);
    EXPECT_EQ (rows[3].timeText, "0:05.000");
}

TEST (MarkerRowTimecode, AGivenOffsetReplacesTheProjectOffset)
{
    auto map = pickup_map();
    // The project offset is used when no offset is passed: 10 + 1 s gives 11 s. A passed offset
    // replaces it rather than adding to it, so 3600 + 1 s gives 01:00:01:00 and not 01:00:11:00.
    map.source.projectOffsetSec = 10.0;
    map.cues = { cue_at (1, 1.0) };
    EXPECT_EQ (velmora::make_marker_rows (map, thirty_fps(), std::nullopt)[0].timecodeText, "00:00:11:00");
    EXPECT_EQ (velmora::make_marker_rows (map, thirty_fps(), 3600.0)[0].timecodeText, "01:00:01:00");
}

TEST (MarkerRowSource, LabelsBySourceAndLane)
{
    struct Case { const char* src; std::optional<std::string> lane; const char* label; };
    // The lane is named in brackets for hits, and a hit without a lane gets the bare label with no
    // empty brackets.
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
    // A lane without a display name of its own falls back to its raw text, so the result is still
    // usable as a name.
    EXPECT_EQ (velmora::lane_marker_name ("tom"), "tom");
}


//==============================================================================
// Rows taken over from the rows of the map before an edit

auto row_fields (const velmora::MarkerRow& r)
{
    // std::tie holds references, so the row passed in must outlive the tuple; a temporary row
    // would leave it dangling. A field added to MarkerRow has to be added here too, or the remake
    // tests won't compare it.
    return std::tie (r.id, r.number, r.name, r.t, r.timeText, r.timecodeText, r.bar, r.beat, r.frac, r.barBeatText, r.sectionId,
                     r.sectionName, r.colour, r.note, r.src, r.lane, r.salience, r.sourceLabel);
}

// Markers on the grid of the pickup map, in and out of two sections, one with a note and one
// from a hit.
velmora::BeatMap marked_map()
{
    auto map = pickup_map();
    map.sections = { section_at (1, 2.0, "Verse"), section_at (2, 4.0, "Chorus") };
    // The times run from 1.25 to 6.5 s in steps of 0.75. Cue 1 lies before both sections, cue 2
    // falls exactly on the Verse at 2.0 s, and cues 5 to 8 are in the Chorus.
    for (std::int64_t i = 1; i <= 8; ++i)
    {
        auto cue = cue_at (i, 0.5 + 0.75 * static_cast<double> (i), "M" + std::to_string (i));
        cue.pos = velmora::GridPosition { 1 + (i - 1) % 3, 1 + i % 4, 0.25, {} };
        map.cues.push_back (cue);
    }
    map.cues[2].set_note ("count in");
    map.cues[5].src = "hits";
    map.cues[5].lane = "snare";
    map.cues[5].salience = 0.5;
    return map;
}

TEST (MarkerRowRemake, EveryEditGivesTheRowsAFreshBuildGives)
{
    using Edit = void (*) (velmora::BeatMap&);
    // The edits are plain function pointers, which works because the lambdas capture nothing; an
    // edit can use just the map it is given.
    struct Case { const char* name; Edit edit; };
    // Several edits change rows whose own cue is untouched, which is where reusing an old row
    // could go wrong. Moving the Chorus from 4.0 to 3.0 s, for instance, takes the cue at 3.5 s
    // out of the Verse, and a marker added first shifts the number of the eight others.
    const Case cases[] = {
        { "nothing changed", [] (velmora::BeatMap&) {} },
        { "a marker added last", [] (velmora::BeatMap& m) { m.cues.push_back (cue_at (20, 7.5, "last")); } },
        { "a marker added first, renumbering all", [] (velmora::BeatMap& m) { m.cues.insert (m.cues.begin(), cue_at (21, 0.1, "first")); } },
        { "a marker added between, at the time of another", [] (velmora::BeatMap& m) { m.cues.push_back (cue_at (22, m.cues[3].t, "tie")); } },
        { "a marker deleted", [] (velmora::BeatMap& m) { m.cues.erase (m.cues.begin() + 4); } },
        { "renamed", [] (velmora::BeatMap& m) { m.cues[1].name = "Drop"; } },
        { "recoloured", [] (velmora::BeatMap& m) { m.cues[1].colour = "#E69F00"; } },
        { "a note written", [] (velmora::BeatMap& m) { m.cues[0].set_note ("lights"); } },
        { "a note taken away", [] (velmora::BeatMap& m) { m.cues[2].set_note (""); } },
        { "moved past two others", [] (velmora::BeatMap& m) { m.cues[1].t = 5.9; } },
        { "placed on another beat", [] (velmora::BeatMap& m) { m.cues[6].pos->beat = 2; } },
        { "taken off the grid", [] (velmora::BeatMap& m) { m.cues[6].pos.reset(); } },
        { "a lane changed", [] (velmora::BeatMap& m) { m.cues[5].lane = "kick"; } },
        { "a salience changed", [] (velmora::BeatMap& m) { m.cues[5].salience = 0.75; } },
        { "its source changed", [] (velmora::BeatMap& m) { m.cues[4].src = "bars"; } },
        { "a section renamed", [] (velmora::BeatMap& m) { m.sections[0].name = "Intro"; } },
        { "a section moved", [] (velmora::BeatMap& m) { m.sections[1].t = 3.0; } },
        { "a section added", [] (velmora::BeatMap& m) { m.sections.push_back (section_at (3, 5.0, "Bridge")); } },
        { "the project offset changed", [] (velmora::BeatMap& m) { m.source.projectOffsetSec = 3600.0; } },
        { "the bars replaced", [] (velmora::BeatMap& m) {
              // Copying a map copies the pointer to its bars, so before and after share one
              // vector. The edit makes a new vector and swaps the pointer, which leaves the bars
              // of before as they were.
              auto bars = *m.bars;
              bars[0].beatLengths = { 2, 1 };
              m.bars = std::make_shared<const std::vector<velmora::Bar>> (std::move (bars));
          } },
        { "the cues out of time order", [] (velmora::BeatMap& m) { std::swap (m.cues[0], m.cues[7]); } },
    };
    const auto before = marked_map();
    const auto settings = thirty_fps();
    for (const auto& c : cases)
    {
        auto after = before;
        c.edit (after);
        // Built anew for each case, so that no case depends on what the previous call left in the
        // earlier rows.
        auto earlier = velmora::make_marker_rows (before, settings, std::nullopt);
        const auto remade = velmora::remake_marker_rows (after, settings, std::nullopt, before, earlier);
        const auto fresh = velmora::make_marker_rows (after, settings, std::nullopt);
        // Stops the test on a size mismatch, because the loop below indexes remade by the length
        // of fresh.
        ASSERT_EQ (remade.size(), fresh.size()) << c.name;
        for (std::size_t i = 0; i < fresh.size(); ++i)
            EXPECT_EQ (row_fields (remade[i]), row_fields (fresh[i])) << c.name << ", row " << i + 1;
    }
}

TEST (MarkerRowRemake, ABadFrameRateLeavesTheEarlierRowsWhole)
{
    const auto before = marked_map();
    auto after = before;
    after.cues.push_back (cue_at (20, 7.5, "last"));
    auto earlier = velmora::make_marker_rows (before, thirty_fps(), std::nullopt);
    // A separate copy to compare with, since earlier itself is handed to the call that throws. The
    // rows must survive the failure because a caller may still be showing them.
    const auto kept = earlier;
    auto bad = thirty_fps();
    bad.rate = 9;
    EXPECT_THROW ((void) velmora::remake_marker_rows (after, bad, std::nullopt, before, earlier), std::out_of_range);
    ASSERT_EQ (earlier.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ (row_fields (earlier[i]), row_fields (kept[i])) << "row " << i + 1;
}

} // namespace
