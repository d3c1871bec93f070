/*
 * Runs the marker generators over one small shared song and compares the times, names and counts
 * they propose with values worked out by hand. The generator tests build a command, pass it with
 * the map and read the result; several change one field of the same command between calls, so the
 * order of statements inside them matters. A table of refusals goes through auto_markers instead,
 * which takes a command of whichever kind and answers a refused one with a message and no markers.
 * The last test checks how markers are picked from a time selection.
 */
#include "core/markers/marker_generators.h"
#include "tests/core/markers/marker_test_maps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using marker_test::names_of;
using marker_test::song_map;
using marker_test::times_of;
using Times = std::vector<double>;
using Names = std::vector<std::string>;

TEST (BarStartMarkers, CountingStartsAtTheFirstFullBarAfterThePickup)
{
    // Bar 1 is the two-beat pickup, so counting by four starts at bar 2 (1 s) and goes on to bar 6
    // (1 + 4 x 2 = 9 s) and bar 10 (17 s). Bar 14 would be next, but the song has 13 bars.
    const auto map = song_map();
    velmora::AddMarkersFromBars command;
    command.every = 4;
    const auto every4 = velmora::bar_start_markers (map, command);
    EXPECT_EQ (times_of (every4), (Times { 1.0, 9.0, 17.0 }));
    EXPECT_EQ (names_of (every4), (Names { "Bar 2", "Bar 6", "Bar 10" }));
    EXPECT_EQ (every4.markers[0].src, "bars");
    EXPECT_FALSE (every4.markers[0].colour.has_value());

    command.every = 1;
    EXPECT_EQ (velmora::bar_start_markers (map, command).markers.front().t, 0.0) << "the pickup bar gets one only with every 1";
    // A step far longer than the song still keeps the first full bar, so one marker is added and
    // not none.
    command.every = 100000;
    EXPECT_EQ (velmora::bar_start_markers (map, command).added, 1);

    // The step is still 100000 here, yet two markers come out: in this mode bars are picked by
    // their signature and the step plays no part.
    command.signatureChangesOnly = true;
    EXPECT_EQ (names_of (velmora::bar_start_markers (map, command)), (Names { "4/4", "3/4" }));
}

TEST (MarkerRanges, ASectionEndsBeforeTheNextStartsTheLastIncludesTheSongEnd)
{
    const auto map = song_map();
    velmora::AddMarkersFromBars command;
    command.every = 4;
    // Verse runs from 1 s to 9 s, where Chorus starts. Both times are on the four-bar step, so
    // only the excluded end keeps the marker at 9 s out.
    command.form.section = 1;
    const auto verse = velmora::bar_start_markers (map, command);
    EXPECT_EQ (times_of (verse), (Times { 1.0 })) << "the bar at the chorus start is not in the verse";
    EXPECT_EQ (verse.t1, 9.0);

    velmora::AddMarkersFromSections sections;
    sections.form.section = 2;
    sections.form.t1 = 23.0;
    EXPECT_EQ (times_of (velmora::section_start_markers (map, sections)), (Times { 9.0 }));
    sections.form.section = 1;
    // This t1 equals the section's own end, so it shortens nothing and the section's rule holds.
    // If it counted as a given end, the Chorus start at 9 s would come in too.
    sections.form.t1 = 9.0;
    EXPECT_EQ (times_of (velmora::section_start_markers (map, sections)), (Times { 1.0 })) << "a t1 that is not earlier keeps the end excluded";
    // With the section gone, the same t1 of 9 s is the end of the range itself, and such an end is
    // included.
    sections.form.section.reset();
    EXPECT_EQ (times_of (velmora::section_start_markers (map, sections)), (Times { 1.0, 9.0 })) << "a given t1 includes its end";
}

TEST (NearRule, BothEndsOfTheNearIntervalCountAndOnlyExistingMarkers)
{
    auto map = song_map();
    // The cues lie exactly 0.25 s from the bar starts at 1 s and 9 s, one before and one after.
    // All these values are exact in binary floating point, so the boundary is tested without
    // rounding.
    map.cues = { marker_test::cue (1, 0.75, "a"), marker_test::cue (2, 9.25, "b") };
    velmora::AddMarkersFromBars command;
    command.every = 4;
    command.form.nearSeconds = 0.25;
    // A marker found near an existing one stays in the list with its flag set. The list therefore
    // has three entries while added is 1, and a caller that wants only the new ones must look at
    // the flag.
    const auto skip = velmora::bar_start_markers (map, command);
    ASSERT_EQ (skip.markers.size(), 3u);
    EXPECT_TRUE (skip.markers[0].near);
    EXPECT_TRUE (skip.markers[1].near);
    EXPECT_FALSE (skip.markers[2].near);
    EXPECT_EQ (skip.added, 1);
    EXPECT_EQ (skip.nearby, 2);

    command.form.near = velmora::NearMarkers::add;
    EXPECT_EQ (velmora::bar_start_markers (map, command).added, 3);
}

