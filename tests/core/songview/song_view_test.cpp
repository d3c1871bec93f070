/*
 * Checks the view that make_song_view derives from a beat map: numbered beats, labelled bars, runs
 * of one time signature, and the rows of text that describe the song. Many tests share one rich
 * map whose odd bars, beats and lanes each drive a particular expectation, so changing it shifts
 * expected values in several tests. The others build a small map for a single rule. Maps keep
 * their parts behind pointers to const, so a test copies a part, edits the copy and puts it back
 * before it asks for the view.
 */
#include "core/songview/song_view.h"
#include "tests/support/map_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using velmora::BeatKind;
using velmora::test::BarSpec;

// A pickup of one beat, then 4/4 and a meter change back and forth so that there are 13 runs of
// one signature, nine regridded bars, three kinds of beat, two lanes with a fill and vocals the
// detection was not sure of.
std::shared_ptr<const velmora::BeatMap> golden_map()
{
    // Bars 0 to 2 form the first run. The loop adds six pairs of a 3/4 and a 4/4 bar, twelve more
    // runs, and the five bars at the end lengthen the last one. That makes 20 bars and 1 + 8 + 18
    // + 24 + 20 = 71 beats.
    std::vector<BarSpec> specs { { 1, 4, 4, "pickup" }, {}, {} };
    for (int i = 0; i < 6; ++i)
    {
        specs.push_back ({ 3, 3, 4 });
        specs.push_back ({});
    }
    for (int i = 0; i < 5; ++i)
        specs.push_back ({});
    // The first beat falls at 1.0 s, beats are 0.5 s apart and the song lasts 60 s. The second
    // before the first beat is what makes the lead-in bar in the numbering.
    auto map = velmora::test::build_map (specs, 1.0, 0.5, 60.0);

    // The map holds its bars as const, so they are copied, edited and put back as a new vector.
    // Beats are handled the same way below.
    auto bars = *map.bars;
    // Every other bar from 0 to 16 makes nine flagged bars with no two adjacent, so none of them
    // can merge into a range.
    for (std::size_t i = 0; i <= 16; i += 2)
        bars[i].flags.push_back ("regridded");
    // Bar 4 is a run by itself, the third, so this makes exactly that run uncertain. It does not
    // make the bar count as uncertain, which goes by conf.
    bars[4].sigConf = "low";
    bars[19].flags.push_back ("forced-remainder");
    for (auto& bar : bars)
        bar.conf = 0.9;
    // Must follow the loop that sets every bar to 0.9. It leaves bar 5 as the only one below the
    // theta_flag of 0.625.
    bars[5].conf = 0.2;
    map.bars = std::make_shared<const std::vector<velmora::Bar>> (std::move (bars));

    auto beats = *map.beats;
    // Beat 2 is only filled, beat 3 only bridged and beat 4 both, so the order of precedence shows
    // in the counts: 1 filled and 2 bridged.
    beats[2].src = "fill";
    beats[3].flags.push_back ("bridged");
    beats[4].src = "fill";
    beats[4].flags.push_back ("bridged");
    map.beats = std::make_shared<const std::vector<velmora::Beat>> (std::move (beats));

    velmora::Tempo tempo;
    // Deliberately out of order: sorted they are 90, 100, 120, 140 and the upper middle is 120,
    // while the third as listed is 100.
    for (const double bpm : { 90.0, 120.0, 100.0, 140.0 })
        tempo.segments.push_back ({ 0.0, 1.0, 0.5, bpm, false, false, {} });
    map.tempo = std::make_shared<const velmora::Tempo> (std::move (tempo));

    velmora::Lanes lanes;
    lanes.paramsId = "hits-1";
    lanes.hits.push_back ({ "kick", { 1.0, 2.0, 3.0 }, { 0.5, 0.6, 0.7 }, { 0.1, 0.2, 0.3 }, {} });
    lanes.hits.push_back ({ "hihat", { 1.5, 2.5 }, { 0.4, 0.4 }, { 0.2, 0.2 }, {} });
    lanes.runs.push_back ({ "kick", 1.0, 3.0, 3, 0.8, {} });
    // There are no tom hits in this map, so this run has no lane to belong to and must not appear
    // among the fills.
    lanes.runs.push_back ({ "tom", 4.0, 5.0, 2, 0.5, {} });
    map.lanes = std::make_shared<const velmora::Lanes> (std::move (lanes));

    velmora::Vocals vocals;
    vocals.version = 1;
    // Just under the 0.4 at which the view stops voicing doubt about the vocals.
    vocals.sure = 0.39;
    // 10 s and 3 s of singing in a 60 s song give 21.7 %.
    vocals.passages = { { 10.0, 20.0, {} }, { 30.0, 33.0, {} } };
    map.vocals = std::make_shared<const velmora::Vocals> (std::move (vocals));

    velmora::Engine engine;
    engine.name = "libvelmora";
    engine.version = "0.4.0";
    engine.frontendVer = "cfe3";
    engine.featuresVer = "f1";
    engine.paramsId = "full-3v";
    engine.params.set ("decoder", velmora::Json ("full"));
    // The limit below which a bar's confidence makes it uncertain. The row about bars to check
    // shows it rounded, 62.5 % as 63 %.
    engine.params.set ("theta_flag", velmora::Json (0.625));
    map.engine = std::make_shared<const velmora::Engine> (std::move (engine));
    map.source.decoder = "libsndfile 1.2.0";
    map.source.timingVerified = false;
    return std::make_shared<const velmora::BeatMap> (std::move (map));
}

