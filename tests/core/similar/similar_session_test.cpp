/*
 * Drives SimilarSession with hand-made results, so no search runs. A result enters through
 * set_result, sensitivity decides which of its matches are shown, and the status, spans, list
 * rows, play ranges and marker form are read from that. Ticks and the current match are remembered
 * by start time, while tick, toggle_tick and select take an index into the shown matches in order
 * of start. An index therefore means something only until the sensitivity or the result changes.
 */
#include "core/similar/similar_session.h"

#include "core/editor/editor_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using velmora::SimilarMatch;
using velmora::SimilarResult;
using velmora::SimilarSession;

SimilarMatch match (double start, double score, double length = 2.0)
{
    return { start, length, score, false, 0 };
}

/** A usable rhythm result of the selection 12 to 14 s, its matches best first. */
SimilarResult result_of (std::vector<SimilarMatch> matches)
{
    // The mode keeps its default, which gives the rhythm thresholds: 0.70 at the session's
    // starting sensitivity.
    SimilarResult result;
    result.t0 = 12.0;
    result.t1 = 14.0;
    result.matches = std::move (matches);
    return result;
}

// Keeps the order of the matches, so comparing starts checks sorting as well as content.
std::vector<double> starts (const std::vector<SimilarMatch>& matches)
{
    std::vector<double> out;
    for (const auto& m : matches)
        out.push_back (m.start);
    return out;
}

TEST (SimilarSession, StatusTellsWhatTheSearchGave)
{
    SimilarResult refused;
    refused.message = "The time selection is too short to compare.";
    SimilarResult stopped;
    stopped.stopped = true;
    struct Case
    {
        const char* name;
        // Empty means that set_result is never called, which is not the same as a result without
        // matches.
        std::optional<SimilarResult> result;
        std::string status;
        std::size_t shown;
    };
    // A score of exactly 0.70 counts as shown, as the third match of the last case does. One match
    // takes the singular wording.
    const Case cases[] = {
        { "no search", std::nullopt, "", 0 },
        { "refused", refused, "The time selection is too short to compare.", 0 },
        { "stopped", stopped, "The search was stopped.", 0 },
        { "none above 0.70", result_of ({ match (30.0, 0.69) }),
          "No other place is this alike (a score of 0.70 or more). Move Sensitivity to the right for places that are less alike.",
          0 },
        { "one", result_of ({ match (30.0, 0.9), match (40.0, 0.5) }), "1 place is like it (a score of 0.70 or more).", 1 },
        { "three", result_of ({ match (30.0, 0.9), match (40.0, 0.8), match (50.0, 0.7) }),
          "3 places are like it (a score of 0.70 or more).", 3 },
    };
    for (const auto& c : cases)
    {
        SimilarSession session;
        if (c.result)
            session.set_result (*c.result);
        EXPECT_EQ (session.status_text(), c.status) << c.name;
        EXPECT_EQ (session.shown_matches().size(), c.shown) << c.name;
        EXPECT_EQ (session.match_spans().size(), c.shown) << c.name;
    }

    SimilarSession sound;
    auto result = result_of ({});
    result.mode = velmora::SimilarMode::sound;
    sound.set_result (result);
    // The text quotes the threshold of the result's own mode: 0.59 for sound at full sensitivity,
    // where rhythm would say 0.45.
    sound.sensitivity = 1.0;
    EXPECT_EQ (sound.status_text(),
               "No other place is this alike (a score of 0.59 or more). Move Sensitivity to the right for places that are less alike.");
}

// The match at 20 s scores 0.6, so it is hidden at sensitivity 0.5 and shown at 1.0, where the
// threshold is 0.45.
TEST (SimilarSession, TicksOutliveASensitivityChange)
{
    SimilarSession session;
    session.set_result (result_of ({ match (10.0, 0.9), match (20.0, 0.6) }));
    EXPECT_EQ (starts (session.shown_matches()), (std::vector<double> { 10.0 }));
    session.tick (0, true);
    EXPECT_EQ (session.ticked_count(), 1u);

    session.sensitivity = 1.0;
    EXPECT_EQ (starts (session.shown_matches()), (std::vector<double> { 10.0, 20.0 }));
    EXPECT_EQ (session.ticked_count(), 1u);
    const auto marks = session.match_spans();
    ASSERT_EQ (marks.size(), 2u);
    EXPECT_TRUE (marks[0].ticked);
    EXPECT_FALSE (marks[1].ticked);

    session.tick_all (true);
    EXPECT_EQ (session.ticked_count(), 2u);
    session.sensitivity = 0.5;
    EXPECT_EQ (session.ticked_count(), 1u) << "a hidden tick is not counted";
    session.tick_all (false);
    EXPECT_EQ (session.ticked_count(), 0u);
    // Clearing all ticks reaches only the shown matches, just as setting them does.
    EXPECT_EQ (session.ticked, (std::set<double> { 20.0 })) << "the hidden match keeps its tick";

    session.toggle_tick (0);
    // The score of 0.0 differs from the stored 0.9 on purpose: a tick is looked up by start alone.
    EXPECT_TRUE (session.is_ticked (match (10.0, 0.0)));
    session.toggle_tick (0);
    EXPECT_FALSE (session.is_ticked (match (10.0, 0.0)));

    const auto ticks = session.ticked;
    // An index past the shown matches is ignored, even though index 1 exists in the full result.
    session.tick (1, true); // one past the shown matches
    session.toggle_tick (5);
    EXPECT_EQ (session.ticked, ticks);

    session.select (0);
    session.set_result (result_of ({ match (10.0, 0.9), match (20.0, 0.6) }));
    EXPECT_TRUE (session.ticked.empty()) << "a new result starts without ticks";
    EXPECT_FALSE (session.current.has_value()) << "and without a current match";
}

