// The report after a tempo command, on hand-made maps before and after it: the command adds a
// user TempoRange with the id the map before would give next (10 in these maps).

#include "core/editing/tempo_report.h"

#include "tempo_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace velmora;
using namespace velmora::testing;

namespace
{

// Builds the constraint a tempo command would leave behind. Its id 10 equals the next free id of
// the maps from even_map, which is how the report finds it. p_max is the longest beat allowed, in
// seconds; passing nullopt leaves both limits unset.
Constraint added_range (double t0, double t1, std::optional<double> p_max = 0.5)
{
    Constraint range = constraint (10, "TempoRange", "user", t0, t1);
    // The shortest beat follows from the longest: 0.5 s gives about 0.4545 s. A p_max of 0 or
    // below yields a limit that is no better, which the test of unusable limits makes use of.
    range.pMin = p_max.has_value() ? std::optional<double> (*p_max / 1.1) : std::nullopt;
    range.pMax = p_max;
    return range;
}

// Only the constraints, the next id and the tempo segments change; beats, bars and markers stay
// those of the map before unless a test edits them afterwards.
BeatMap after_adding (const BeatMap& before, const Constraint& range)
{
    BeatMap after = before;
    after.constraints.push_back (range);
    after.nextIds.constraints = range.id + 1;
    // The middle segment is 240 BPM whatever the command was, so the halving cases expect 240 BPM
    // too: the report reads the tempo from the map after and doesn't work it out from the kind of
    // command.
    set_tempo_segments (after, { { 0.0, 12.0, 120.0 }, { 12.0, 16.0, 240.0 }, { 16.0, 21.0, 120.0 } });
    return after;
}

Cue marker (std::int64_t id, const std::string& name, std::optional<std::pair<std::int64_t, std::int64_t>> place)
{
    Cue cue;
    cue.id = id;
    cue.name = name;
    cue.kind = "marker";
    // Without a place the cue keeps its position unset, which stands for a marker that lies on no
    // bar or beat.
    if (place.has_value())
        cue.pos = GridPosition { place->first, place->second, 0.0, {} };
    return cue;
}

} // namespace

