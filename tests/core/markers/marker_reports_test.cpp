/*
 * Compares the sentences shown to the user, word for word, with the counts and flags of a marker
 * result. No generator runs here: two helpers build results by hand, and the text functions get
 * them together with the command they are for. The command matters because it supplies the near
 * distance, the lanes and the sensitivity named in the text. Singular and plural forms, and which
 * note wins when several apply, are part of what is checked.
 */
#include "core/markers/marker_reports.h"

#include <gtest/gtest.h>

namespace
{

// Leaves out time and name, since the texts checked here rest on the near flag and the kind of
// suggestion.
velmora::ProposedMarker proposed (bool near, std::optional<std::string> suggestion = std::nullopt)
{
    velmora::ProposedMarker m;
    m.near = near;
    m.suggestion = std::move (suggestion);
    return m;
}

// Keeps the counts in step with the list: a near marker raises nearby, any other raises added.
// Counting has to come before the move, which hands the list over to the result.
velmora::AutoMarkerResult result_of (std::vector<velmora::ProposedMarker> markers)
{
    velmora::AutoMarkerResult r;
    for (const auto& m : markers)
        ++(m.near ? r.nearby : r.added);
    r.markers = std::move (markers);
    return r;
}

TEST (MarkerReports, TheExampleTextsReadExactly)
{
    velmora::AddMarkersFromHits hits;
    hits.lanes = { "kick", "snare" };
    EXPECT_EQ (velmora::preview_summary_text (result_of ({ proposed (false), proposed (false), proposed (false), proposed (true) }), hits, 0),
               "3 markers would be added. 1 place has a marker within 50 ms already and is left alone. From the lanes Kick and Snare.");

    EXPECT_EQ (velmora::preview_summary_text (result_of ({ proposed (true), proposed (true), proposed (true), proposed (true) }),
                                              velmora::AddMarkersFromBars {}, 0),
               "Nothing more to add: all 4 places already have a marker within 50 ms.");

    // The breakdown covers only what would be added: two sections, one fill and one hit make 4.
    // The near fill and the near hit appear solely in the 2 places left alone.
    auto suggestions = result_of ({ proposed (false, "section"), proposed (false, "fill"), proposed (true, "fill"), proposed (false, "section"),
                                    proposed (false, "hit"), proposed (true, "hit") });
    // Only the size matters to the text, so two default entries stand for the 2 suggestions
    // replaced.
    suggestions.taken_away.resize (2);
    suggestions.detected_sections = true;
    EXPECT_EQ (velmora::preview_summary_text (suggestions, velmora::SuggestCues {}, 0),
               "4 markers would be added (2 section starts, 1 fill, 1 hit), 2 earlier suggestions replaced. 2 places have a marker within "
               "50 ms already and are left alone. Section starts: the sections Velmora detected.");

    // The three numbers are the markers added, the places that had one already, and the
    // suggestions taken away, in that order.
    EXPECT_EQ (velmora::added_markers_text (velmora::SuggestCues {}, 4, 2, 2),
               "Added 4 markers, replacing 2 earlier suggestions; 2 places had a marker already. Ctrl+Z takes them all back.");
    EXPECT_EQ (velmora::added_markers_text (velmora::AddMarkersFromHits {}, 1, 0, 0), "Added 1 marker from hits. Ctrl+Z takes them all back.");
    EXPECT_EQ (velmora::added_markers_text (velmora::SuggestCues {}, 0, 0, 3),
               "Took away 3 earlier suggestions; no marker was added. Ctrl+Z brings them back.");
}

TEST (MarkerReports, TheNearDistanceIsWholeMillisecondsRoundedHalfToEven)
{
    struct Case { double seconds; const char* text; };
    // 0.0125 s is 12.5 ms, halfway between two whole numbers. Rounding to even gives 12, where
    // rounding half up would give 13.
    for (const Case c : { Case { 0.0125, "12 ms" }, Case { 0.0, "0 ms" }, Case { 0.05, "50 ms" } })
    {
        velmora::AddMarkersFromBars bars;
        bars.form.nearSeconds = c.seconds;
        const velmora::Command command = bars;
        EXPECT_EQ (velmora::nothing_added_text (result_of ({ proposed (true) }), &command),
                   "The one place has a marker within " + std::string (c.text) + " already, so no marker was added.")
            << c.seconds;
    }
    // Without a command there is no distance to quote, so the text says "a short time" instead.
    EXPECT_EQ (velmora::nothing_added_text (result_of ({ proposed (true), proposed (true) }), nullptr),
               "All 2 places have a marker within a short time already, so no marker was added.");
}

TEST (MarkerReports, NotesAndReasonsTakePrecedenceInTheirOrder)
{
    auto refused = result_of ({ proposed (false) });
    // The result also holds a marker and a flag with a note of its own, yet the refusal must be
    // the entire text.
    refused.message = "The range needs times, and what it was given is not a number.";
    refused.no_sections = true;
    EXPECT_EQ (velmora::preview_summary_text (refused, velmora::SuggestCues {}, 0), refused.message);
    const velmora::Command suggest = velmora::SuggestCues {};
    EXPECT_EQ (velmora::nothing_added_text (refused, &suggest), refused.message);

    auto flags = result_of ({});
    // All four flags are set, but two notes appear: the missing vocals hide the uncertain ones,
    // and the missing sections hide the note that sections were detected.
    flags.no_vocals = flags.vocals_uncertain = flags.no_sections = flags.detected_sections = true;
    EXPECT_EQ (velmora::suggestion_summary_text (flags, "50 ms", 1),
               "Nothing to suggest in the range chosen: no section starts there, and no fill or hit stands out. No vocals in this map (finding "
               "them is off in Settings). No sections yet: Detect sections finds them.");

    auto up_to_date = result_of ({ proposed (true) });
    // Unchanged suggestions take precedence over the near count. With unchanged at 0, the one near
    // marker would lead to the sentence about places that have a marker already.
    up_to_date.unchanged = 2;
    EXPECT_EQ (velmora::suggestion_summary_text (up_to_date, "50 ms", 0), "Nothing more to add: the suggestions are up to date.");
    EXPECT_EQ (velmora::nothing_added_text (up_to_date, &suggest),
               "The suggestions in the range chosen are up to date (they are the markers it would suggest again), so no marker was added.");
}

TEST (MarkerReports, NothingFoundIsExplainedByTheCommandsKind)
{
    velmora::AddMarkersFromHits hits;
    // Sensitivity runs against the level: 100 x (1 - 0.25) = 75. That is why the advice is to
    // raise it for more hits.
    hits.level = 0.25;
    hits.lanes = { "kick" };
    EXPECT_EQ (velmora::preview_summary_text (result_of ({}), hits, 0),
               "No hit stands out at sensitivity 75 in the lanes and the range chosen. Raise Sensitivity for more hits. From the lane Kick.");
    const velmora::Command command = hits;
    EXPECT_EQ (velmora::nothing_added_text (result_of ({}), &command),
               "No hit stands out at sensitivity 75 in the lanes and the range chosen, so no marker was added. Raise Sensitivity for more hits.");
    velmora::AddMarkersFromMatches matches;
    auto outside = result_of ({});
    // The list is empty in this case too, but the outside count gives a better reason than finding
    // nothing.
    outside.outside = 2;
    const velmora::Command match_command = matches;
    EXPECT_EQ (velmora::nothing_added_text (outside, &match_command), "Every marker would fall outside the song, so no marker was added.");
    velmora::AddMarkersFromHits every_lane;
    // The lane "all" is shown as Full mix. An empty list, tested below, means every lane and gets
    // its own wording.
    every_lane.lanes = { "kick", "snare", "all" };
    EXPECT_EQ (velmora::hit_lanes_text (every_lane), "From the lanes Kick, Snare and Full mix.");
    every_lane.lanes.clear();
    EXPECT_EQ (velmora::hit_lanes_text (every_lane), "From every lane, the full mix too.");
}

} // namespace