// The shown matches in order are 10, 20 and 30 s; the one at 40 s scores 0.6 and is hidden.
TEST (SimilarSession, StepStopsAtTheEnds)
{
    SimilarSession session;
    EXPECT_EQ (session.step (1), std::nullopt) << "no result";
    session.set_result (result_of ({ match (30.0, 0.9), match (10.0, 0.8), match (20.0, 0.75), match (40.0, 0.6) }));

    struct Case
    {
        const char* name;
        std::optional<double> current;
        int direction;
        double expected;
    };
    // Only the sign of the direction counts, and a step moves by one match at most: 5 from the
    // last stays there. Without a current match, forward gives the first and back the last. A
    // hidden current match is treated like none, so forward from 40 s gives 10 s and not a
    // neighbour in time.
    const Case cases[] = {
        { "forward from none", std::nullopt, 1, 10.0 },   { "back from none", std::nullopt, -1, 30.0 },
        { "back counts 0 as back", std::nullopt, 0, 30.0 }, { "forward", 10.0, 1, 20.0 },
        { "forward on the last", 30.0, 5, 30.0 },         { "back", 30.0, -1, 20.0 },
        { "back on the first", 10.0, -1, 10.0 },          { "forward from a hidden one", 40.0, 1, 10.0 },
    };
    for (const auto& c : cases)
    {
        session.current = c.current;
        const auto stepped = session.step (c.direction);
        ASSERT_TRUE (stepped.has_value()) << c.name;
        EXPECT_EQ (stepped->start, c.expected) << c.name;
        EXPECT_EQ (session.current, c.expected) << c.name;
    }

    // A current match hidden by a higher threshold is no current match.
    session.select (1);
    EXPECT_EQ (session.current_index(), 1u);
    EXPECT_EQ (session.current_match()->start, 20.0);
    session.sensitivity = 0.3; // threshold 0.80: 20.0 (0.75) is hidden
    EXPECT_EQ (session.current_index(), std::nullopt);
    EXPECT_EQ (session.current_match(), std::nullopt);
    EXPECT_TRUE (session.ranges_to_show().empty());
    EXPECT_EQ (session.step (1)->start, 10.0) << "starts again at the earliest shown";
    // The threshold rises to 0.95, above the best score of 0.9.
    session.sensitivity = 0.0;
    EXPECT_EQ (session.step (1), std::nullopt) << "nothing shown";
    EXPECT_EQ (session.current, 10.0) << "and nothing changed";
}

// A range runs from a match's start to its start plus length, here 30 to 32 s. The selection's own
// 12 to 14 s come before it only when alternate is set, and without a current match there is
// nothing to play at all.
TEST (SimilarSession, RangesPlayTheSelectionFirstWhenAlternating)
{
    SimilarSession session;
    session.set_result (result_of ({ match (30.0, 0.9) }));
    EXPECT_TRUE (session.ranges_to_show().empty());
    session.select (0);
    using Ranges = std::vector<std::pair<double, double>>;
    EXPECT_EQ (session.ranges_to_show(), (Ranges { { 30.0, 32.0 } }));
    session.alternate = true;
    EXPECT_EQ (session.ranges_to_show(), (Ranges { { 12.0, 14.0 }, { 30.0, 32.0 } }));
    EXPECT_TRUE (session.match_spans()[0].current);
    session.clear();
    EXPECT_TRUE (session.ranges_to_show().empty());
    EXPECT_EQ (session.status_text(), "");
}