TEST (HitMarkers, ARunGetsOneMarkerOnItsStartOrOneOnEveryHit)
{
    const auto map = song_map();
    velmora::AddMarkersFromHits command;
    // The level lies between the salience of a single snare hit (0.3) and that of the whole run
    // (0.8). The fill is kept because the run is what gets measured against it.
    command.level = 0.5;
    const auto starts = velmora::hit_markers (map, command);
    EXPECT_EQ (names_of (starts), (Names { "Kick", "Snare fill" }));
    ASSERT_EQ (starts.markers.size(), 2u);
    EXPECT_EQ (starts.markers[1].salience, 0.8) << "the run's salience";
    EXPECT_EQ (starts.markers[1].colour, "#3D8BFD");
    EXPECT_EQ (starts.markers[1].lane, "snare");

    // A hit outside a run counts as a run of one, hence "Kick x1".
    command.form.pattern = "{lane} x{count}";
    EXPECT_EQ (names_of (velmora::hit_markers (map, command)), (Names { "Kick x1", "Snare x8" }));

    command.form.pattern.clear();
    // One kick and eight snare hits make nine markers. Each snare marker now carries its own hit's
    // 0.3, below the level of 0.5, so the run still decides whether its hits are taken.
    command.runs = velmora::HitRuns::hits;
    const auto hits = velmora::hit_markers (map, command);
    ASSERT_EQ (hits.markers.size(), 9u);
    EXPECT_EQ (hits.markers[1].name, "Snare fill 1/8");
    EXPECT_EQ (hits.markers[8].name, "Snare fill 8/8");
    EXPECT_EQ (hits.markers[8].salience, 0.3);

    // An empty lane list took in both lanes above; a list with entries limits the hits to those
    // lanes.
    command.lanes = { "kick" };
    EXPECT_EQ (names_of (velmora::hit_markers (map, command)), (Names { "Kick" }));
}

TEST (SimilarMatchMarkers, CopiesTheQueryMarkersAndCountsPlacesOutsideTheSong)
{
    auto map = song_map();
    auto hey = marker_test::cue (1, 1.5, "Hey");
    hey.colour = "#112233";
    hey.set_note ("lights");
    // The later cue is stored first on purpose: the copies must come out by time, not in the order
    // of the map.
    map.cues = { marker_test::cue (2, 2.5, "Ho"), hey };
    velmora::AddMarkersFromMatches command;
    command.queryT0 = 1.0;
    command.queryT1 = 3.0;
    // Hey lies 0.5 s and Ho 1.5 s after the start of the query. The match at 10 s gives 10.5 and
    // 11.5, the one at 22 s gives 22.5, and its Ho at 23.5 falls past the song end of 23 s and is
    // counted as outside.
    command.matches = { { 22.0, 0.5 }, { 10.0, 0.9 } };
    const auto copies = velmora::similar_match_markers (map, command);
    EXPECT_EQ (times_of (copies), (Times { 10.5, 11.5, 22.5 }));
    EXPECT_EQ (names_of (copies), (Names { "Hey", "Ho", "Hey" }));
    EXPECT_EQ (copies.outside, 1);
    EXPECT_EQ (copies.markers[0].colour, "#112233");
    EXPECT_EQ (copies.markers[0].note, "lights");
    EXPECT_EQ (copies.markers[0].score, 0.9);

    command.copyQueryMarkers = false;
    // This match starts where the query does and still gets a marker. It is appended last but
    // comes out first, as the scores below show.
    command.matches.push_back ({ 1.0, 1.0 });
    const auto plain = velmora::similar_match_markers (map, command);
    EXPECT_EQ (names_of (plain), (Names { "Similar 1", "Similar 2", "Similar 3" }));
    command.form.pattern = "{score}";
    EXPECT_EQ (names_of (velmora::similar_match_markers (map, command)), (Names { "1.00", "0.90", "0.50" }));
}