// Gives the value of the first row with this label. A missing row yields a text of its own, so it
// cannot be mistaken for a row whose value is empty.
std::string row (const velmora::SongView& view, const std::string& label)
{
    for (const auto& r : view.rows)
        if (r.label == label)
            return r.value;
    return "(no row)";
}

// Keeps the order of the rows, so comparing the list checks which rows exist and where they stand.
std::vector<std::string> labels_of (const velmora::SongView& view)
{
    std::vector<std::string> labels;
    for (const auto& r : view.rows)
        labels.push_back (r.label);
    return labels;
}

TEST (SongViewBeats, APickupBeatIsTheLastOfAFullBarAndNoDownbeat)
{
    const auto view = velmora::make_song_view (golden_map(), "song.wav", "");
    ASSERT_EQ (view->beats.size(), 71u);
    // The pickup holds one of four beats and is counted from the end of the bar, so its beat is
    // number 4.
    EXPECT_EQ (view->beats[0].number, 4u);
    EXPECT_FALSE (view->beats[0].downbeat);
    const std::uint32_t second_bar[] = { 1, 2, 3, 4 };
    for (std::size_t j = 0; j < 4; ++j)
    {
        EXPECT_EQ (view->beats[1 + j].number, second_bar[j]) << j;
        EXPECT_EQ (view->beats[1 + j].downbeat, j == 0) << j;
    }
    // One pickup beat and two bars of four come first, so bar 3 starts at beat index 9.
    EXPECT_EQ (view->beats[9].number, 1u) << "the first 3/4 bar starts again from 1";
    EXPECT_EQ (view->beats[11].number, 3u);

    EXPECT_EQ (view->beats[1].kind, BeatKind::Plain);
    EXPECT_EQ (view->beats[2].kind, BeatKind::Fill);
    EXPECT_EQ (view->beats[3].kind, BeatKind::Bridged);
    EXPECT_EQ (view->beats[4].kind, BeatKind::Bridged) << "bridged wins over fill";
    EXPECT_EQ (view->filledBeats, 1u);
    EXPECT_EQ (view->bridgedBeats, 2u);
}