TEST (SimilarSession, MarkersFormListsTheChosenMatchesByStart)
{
    SimilarSession session;
    EXPECT_EQ (session.markers_form (true), std::nullopt) << "no result";
    session.set_result (result_of ({ match (30.0, 0.9), match (10.0, 0.8), match (20.0, 0.4) }));
    EXPECT_EQ (session.markers_form (false), std::nullopt) << "nothing ticked";

    // Index 1 is the match at 30 s, since the shown order is 10 and 30; in the result that match
    // comes first.
    session.tick (1, true);
    const auto ticked = session.markers_form (false);
    ASSERT_TRUE (ticked.has_value());
    // The argument false takes only the ticked matches, true takes all the shown ones.
    EXPECT_EQ (ticked->matches, (std::vector<velmora::MatchPoint> { { 30.0, 0.9 } }));
    EXPECT_EQ (ticked->queryT0, 12.0);
    EXPECT_EQ (ticked->queryT1, 14.0);
    EXPECT_TRUE (ticked->copyQueryMarkers);
    EXPECT_EQ (ticked->form, velmora::MarkerForm {});

    session.copy_markers = false;
    const auto all = session.markers_form (true);
    ASSERT_TRUE (all.has_value());
    EXPECT_EQ (all->matches, (std::vector<velmora::MatchPoint> { { 10.0, 0.8 }, { 30.0, 0.9 } })) << "shown ones only, by start";
    EXPECT_FALSE (all->copyQueryMarkers);

    // Its match is filled in on purpose: a stopped result must give no form even when it holds
    // matches.
    SimilarResult stopped = result_of ({ match (30.0, 0.9) });
    stopped.stopped = true;
    session.set_result (stopped);
    EXPECT_EQ (session.markers_form (true), std::nullopt) << "a stopped search";
}

/** A song view made by hand, which is all the bar texts read: beats 2 s apart from 4 s and
    bars of four of them numbered from -1, as after a count-in, up to 84 s. */
velmora::EditorModel counted_in_model()
{
    auto view = std::make_shared<velmora::SongView>();
    view->durationSec = 90.0;
    // Forty beats run from 4 to 82 s, and i % 4 makes each fourth one the start of a bar.
    for (int i = 0; i < 40; ++i)
        view->beats.push_back ({ 4.0 + 2.0 * i, i % 4 == 0, static_cast<std::uint32_t> (i % 4 + 1), velmora::BeatKind::Plain });
    for (int k = 0; k < 10; ++k)
    {
        velmora::ViewBar bar;
        bar.start = 4.0 + 8.0 * k;
        bar.end = bar.start + 8.0;
        bar.number = k - 1;
        bar.label = "4/4";
        bar.beatCount = 4;
        // An index into the beats above: bar k starts at beat 4 * k, whose time 4 + 8 * k equals
        // the bar's start.
        bar.firstBeat = static_cast<std::uint64_t> (4 * k);
        view->bars.push_back (bar);
    }
    velmora::EditorModel model;
    model.set_song (std::move (view));
    return model;
}

// The matches go in out of order, and rows must come out by start: 1.0, 5.5, 20.0 and 75.25 s.
TEST (SimilarSession, RowsTellTimeBarAndScoreByStart)
{
    SimilarSession session;
    session.set_result (result_of ({ match (1.0, 0.95), match (20.0, 0.9), match (5.5, 0.876), match (40.0, 0.5),
                                     match (75.25, 0.705) }));
    session.tick (1, true); // 5.5 s
    session.ticked.insert (40.0); // hidden at this sensitivity: no row
    session.select (3);           // 75.25 s

    struct Row
    {
        double start;
        const char* time;
        const char* bar;
        const char* score;
        bool ticked, current;
    };
    // Bars are 8 s long from 4 s on. 5.5 s lies in the first, numbered -1; 20.0 s is both the end
    // of the second and the start of the third, and belongs to the third, number 1; 75.25 s lies
    // in the ninth, from 68 to 76 s, number 7.
    const Row expected[] = {
        { 1.0, "0:01.00", "", "0.95", false, false }, // before the first bar
        { 5.5, "0:05.50", "Bar -1", "0.88", true, false },
        { 20.0, "0:20.00", "Bar 1", "0.90", false, false }, // on the bar's first beat
        { 75.25, "1:15.25", "Bar 7", "0.70", false, true }, // 0.705 is a little below a half
    };
    const auto rows = session.list_rows (counted_in_model());
    // Asserted before the loop, which indexes the expected rows by the count of actual ones.
    ASSERT_EQ (rows.size(), std::size (expected));
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const auto& e = expected[i];
        EXPECT_EQ (rows[i].match.start, e.start) << i;
        EXPECT_EQ (rows[i].time_text, e.time) << i;
        EXPECT_EQ (rows[i].bar_text, e.bar) << i;
        EXPECT_EQ (rows[i].score_text, e.score) << i;
        EXPECT_EQ (rows[i].ticked, e.ticked) << i;
        EXPECT_EQ (rows[i].current, e.current) << i;
    }
    EXPECT_EQ (rows[2].match.length, 2.0) << "the row carries the whole match";

    // A model without a song still gives the rows their times and scores; only the bar text
    // depends on the view.
    const velmora::EditorModel no_song;
    const auto plain = session.list_rows (no_song);
    ASSERT_EQ (plain.size(), 4u);
    EXPECT_EQ (plain[3].time_text, "1:15.25");
    EXPECT_EQ (plain[3].bar_text, "") << "no song view, no bar";

    SimilarResult stopped = result_of ({ match (30.0, 0.9) });
    stopped.stopped = true;
    session.set_result (stopped);
    EXPECT_TRUE (session.list_rows (counted_in_model()).empty()) << "a stopped search has no rows";
}

} // namespace
