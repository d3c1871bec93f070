/*
 * Checks which cue suggestions suggest_cues makes from sections, fills and vocals, and which it
 * refuses for lying too close together. The helpers build songs with known fills, narrow a command
 * to fills, and write a result back into a map so that a second run can be tested. That second run
 * depends on the source and suggestion kind stored with the cues, by which earlier suggestions are
 * told from other markers. When there is nothing to work with, the result carries a message and
 * flags instead of markers.
 */
#include "core/markers/cue_suggestions.h"
#include "tests/core/markers/marker_test_maps.h"

#include <gtest/gtest.h>

namespace
{

using marker_test::names_of;
using marker_test::times_of;
using Times = std::vector<double>;

/** A 4/4 song of 2 s bars from 0 to 120 s with sections at the given times and one snare fill
    (six hits a quarter of a second apart, salience 0.8) leading into each of them. */
velmora::BeatMap fill_song (const std::vector<double>& sections)
{
    auto map = velmora::test::build_map (std::vector<velmora::test::BarSpec> (60), 0.0, 0.5, 120.0);
    std::vector<double> hits;
    std::vector<velmora::Run> runs;
    for (std::size_t i = 0; i < sections.size(); ++i)
    {
        map.sections.push_back (marker_test::section (static_cast<std::int64_t> (i + 1), sections[i], "Part " + std::to_string (i + 1)));
        // The fill starts 1.5 s before its section and its sixth hit comes 1.25 s later, so a
        // section at 10.0 s has hits from 8.5 to 9.75 s. Sections must be given in rising order,
        // at least 1.5 s from the start, for the hits to come out sorted and not negative.
        const double t0 = sections[i] - 1.5;
        for (const double t : hit_test::even_beats (t0, 0.25, 6))
            hits.push_back (t);
        runs.push_back (hit_test::run ("snare", t0, t0 + 1.25, 6, 0.8));
    }
    map.lanes = std::make_shared<const velmora::Lanes> (hit_test::lanes ({ hit_test::lane ("snare", hits, 0.3) }, runs));
    return map;
}

velmora::SuggestCues only_fills (velmora::CueDensity density)
{
    velmora::SuggestCues command;
    // fills is left at its default, which has to be on for this command to suggest anything.
    command.sections = command.hits = command.vocals = false;
    command.density = density;
    return command;
}

/** The map with the result's markers that are not near added as the suggestions they are. */
velmora::BeatMap with_suggestions (velmora::BeatMap map, const velmora::AutoMarkerResult& result)
{
    for (const auto& proposed : result.markers)
    {
        if (proposed.near)
            continue;
        // The id grows with the number of cues, so the added markers don't share one, and the 100
        // keeps them clear of low ids already in the map.
        auto cue = marker_test::cue (static_cast<std::int64_t> (map.cues.size() + 100), proposed.t, proposed.name);
        cue.colour = proposed.colour;
        // Without the source and kind, the next run would take these for the user's own markers
        // and could not count them as unchanged.
        cue.src = proposed.src;
        cue.suggestion = proposed.suggestion;
        map.cues.push_back (cue);
    }
    return map;
}

TEST (CueDensityRule, TwoFillsHalfAMinuteApartFitNormalButNotFew)
{
    const auto map = fill_song ({ 10.0, 40.0 });
    // The fills start at 8.5 and 38.5 s and have the same salience of 0.8, so nothing but their
    // time decides which one few keeps.
    EXPECT_EQ (times_of (velmora::suggest_cues (map, only_fills (velmora::CueDensity::few))), (Times { 8.5 })) << "the earlier wins the tie";
    const auto normal = velmora::suggest_cues (map, only_fills (velmora::CueDensity::normal));
    EXPECT_EQ (times_of (normal), (Times { 8.5, 38.5 }));
    EXPECT_EQ (normal.markers[0].suggestion, "fill");
    EXPECT_EQ (normal.markers[0].colour, "#FFB6C1");
}

TEST (CueDensityRule, ARankedSuggestionUnderFourSecondsAfterAnotherIsRefusedAtEveryDensity)
{
    // The fills start at 8.5 and 12.0 s, 3.5 s apart and so under the four-second limit that even
    // many keeps to.
    const auto map = fill_song ({ 10.0, 13.5 });
    for (const auto density : { velmora::CueDensity::few, velmora::CueDensity::normal, velmora::CueDensity::many })
        EXPECT_EQ (velmora::suggest_cues (map, only_fills (density)).markers.size(), 1u) << static_cast<int> (density);
}

TEST (CueVocals, AnEntryWhoseExitTheDensityRuleRefusesIsDroppedWithIt)
{
    auto map = velmora::test::build_map (std::vector<velmora::test::BarSpec> (60), 0.0, 0.5, 120.0);
    auto vocals = std::make_shared<velmora::Vocals>();
    vocals->version = 1;
    vocals->sure = 0.9;
    vocals->passages = { velmora::VocalPassage { 20.0, 40.0, {} } };
    map.vocals = vocals;

    velmora::SuggestCues command;
    command.sections = command.fills = command.hits = false;
    // The range ends at 41.0 s, after the exit at 40.0 s, so both ends of the passage can be
    // suggested.
    command.form.t1 = 41.0;
    const auto both = velmora::suggest_cues (map, command);
    EXPECT_EQ (names_of (both), (std::vector<std::string> { "Vocals in", "Vocals out" }));

    // At 42.0 s this lies outside the range but 2 s from the exit, so spacing has to look at
    // suggestions beyond the range too. The entry at 20.0 s has room of its own and goes because
    // its exit is refused.
    auto earlier = marker_test::cue (1, 42.0, "Hit");
    earlier.src = "suggested";
    earlier.suggestion = "hit";
    map.cues = { earlier };
    const auto neither = velmora::suggest_cues (map, command);
    EXPECT_TRUE (neither.markers.empty()) << "the exit lies under 4 s from a suggestion outside the range";
    EXPECT_EQ (neither.added, 0);

    command.density = velmora::CueDensity::few;
    // map.vocals points to the same object, so this changes the map as well without assigning it
    // again.
    vocals->sure = 0.3;
    EXPECT_FALSE (velmora::suggest_cues (map, command).vocals_uncertain) << "few suggests no vocals, so none are uncertain";
}

TEST (CueReruns, ASecondRunFindsItsSuggestionsAndARenamedOneIsTakenAway)
{
    const auto map = marker_test::song_map();
    const auto first = velmora::suggest_cues (map, velmora::SuggestCues {});
    EXPECT_EQ (names_of (first), (std::vector<std::string> { "Verse", "Fill", "Chorus" }));
    EXPECT_EQ (first.markers[2].colour, "#E69F00") << "a section without a colour takes its name's";
    EXPECT_TRUE (first.no_vocals);

    auto again = with_suggestions (map, first);
    const auto second = velmora::suggest_cues (again, velmora::SuggestCues {});
    EXPECT_EQ (second.added, 0);
    EXPECT_EQ (second.unchanged, 3);
    EXPECT_TRUE (second.taken_away.empty());
    // markers lists what is to be added; suggestions found again are counted in unchanged and not
    // repeated here.
    EXPECT_TRUE (second.markers.empty());

    // The suggestions were appended in result order, so index 1 is the Fill. With another name it
    // no longer matches what the run would make: it is taken away, a new Fill is added, and the
    // other two stay.
    again.cues[1].name = "Big fill";
    const auto renamed = velmora::suggest_cues (again, velmora::SuggestCues {});
    ASSERT_EQ (renamed.taken_away.size(), 1u);
    EXPECT_EQ (renamed.taken_away[0].name, "Big fill");
    EXPECT_EQ (names_of (renamed), (std::vector<std::string> { "Fill" }));
    EXPECT_EQ (renamed.added, 1);
    EXPECT_EQ (renamed.unchanged, 2);
}

TEST (CueRefusals, NothingToWorkWithIsRefusedWithItsFlags)
{
    velmora::BeatMap bare = velmora::test::build_map (std::vector<velmora::test::BarSpec> (4), 0.0, 0.5);
    velmora::SuggestCues none = only_fills (velmora::CueDensity::normal);
    // With fills off as well, no kind is left, and that is reported before the song's own lack of
    // hits.
    none.fills = false;
    EXPECT_EQ (velmora::suggest_cues (bare, none).message, "Tick at least one kind of marker: section starts, fills, big hits or vocals in / out.");
    // Compares the first 29 characters, so the rest of the message may change without breaking
    // this line.
    EXPECT_EQ (velmora::suggest_cues (bare, only_fills (velmora::CueDensity::normal)).message.substr (0, 29), "This song has no detected hit");

    velmora::SuggestCues sections_and_fills = only_fills (velmora::CueDensity::normal);
    sections_and_fills.sections = true;
    // Both kinds lack their source, so the message joins the two reasons and both flags are set.
    // Were one kind possible, there would be something to suggest from.
    const auto refused = velmora::suggest_cues (bare, sections_and_fills);
    EXPECT_EQ (refused.message,
               "This song has no sections, and none were detected, so there is no section start to put a marker on. Detect sections finds the "
               "song's sections (right-click in the section band). And it has no detected hits (it was analysed without the hits lane), so no "
               "fill or hit can be suggested.");
    EXPECT_TRUE (refused.no_sections);
    EXPECT_TRUE (refused.no_hit_lanes);

    EXPECT_EQ (velmora::parse_cue_density ("many"), velmora::CueDensity::many);
    // Parsing is case-sensitive, and an unknown word gives an empty optional rather than a default
    // density.
    EXPECT_FALSE (velmora::parse_cue_density ("Many").has_value());
}

} // namespace