TEST (SongViewBeats, APickupWithBeatsLongerThanOneUnitIsNumberedFromOne)
{
    auto map = velmora::test::build_map ({ { 2, 4, 4, "pickup" }, {} }, 1.0, 0.5);
    auto bars = *map.bars;
    // The two beats last 2 and 1 units, so the number of beats no longer tells how far the pickup
    // is from the end of a full bar. Counting back by beats would give 3 and 4; the numbering
    // falls back to 1 and 2.
    bars[0].beatLengths = { 2, 1 };
    map.bars = std::make_shared<const std::vector<velmora::Bar>> (std::move (bars));
    const auto view = velmora::make_song_view (std::make_shared<const velmora::BeatMap> (std::move (map)), "", "");
    EXPECT_EQ (view->beats[0].number, 1u);
    EXPECT_EQ (view->beats[1].number, 2u);
    // Number 1 does not make a downbeat here: that belongs to the first beat of the full bar,
    // index 2.
    EXPECT_FALSE (view->beats[0].downbeat);
    EXPECT_TRUE (view->beats[2].downbeat);
}

TEST (SongViewBars, LabelsShowThePartialBarAndOnlyChangesAreShown)
{
    const auto view = velmora::make_song_view (golden_map(), "song.wav", "");
    ASSERT_EQ (view->bars.size(), 20u);
    EXPECT_EQ (view->bars[0].label, "4/4 (pickup, 1 of 4)");
    EXPECT_TRUE (view->bars[0].pickup);
    EXPECT_EQ (view->bars[1].label, "4/4");
    // The signature is still 4/4, but the label differs from the pickup's longer one, so it is
    // shown. Bar 2 repeats it and stays silent.
    EXPECT_TRUE (view->bars[1].showLabel);
    EXPECT_FALSE (view->bars[2].showLabel);
    EXPECT_EQ (view->bars[3].label, "3/4");
    EXPECT_TRUE (view->bars[3].showLabel);
    EXPECT_EQ (view->bars[3].firstBeat, 9u);
    // Nine beats of 0.5 s after the start at 1.0 s give 5.5 s, and three more beats end the bar at
    // 7.0 s.
    EXPECT_DOUBLE_EQ (view->bars[3].start, 5.5);
    EXPECT_DOUBLE_EQ (view->bars[3].end, 7.0);
    EXPECT_TRUE (view->bars[5].uncertain) << "conf 0.2 is below 0.625";
    // Bar 4 has a low signature confidence but a conf of 0.9, so it is not counted.
    EXPECT_FALSE (view->bars[4].uncertain);
    EXPECT_EQ (view->uncertainBars, 1u);
    EXPECT_TRUE (view->bars[16].regridded);
    EXPECT_FALSE (view->bars[17].regridded);
}

TEST (SongViewBars, OtherSignatureLabelsCarryTheirGroupingAndSwing)
{
    auto map = velmora::test::build_map ({ { 7, 7, 8 }, { 12, 12, 8 } }, 0.0, 0.25);
    auto bars = *map.bars;
    // Each grouping adds up to the beats of its bar: 2 + 2 + 3 = 7 and 3 + 3 + 3 + 3 = 12.
    bars[0].grouping = std::vector<std::int64_t> { 2, 2, 3 };
    bars[1].grouping = std::vector<std::int64_t> { 3, 3, 3, 3 };
    bars[1].subdiv = "swung";
    map.bars = std::make_shared<const std::vector<velmora::Bar>> (std::move (bars));
    const auto view = velmora::make_song_view (std::make_shared<const velmora::BeatMap> (std::move (map)), "", "");
    EXPECT_EQ (view->bars[0].label, "7/8 (2+2+3)");
    EXPECT_EQ (view->bars[1].label, "12/8 (3+3+3+3) swung");
}