TEST (MarkerRefusals, TheChecksRunInTheirOrderAndTheFirstFailureIsTheText)
{
    const auto map = song_map();
    const velmora::BeatMap bare;
    velmora::MarkerForm bad_near;
    bad_near.nearSeconds = 10.5;
    velmora::MarkerForm no_colour;
    no_colour.colouring = velmora::Colouring::one;
    velmora::MarkerForm bad_colour = no_colour;
    bad_colour.colour = "red";
    velmora::MarkerForm bad_id;
    bad_id.firstId = -1;
    velmora::MarkerForm backwards;
    backwards.t0 = 20.5;
    backwards.t1 = 12.0;
    velmora::MarkerForm nan_range;
    nan_range.t0 = std::nan ("");
    velmora::MarkerForm no_section;
    no_section.section = 99;

    // Both helpers fill the commands by member position, so a change in the order of those members
    // changes what these rows test.
    auto bars = [] (std::int64_t every, velmora::MarkerForm form) { return velmora::AddMarkersFromBars { every, false, form }; };
    auto matches = [] (double q0, double q1, std::vector<velmora::MatchPoint> points) {
        return velmora::AddMarkersFromMatches { q0, q1, std::move (points), false, {} };
    };
    // Many rows break two rules at once, and the text shows which check ran first. With bars (0,
    // bad_near) both the step and the distance are wrong, and the distance is reported. A step of
    // 100001 is refused, one above the 100000 accepted in the first test. The last row is a
    // command that makes no markers: it gives an empty message and an empty list.
    struct Case { const char* name; velmora::BeatMap map; velmora::Command command; std::string refusal; };
    const Case cases[] = {
        { "near distance before every", map, bars (0, bad_near), "The distance within which a marker counts as already there must be from 0 to 10 seconds." },
        { "no colour", map, bars (1, no_colour), "One colour for all was asked for, and none was given." },
        { "bad colour", map, bars (1, bad_colour), "'red' is not a colour. A colour is written #RRGGBB, for example #E69F00." },
        { "first id", map, bars (1, bad_id), "A marker cannot have the id -1; ids start at 1." },
        { "every before no bars", bare, bars (100001, {}), "Every how many bars a marker is put must be a whole number from 1 on." },
        { "no bars before the range", bare, bars (1, backwards), "This song has no bars, so there are no bar starts to put markers on." },
        { "range backwards", map, bars (1, backwards), "The range ends (12.000 s) before it starts (20.500 s), so there is nowhere to put a marker." },
        { "range not a number", map, bars (1, nan_range), "The range needs times, and what it was given is not a number." },
        { "no such section", map, bars (1, no_section), "There is no section with id 99." },
        { "no hit lanes", bare, velmora::AddMarkersFromHits { 2.0, {}, {}, {} },
          "This song has no detected hits (it was analysed without the hits lane), so there is nothing to make markers from. Open its audio file to analyse it again." },
        { "level", map, velmora::AddMarkersFromHits { 1.5, { "tom" }, {}, {} }, "The salience level must be from 0 to 1." },
        { "lane", map, velmora::AddMarkersFromHits { 0.5, { "kick", "tom" }, {}, {} }, "'tom' is not a lane of this song." },
        { "query", map, matches (3.0, 3.0, {}), "The time selection the matches are like is not a time selection of the song (it ends before it starts)." },
        { "no match", map, matches (1.0, 3.0, {}), "No match is chosen, so there is nowhere to put a marker. Tick the matches you want, or use Add to all." },
        { "score", map, matches (1.0, 3.0, { { 5.0, 1.0 }, { 6.0, 1.2 } }), "A match needs a time and a score from 0 to 1, and one of those given has not." },
        { "no sections", bare, velmora::AddMarkersFromSections {}, "This song has no sections yet, so there are no section starts to put markers on. Start one with S." },
        { "not a marker command", map, velmora::DeleteSection { 1 }, "" },
    };
    for (const auto& c : cases)
    {
        const auto result = velmora::auto_markers (c.map, c.command);
        EXPECT_EQ (result.message, c.refusal) << c.name;
        EXPECT_TRUE (result.markers.empty()) << c.name;
    }
}

TEST (MarkersBetween, TakesTheSelectionByTimeEqualTimesInMapOrder)
{
    velmora::BeatMap map;
    // The selection includes its start and excludes its end: both cues at 1.0 are in, the one at
    // 3.0 is out. The cue at 3.0 comes first in the map, so position alone cannot give the right
    // answer.
    map.cues = { marker_test::cue (1, 3.0, "late"), marker_test::cue (2, 1.0, "a"), marker_test::cue (3, 1.0, "b"), marker_test::cue (4, 0.5, "before") };
    const auto inside = velmora::markers_between (map, 1.0, 3.0);
    ASSERT_EQ (inside.size(), 2u);
    EXPECT_EQ (inside[0]->name, "a");
    EXPECT_EQ (inside[1]->name, "b");
}

} // namespace