TEST (TempoReport, TitleSpanAndTempo)
{
    const BeatMap before = even_map (40, 0.0, 0.5); // bar n holds 2(n - 1) .. 2(n - 1) + 1.5 s
    // Bar 7 starts at 2 * 6 = 12.0 s and its last beat is at 13.5 s, so an end at 15.5 reaches bar
    // 8. The range from 30 to 31 s lies behind all beats and segments, and the report then drops
    // both the bars and the tempo. With a longest beat of 0.25 s, the 1.5 s from 12.0 to 13.5 ask
    // for 5 beats or more, but the map holds 4; at the default 0.5 s those 4 are enough.
    struct Case
    {
        const char* name;
        int kind;
        Constraint range;
        const char* text;
    } const cases[] = {
        { "inside one bar", 0, added_range (12.0, 13.5), "Tempo doubled from bar 7: 240 BPM. Ctrl+Z takes it back." },
        { "over two bars", 0, added_range (12.0, 15.5),
          "Tempo doubled from bar 7 to bar 8: 240 BPM. Ctrl+Z takes it back." },
        { "halved", 1, added_range (12.0, 13.5), "Tempo halved from bar 7: 240 BPM. Ctrl+Z takes it back." },
        { "shifted", 2, added_range (12.0, 13.5),
          "Tempo halved, shifted one beat, from bar 7: 240 BPM. Ctrl+Z takes it back." },
        { "no bar and no tempo there", 0, added_range (30.0, 31.0), "Tempo doubled. Ctrl+Z takes it back." },
        { "too few beats at that tempo", 0, added_range (12.0, 13.5, 0.25),
          "Tempo doubled from bar 7: 240 BPM. Not all of the time selection could be counted at that tempo: the song "
          "gives too few beats there (4 where 5 or more were expected), so check it by ear. Ctrl+Z takes it back." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tempo_change_report (before, after_adding (before, c.range), c.kind), c.text) << c.name;
}

TEST (TempoReport, NoReportWithoutTheAddedRange)
{
    const BeatMap before = even_map (40, 0.0, 0.5);
    // Each of the three ranges differs from a reportable one in a single point: the id, the origin
    // or the kind. The report has to check all of them, and gives an empty text when no constraint
    // fits.
    Constraint other_id = added_range (12.0, 13.5);
    other_id.id = 9;
    Constraint engine = added_range (12.0, 13.5);
    engine.origin = "engine";
    Constraint pin = added_range (12.0, 13.5);
    pin.kind = "PinBeat";
    for (const auto& range : { other_id, engine, pin })
        EXPECT_EQ (tempo_change_report (before, after_adding (before, range), 0), "");
}

TEST (TempoReport, ARangeWithoutAPositiveLongestBeatReportsWithoutFailing)
{
    const BeatMap before = even_map (40, 0.0, 0.5);
    // The number of expected beats comes from the length of the range and its longest beat, so a
    // missing, zero or negative limit gives nothing to count by. The report must then leave out
    // the remark about too few beats and still name the bars and the tempo.
    for (const std::optional<double> p_max : { std::optional<double>(), std::optional<double> (0.0),
                                               std::optional<double> (-0.5) })
    {
        // Declared outside the macro because the assignment happens inside its statement, while
        // the comparison needs the text afterwards.
        std::string text;
        EXPECT_NO_THROW (text = tempo_change_report (before, after_adding (before, added_range (12.0, 13.5, p_max)), 1));
        EXPECT_EQ (text, "Tempo halved from bar 7: 240 BPM. Ctrl+Z takes it back.") << "no beats are expected";
    }
}

TEST (TempoReport, AQuietPassageFollowsTheTempo)
{
    // The map after lost the beats at 13.0 and 13.5 s, which the map before bridged across a
    // quiet passage; the count starts again at 14.0 s.
    BeatMap before = even_map (40, 0.0, 0.5);
    // Beats lie 0.5 s apart from 0, so index 26 is the beat at 13.0 s and index 27 the one at 13.5
    // s.
    flag_beat (before, 26, "bridged");
    flag_beat (before, 27, "bridged");
    BeatMap after = after_adding (before, added_range (12.0, 15.5));
    // The beats are shared and const, and the map after still points to the same list as the map
    // before. Working on a copy keeps the two bridged beats in the map before, which the report
    // needs for its comparison.
    auto beats = *after.beats;
    beats.erase (beats.begin() + 26, beats.begin() + 28);
    // After the erase, index 26 is the beat that was at index 28, at 14.0 s. The flag marks it as
    // the place where counting starts again.
    beats[26].flags = { "segment-start" };
    after.beats = std::make_shared<const std::vector<Beat>> (std::move (beats));

    // The passage is named by the beats on either side of the gap, 12.5 and 14.0 s, not by the
    // times of the lost beats.
    EXPECT_EQ (tempo_change_report (before, after, 0), "Tempo doubled from bar 7 to bar 8: 240 BPM. No beats from 0:12.5 "
                                                      "to 0:14.0 (a quiet passage). Ctrl+Z takes it back.");
}

TEST (TempoReport, OnlyHalvingReportsBarsOfHalfTheUsualLength)
{
    // Bars of 2 beats last 1 s, so 12.0 s opens bar 13 and 13.5 s lies in bar 14. The usual length
    // of 4 comes from the map's evidence, not from its bars, which is why every bar here can be
    // short.
    const BeatMap twos = even_map (40, 0.0, 0.5, 2); // bar n holds n - 1 and n - 0.5 s; usually 4 beats
    const BeatMap threes = even_map (40, 0.0, 0.5, 3);
    const auto range = added_range (12.0, 13.5);
    EXPECT_EQ (tempo_change_report (twos, after_adding (twos, range), 1),
               "Tempo halved from bar 13 to bar 14: 240 BPM. The bars there came out 2 beats long, half the song's usual "
               "4: check them by ear. Ctrl+Z takes it back.");
    // The same maps as in the halving case above, so only the kind of command can remove the
    // remark about short bars.
    EXPECT_EQ (tempo_change_report (twos, after_adding (twos, range), 0),
               "Tempo doubled from bar 13 to bar 14: 240 BPM. Ctrl+Z takes it back.");
    // Kind 2 is a halving as well, so here the length of the bars spares them: 3 beats are more
    // than half of 4. Bars last 1.5 s, which puts 12.0 s at the start of bar 9 and 13.5 s at the
    // start of bar 10.
    EXPECT_EQ (tempo_change_report (threes, after_adding (threes, range), 2),
               "Tempo halved, shifted one beat, from bar 9 to bar 10: 240 BPM. Ctrl+Z takes it back.");
}

TEST (TempoReport, MarkersThatNowLieOnAnotherBarOrBeat)
{
    const BeatMap grid = even_map (40, 0.0, 0.5); // bar ids equal the displayed numbers
    using Place = std::optional<std::pair<std::int64_t, std::int64_t>>;
    // Markers are matched by id, not by their order: the third case lists marker 2 ahead of marker
    // 1 afterwards. It counts three as moved: 2 changes its beat, 3 loses its place and 4 changes
    // its bar. The first one named follows the order of the map before. A marker without a place
    // on both sides has not moved, and one found only afterwards is left out.
    struct Case
    {
        const char* name;
        std::vector<Cue> before;
        std::vector<Cue> after;
        // The sentences end in a space so that the full report can put its closing sentence
        // straight behind them; without markers the text is wholly empty.
        const char* text;
    } const cases[] = {
        { "no markers", {}, {}, "" },
        { "none moved", { marker (1, "Intro", Place ({ 1, 1 })), marker (2, "", Place()) },
          { marker (1, "Intro", Place ({ 1, 1 })), marker (2, "", Place()) },
          "Your markers stay at their times, on the same bars and beats. " },
        { "one moved", { marker (1, "Verse", Place ({ 5, 1 })) }, { marker (1, "Verse", Place ({ 9, 1 })) },
          "Your markers stay at their times; 1 now lies on another bar or beat ('Verse' was at bar 5 beat 1, now bar 9 "
          "beat 1). " },
        { "three moved, the first unnamed",
          { marker (1, "A", Place ({ 1, 1 })), marker (2, "", Place ({ 2, 3 })), marker (3, "C", Place ({ 3, 1 })),
            marker (4, "D", Place ({ 4, 1 })) },
          { marker (2, "", Place ({ 2, 4 })), marker (1, "A", Place ({ 1, 1 })), marker (3, "C", Place()),
            marker (4, "D", Place ({ 40, 1 })) },
          "Your markers stay at their times; 3 now lie on another bar or beat (the first: a marker without a name was at "
          "bar 2 beat 3, now bar 2 beat 4). " },
        { "a new marker is not a moved one", { marker (1, "A", Place ({ 1, 1 })) },
          { marker (1, "A", Place ({ 1, 1 })), marker (5, "New", Place ({ 3, 2 })) },
          "Your markers stay at their times, on the same bars and beats. " },
    };
    for (const auto& c : cases)
    {
        BeatMap before = grid;
        before.cues = c.before;
        BeatMap after = grid;
        after.cues = c.after;
        EXPECT_EQ (marker_place_report (before, after), c.text) << c.name;
    }

    BeatMap before = grid;
    before.cues = { marker (1, "Verse", Place ({ 7, 1 })) };
    // The copy brings the markers of the map before along, so they have to be replaced after this
    // call to show a move.
    BeatMap after = after_adding (before, added_range (12.0, 13.5));
    after.cues = { marker (1, "Verse", Place ({ 7, 3 })) };
    EXPECT_EQ (tempo_change_report (before, after, 0),
               "Tempo doubled from bar 7: 240 BPM. Your markers stay at their times; 1 now lies on another bar or beat "
               "('Verse' was at bar 7 beat 1, now bar 7 beat 3). Ctrl+Z takes it back.");
}