TEST (SongViewMeterRuns, ThirteenRunsShowTwelveLinesAndOneMore)
{
    const auto view = velmora::make_song_view (golden_map(), "song.wav", "");
    ASSERT_EQ (view->meterRuns.size(), 13u);
    EXPECT_EQ (view->meterRuns[0].label, "4/4") << "a run's label has no partial suffix";
    // Run 2 is bar 4 alone, the one with the low signature confidence.
    EXPECT_FALSE (view->meterRuns[2].certain);
    // The lead-in before the pickup is bar 1, so the pickup is bar 2.
    EXPECT_EQ (row (*view, "Time signatures"),
               "4/4  from bar 2 to 4  (0:01.0)\n3/4  from bar 5  (0:05.5)\n4/4  from bar 6  (0:07.0)  uncertain\n"
               "3/4  from bar 7  (0:09.0)\n4/4  from bar 8  (0:10.5)\n3/4  from bar 9  (0:12.5)\n4/4  from bar 10  (0:14.0)\n"
               "3/4  from bar 11  (0:16.0)\n4/4  from bar 12  (0:17.5)\n3/4  from bar 13  (0:19.5)\n4/4  from bar 14  (0:21.0)\n"
               "3/4  from bar 15  (0:23.0)\nand 1 more");
}

TEST (SongViewMeterRuns, ASegmentStartBeginsANewRunOfTheSameSignature)
{
    // The last field of the third spec starts a new segment. All four bars are 4/4, so nothing
    // else could split the run. The map starts at 0.0, so there is no lead-in and index 2 is bar
    // 3.
    const auto map = velmora::test::build_map ({ {}, {}, { 4, 4, 4, "none", true }, {} }, 0.0, 0.5);
    const auto view = velmora::make_song_view (std::make_shared<const velmora::BeatMap> (map), "", "");
    ASSERT_EQ (view->meterRuns.size(), 2u);
    EXPECT_EQ (view->meterRuns[0].lastBar, 2);
    EXPECT_EQ (view->meterRuns[1].firstBar, 3);
    EXPECT_EQ (view->meterRuns[1].lastBar, 4);
}

TEST (SongViewRows, GoldenRowsOfTheSmallMap)
{
    // The byte E9 followed by a full stop is not valid UTF-8, so the name has to be repaired
    // before it can be shown.
    const auto view = velmora::make_song_view (golden_map(), "Caf\xE9.wav", "Velmora 0.4.0 (build 12)");
    const std::vector<std::string> expected_labels { "Song", "Length", "Beats", "Bars", "Tempo", "Time signatures", "Bars to check",
                                                     "Filled-in beats", "Corrected bars", "Tempo corrected", "Hits", "Vocals",
                                                     "Bar numbers", "Analysed with", "Shown by" };
    EXPECT_EQ (labels_of (*view), expected_labels);
    EXPECT_EQ (row (*view, "Song"), "Caf\xEF\xBF\xBD.wav") << "a Latin-1 file name shows with a replacement character";
    EXPECT_EQ (row (*view, "Length"), "1:00.0  (60.0 s)");
    EXPECT_EQ (row (*view, "Beats"), "71");
    // The pickup is among the 20 bars but not in the breakdown, since 6 + 13 = 19 complete bars.
    EXPECT_EQ (row (*view, "Bars"), "20\n6 of 3 beats, 13 of 4 beats");
    EXPECT_EQ (row (*view, "Tempo"), "120.0 BPM (median)") << "the higher middle of 90, 100, 120, 140";
    EXPECT_EQ (row (*view, "Bars to check"), "1 of 20 (confidence below 63 %)");
    EXPECT_EQ (row (*view, "Filled-in beats"), "1 interpolated, 2 across gaps");
    // This is the forced-remainder bar. The nine regridded ones are reported under their own
    // label.
    EXPECT_EQ (row (*view, "Corrected bars"), "1");
    EXPECT_EQ (row (*view, "Hits"), "kick 3, hi-hat 2\n1 fill") << "the run of a lane the map lacks is left out";
    EXPECT_EQ (row (*view, "Vocals"), "21.7 % of the song sung, in 2 passages\nUncertain: may be an instrument, not a voice (so no Vocals in / out)");
    EXPECT_EQ (row (*view, "Bar numbers"),
               "as REAPER counts them: the lead-in before the first downbeat is bar 1, so the first full bar is bar 2");
    EXPECT_EQ (row (*view, "Analysed with"), "Velmora (three passes)");
    // Fetched by position because row() returns only the value. Index 13 is the fourteenth label
    // in the list above.
    EXPECT_EQ (view->rows[13].detail, "libvelmora 0.4.0\ndecoder full-3v\nfrontend cfe3, features f1\nread by libsndfile 1.2.0 (timing not verified)");
    EXPECT_EQ (row (*view, "Shown by"), "Velmora 0.4.0 (build 12)");
    ASSERT_EQ (view->fills.size(), 1u);
    // Lane 0 is the kick: a fill refers to its lane by index, not by name.
    EXPECT_EQ (view->fills[0].lane, 0);
    EXPECT_EQ (view->lanes[1].title, "Hi-hat");
}

