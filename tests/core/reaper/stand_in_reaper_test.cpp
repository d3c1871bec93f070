// The stand-in REAPER answers as the bridge's tests and the apply's tests rely on: measure starts
// worked out from its own tempo markers, undo taking a block back, extended state answered in
// either of the ways REAPER may answer it, and refusals on demand.

#include "tests/support/stand_in_reaper.h"
#include "tests/support/stand_in_reaper_functions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace velmora::test
{
namespace
{

TEST (StandInReaper, MeasureStartsFollowItsTempoMarkers)
{
    StandInReaper reaper;
    auto& project = reaper.project();
    // 4/4 at 120 from 0; 6/8 at 90 (quarter notes) from measure 2; 7/8 at 60 from measure 4.
    ASSERT_TRUE (project.add_tempo_marker (0, 0.0, 120.0, 4, 4));
    ASSERT_TRUE (project.add_tempo_marker (2, 0.0, 90.0, 6, 8));
    ASSERT_TRUE (project.add_tempo_marker (4, 0.0, 60.0, 7, 8));
    // Two bars of 4 quarters at 0.5 s, two of 3 quarters at 2/3 s, then 3.5 quarters at 1 s.
    const double expected[] = {0.0, 2.0, 4.0, 6.0, 8.0, 11.5, 15.0};
    for (int measure = 0; measure < 7; ++measure)
        EXPECT_NEAR (project.measure_start (measure), expected[measure], 1e-12) << measure;

    // This marker was added by measure and beat with no time given, so the time read back is
    // worked out from the marker before it: two 4/4 bars of 2 s.
    const auto marker = project.tempo_marker (1);
    EXPECT_NEAR (marker.time, 4.0, 1e-12);
    EXPECT_EQ (marker.measure, 2);
    EXPECT_EQ (marker.beat, 0.0);
    EXPECT_EQ (marker.numerator, 6);
}

TEST (StandInReaper, MeasureStartsFollowEveryChangeOfTheTempoMarkers)
{
    StandInReaper reaper;
    auto& project = reaper.project();
    // The last two steps write through this reference, past SetTempoTimeSigMarker, so a measure
    // start kept from an earlier question must not outlive such a write.
    auto& state = reaper.current().state;
    auto& other = reaper.addProject ("other.rpp");
    const auto third = [] (StandInReaper::Project& p) { return stand_in::TimeMap_GetMeasureInfo (&p, 3, nullptr, nullptr, nullptr, nullptr, nullptr); };
    // The steps build on the markers left by the ones before, so their order matters. After the
    // third, bars start at 0, 2, 3 and 4 s: the 3/4 marker keeps its time of 4 s and now opens
    // measure 3; had it kept measure 2, the answer would be 6 s.
    const struct
    {
        const char* name;
        std::function<void()> change;
        double expected; ///< the start of the fourth measure, worked out by hand
    } steps[] = {
        { "4/4 at 120 from the start", [&] { project.add_tempo_marker (0, 0.0, 120.0, 4, 4); }, 6.0 },
        { "3/4 at 60 from measure 2", [&] { project.add_tempo_marker (2, 0.0, 60.0, 3, 4); }, 7.0 },
        { "2/4 at 120 from measure 1, before the last marker", [&] { project.add_tempo_marker (1, 0.0, 120.0, 2, 4); }, 4.0 },
        { "the middle marker deleted", [&] { project.delete_tempo_marker (1); }, 7.0 },
        { "the last marker deleted", [&] { project.delete_tempo_marker (1); }, 6.0 },
        { "the tempo written in place", [&] { state.tempo[0].bpm = 240.0; }, 3.0 },
        { "every marker written anew", [&] { state.tempo = {{0.0, 0, 0.0, 60.0, 4, 4, false}}; }, 12.0 },
    };
    for (const auto& step : steps)
    {
        step.change();
        EXPECT_NEAR (project.measure_start (3), step.expected, 1e-12) << step.name;
        EXPECT_NEAR (third (other), 6.0, 1e-12) << step.name << ": the other project keeps REAPER's 120 and 4/4";
        // Asking again right after the other project was read would show an answer kept for one
        // project being given for the other.
        EXPECT_NEAR (project.measure_start (3), step.expected, 1e-12) << step.name << ", asked again";
    }
}

TEST (StandInReaper, FormatsPositionsOfTheCurrentProjectInMeasures)
{
    StandInReaper reaper;
    auto& project = reaper.project();
    project.add_tempo_marker (0, 0.0, 120.0, 4, 4);
    char text[32] = {};
    // At 120 a 4/4 bar lasts 2 s, so 2.75 s is 1.5 beats into the second bar: measure 2, beat 2
    // and 50 hundredths.
    stand_in::format_timestr_pos (2.75, text, 32, 2);
    EXPECT_STREQ (text, "2.2.50");

    auto& other = reaper.addProject ("other.rpp");
    other.measureOffset = 10;
    // format_timestr_pos takes no project, so the offset shows once its project is current.
    reaper.makeCurrent (other);
    stand_in::format_timestr_pos (2.75, text, 32, 2);
    EXPECT_STREQ (text, "12.2.50"); // 120 and 4/4 by default, measure numbers shifted
}

TEST (StandInReaper, UndoTakesTheWholeBlockBack)
{
    StandInReaper reaper;
    auto& project = reaper.project();
    // Written outside a block, this makes no undo point: it is the value the undo returns to, and
    // a second undo then finds nothing to take back.
    project.set_ext_state ("a", "before");
    project.begin_undo();
    project.set_ext_state ("a", "after");
    project.add_marker (false, 1.0, 1.0, "m", 0);
    project.add_tempo_marker (0, 0.0, 100.0, 3, 4);
    project.end_undo ("Velmora: apply map");
    EXPECT_EQ (project.undo_label(), "Velmora: apply map");
    ASSERT_TRUE (project.undo());
    EXPECT_EQ (project.ext_state ("a"), "before");
    EXPECT_EQ (project.count_markers(), 0);
    EXPECT_EQ (project.count_tempo_markers(), 0);
    EXPECT_EQ (project.undo_label(), "");
    EXPECT_FALSE (project.undo());
}

TEST (StandInReaper, AnswersAnExtendedStateValuesWholeLengthOrWhatItCopied)
{
    StandInReaper reaper;
    const std::string value (1000, 'v');
    reaper.current().state.extState["Velmora"]["k"] = value;
    std::string buffer (100, '\0');
    for (const bool whole : {true, false})
    {
        reaper.extStateAnswersWholeLength = whole;
        // A buffer of 100 holds 99 characters and the closing zero. An answer of 99 therefore does
        // not tell a cut value from one that just fits.
        EXPECT_EQ (stand_in::GetProjExtState (nullptr, "Velmora", "k", buffer.data(), 100), whole ? 1000 : 99);
        EXPECT_EQ (std::string (buffer.c_str()), value.substr (0, 99));
        // Without a buffer the second way answers 0 although the value exists, so 0 here does not
        // mean that the key is missing.
        EXPECT_EQ (stand_in::GetProjExtState (nullptr, "Velmora", "k", nullptr, 0), whole ? 1000 : 0);
        // The core's view of the project reads it whole either way.
        EXPECT_EQ (reaper.project().ext_state ("k"), value) << "whole " << whole;
    }
}

TEST (StandInReaper, RefusesAfterTheCallsAllowed)
{
    StandInReaper reaper;
    auto& project = reaper.project();
    reaper.refuse ("SetTempoTimeSigMarker", 2);
    EXPECT_TRUE (project.add_tempo_marker (0, 0.0, 120.0, 4, 4));
    EXPECT_TRUE (project.add_tempo_marker (1, 0.0, 120.0, 4, 4));
    // The refused call adds no marker but still counts as a call, hence two markers and three
    // calls.
    EXPECT_FALSE (project.add_tempo_marker (2, 0.0, 120.0, 4, 4));
    EXPECT_EQ (project.count_tempo_markers(), 2);
    EXPECT_EQ (reaper.countCalls ("SetTempoTimeSigMarker"), 3u);

    // A removed function is then looked up with the same result as an unknown name, while its
    // neighbour stays available.
    reaper.remove ("Undo_DoUndo2");
    EXPECT_EQ (reaper.function ("Undo_DoUndo2"), nullptr);
    EXPECT_NE (reaper.function ("Undo_CanUndo2"), nullptr);
    EXPECT_EQ (reaper.function ("NoSuchFunction"), nullptr);
}

} // namespace
} // namespace velmora::test