TEST (SongViewRows, NineRegriddedBarsNameEightRangesAndOneMore)
{
    const auto view = velmora::make_song_view (golden_map(), "song.wav", "");
    // Indices 0 to 14 appear as bars 2 to 16. The ninth, index 16, would be bar 18 and is only
    // counted.
    EXPECT_EQ (row (*view, "Tempo corrected"), "bars 2, 4, 6, 8, 10, 12, 14, 16 and 1 more, fitted to the song's tempo");
}

TEST (SongViewRows, RegriddedRangesMergeNeighboursAndJoinTheLastWithAnd)
{
    struct Case { const char* name; std::vector<std::size_t> flagged; const char* expected; };
    // These maps start at 0.0, so index i is bar i + 1. In the second case 4 to 7 merge into 5 to
    // 8, while 11 and 19 stay single and the last is joined by "and".
    const Case cases[] = {
        { "one bar", { 11 }, "bar 12, fitted to the song's tempo" },
        { "a range, a bar and a bar", { 4, 5, 6, 7, 11, 19 }, "bars 5 to 8, 12 and 20, fitted to the song's tempo" },
        { "one range", { 0, 1 }, "bars 1 to 2, fitted to the song's tempo" },
    };
    for (const auto& c : cases)
    {
        auto map = velmora::test::build_map (std::vector<BarSpec> (20), 0.0, 0.5);
        auto bars = *map.bars;
        for (const std::size_t i : c.flagged)
            bars[i].flags.push_back ("regridded");
        map.bars = std::make_shared<const std::vector<velmora::Bar>> (std::move (bars));
        const auto view = velmora::make_song_view (std::make_shared<const velmora::BeatMap> (std::move (map)), "", "");
        EXPECT_EQ (row (*view, "Tempo corrected"), c.expected) << c.name;
    }
}

TEST (SongViewRows, TempoCorrectionsFlagTheirBarsAndAddTheirRowsAfterTheRegriddedOnes)
{
    auto map = velmora::test::build_map (std::vector<BarSpec> (6), 0.0, 0.5);
    auto bars = *map.bars;
    bars[1].flags = { "regridded" };
    bars[3].flags = { "relevelled" };
    map.bars = std::make_shared<const std::vector<velmora::Bar>> (std::move (bars));
    velmora::Constraint user;
    user.kind = "TempoRange";
    user.origin = "user";
    // Bars last 2 s here, so the range from 8 to 9 s lies within bar index 4. Bar index 3 ends
    // exactly at 8 s and must not be counted as touched.
    user.t0 = 8.0;
    user.t1 = 9.0;
    map.constraints = { user };
    const auto view = velmora::make_song_view (std::make_shared<const velmora::BeatMap> (std::move (map)), "", "");
    EXPECT_TRUE (view->bars[3].relevelled);
    // The user's range does not reach this bar, so it is relevelled without being in range.
    EXPECT_FALSE (view->bars[3].relevelledInRange);
    EXPECT_TRUE (view->bars[4].userTempo);
    EXPECT_FALSE (view->bars[3].userTempo);
    // Rows without content are left out: the map starts at 0.0, so there is no note on bar
    // numbers, and the empty last argument leaves out "Shown by".
    const std::vector<std::string> expected_labels { "Song", "Length", "Beats", "Bars", "Tempo", "Time signatures", "Tempo corrected",
                                                     "Half/double tempo corrected", "Tempo set by you", "Analysed with" };
    EXPECT_EQ (labels_of (*view), expected_labels);
    EXPECT_EQ (row (*view, "Half/double tempo corrected"), "bar 4");
    EXPECT_EQ (row (*view, "Tempo set by you"), "bar 5");
}

// With no bars, beats or tempo, the rows that remain fall back to zero or "unknown". An engine
// name the view does not know is shown as it is.
TEST (SongViewRows, AnEmptyMapHasTheBareRows)
{
    velmora::BeatMap map;
    velmora::Engine engine;
    engine.name = "other";
    engine.modelId = "bt-small";
    map.engine = std::make_shared<const velmora::Engine> (std::move (engine));
    map.source.timingVerified = true;
    const auto view = velmora::make_song_view (std::make_shared<const velmora::BeatMap> (std::move (map)), "x.wav", "");
    const std::vector<std::string> expected_labels { "Song", "Length", "Beats", "Bars", "Tempo", "Analysed with" };
    EXPECT_EQ (labels_of (*view), expected_labels);
    EXPECT_EQ (row (*view, "Bars"), "0");
    EXPECT_EQ (row (*view, "Tempo"), "unknown");
    EXPECT_EQ (row (*view, "Analysed with"), "other");
    // Empty fields keep their separators, hence the odd spaces and commas. With no source decoder
    // there is no "read by" line.
    EXPECT_EQ (view->rows.back().detail, "other \ndecoder , model bt-small\nfrontend , features ");
}

TEST (SongViewRows, BarsThatAreAllPartialHaveNoCompleteBarAndOneBeatBarsAreCounted)
{
    // A pickup of one beat in 4/4 is not a complete bar, so there is nothing to break down. The
    // 1/4 bars below are complete with their single beat, which also tests the singular.
    const auto partial = velmora::test::build_map ({ { 1, 4, 4, "pickup" } }, 1.0, 0.5);
    EXPECT_EQ (row (*velmora::make_song_view (std::make_shared<const velmora::BeatMap> (partial), "", ""), "Bars"), "1\nno complete bar");
    const auto single = velmora::test::build_map ({ { 1, 1, 4 }, { 1, 1, 4 } }, 0.0, 0.5);
    EXPECT_EQ (row (*velmora::make_song_view (std::make_shared<const velmora::BeatMap> (single), "", ""), "Bars"), "2\n2 of 1 beat");
}

TEST (SongViewRows, VocalsAtFourTenthsSureAndAZeroDurationShowNoDoubt)
{
    velmora::BeatMap map;
    velmora::Vocals vocals;
    vocals.version = 1;
    // Exactly on the limit, which counts as sure enough; 0.39 in the shared map does not.
    vocals.sure = 0.4;
    vocals.passages = { { 1.0, 2.0, {} } };
    map.vocals = std::make_shared<const velmora::Vocals> (std::move (vocals));
    const auto view = velmora::make_song_view (std::make_shared<const velmora::BeatMap> (std::move (map)), "", "");
    // The map has no duration to divide by, so the share must come out as 0.0 % instead of
    // infinity or NaN.
    EXPECT_EQ (row (*view, "Vocals"), "0.0 % of the song sung, in 1 passage");
}

TEST (SongViewFailures, BarsThatDoNotFitTheBeatsPassTheGridErrorOn)
{
    auto map = velmora::test::build_map ({ {} }, 0.0, 0.5);
    auto bars = *map.bars;
    // The map has a single bar of four beats, so no beat can answer to this id. The error has to
    // reach the caller instead of yielding a view with a misplaced bar.
    bars[0].startBeatId = 99;
    map.bars = std::make_shared<const std::vector<velmora::Bar>> (std::move (bars));
    EXPECT_THROW ((void) velmora::make_song_view (std::make_shared<const velmora::BeatMap> (std::move (map)), "", ""),
                  std::invalid_argument);
}

} // namespace
