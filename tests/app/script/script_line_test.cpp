// The text command interface over every group: which lines are carried out and what a refused
// line replies, then what the lines change.

#include "app/script/ScriptLine.h"

#include "tests/app/processor/test_song.h"
#include "tests/support/processor_maker.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::BarSpec;

// GoogleTest builds a new instance for each TEST_F, so a selection, mode or setting left by one
// test does not reach the next. Inside a test the state does carry over from line to line, so
// moving a line can change what the later ones find.
class ScriptLine : public ::testing::Test
{
protected:
    ScriptLine()
    {
        // The song has to be open before markers can be added to it. Loading the finished map a
        // second time, below, leaves the three additions out of the undo history, which is why a
        // plain "undo" in the table of refusals finds nothing to undo.
        processor->songLoaded (velmora::test::make_song (std::vector<BarSpec> (16), 0.5), false);
        for (const double t : { 1.0, 2.0, 3.0 })
            EXPECT_TRUE (processor->run (velmora::AddMarker { t, "Cue", std::nullopt, "", 0 }, velmora::AddedAt::editor, false));
        // A fresh history holding the three markers, ids 1 to 3.
        processor->songLoaded (processor->currentSong().first, false);
    }

    /** The line's reply, or "(done)" when it was carried out, which leaves the reply alone. */
    std::string run (const std::string& line)
    {
        // The reply is preset to a text that no refusal uses, so a single string tells both
        // outcomes apart and a test needs one comparison per line.
        std::string reply = "(done)";
        const bool done = vm_app::runScriptLine (*processor, line, reply);
        // Ties the returned flag to the reply: a line that returns true but writes a reply fails
        // here, and so does one that returns false and leaves "(done)" standing.
        EXPECT_EQ (done, reply == "(done)") << line << ": " << reply;
        return reply;
    }

    // Fetched anew on each call, so an expectation sees the map as the last line left it, also
    // after an undo. The result is dereferenced unchecked, so a song must be open.
    [[nodiscard]] const velmora::BeatMap& map() const { return *processor->editHistory().current(); }

    // Members are built in this order and destroyed in reverse, so JUCE is initialised before the
    // processor exists and shut down after it is gone.
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<vm_app::Processor> processor = velmora::test::make_standalone();
};

// All rows run in turn on one processor. Rows such as "delete", "nudge left" and "list delete"
// count on nothing being selected, and "undo" on no edit having been made, so a new row that
// succeeds must not select or edit anything ahead of them.
TEST_F (ScriptLine, EveryGroupRepliesToWhatItCannotDo)
{
    struct Case
    {
        const char* line;
        // Null where the wording is left open, as for the two "command" rows.
        const char* reply;
    };
    // Words are matched by case: "Marker" and "Beats" are refused where "marker" and "beats" work.
    // Several rows sit just past a limit: sensitivity 101 of 100, side 4001, lanes 1001. The
    // exponent 4294967297 is 2^32 + 1, so a reader that wrapped it to 32 bits would see 1e1 and
    // put a marker at 10 s instead of refusing. An unknown frame rate is quoted with all that
    // follows it, as '23 0', but once the rate is known the bad offset is quoted alone, as 'soon'.
    const Case cases[] {
        // Words and numbers.
        { "bogus", "the line 'bogus' is not understood" },
        { "Marker 1", "the line 'Marker 1' is not understood" },
        { "marker x", "'x' is not a number" },
        { "playhead 1,5", "'1,5' is not a number" },
        { "playhead 1e99999999999", "'1e99999999999' is not a number" },
        { "marker 1e4294967297", "'1e4294967297' is not a number" },
        { "speed fast", "'fast' is not a number" },
        { "select 99999999999999999999", "'99999999999999999999' is not a number" },
        { "focus 99999999999999999999", "'99999999999999999999' is not a number" },
        { "undo", "there is nothing to undo" },
        { "redo", "there is nothing to redo" },
        { "snap Beats", "'Beats' is not a snap mode" },
        { "snap beats", "(done)" },
        { "delete", "there was nothing to do" },
        { "nudge left", "there was nothing to do" },
        { "range 5", "the line 'range 5' is not understood" },
        { "range in x", "'x' is not a number" },
        { "command {", nullptr },
        { "command {\"cmd\":\"Nothing\"}", nullptr },
        { "detect", "the line 'detect' is not understood" },
        { "detect sections", "Detect sections listens to the song, and its audio is not here: use Find audio first." },
        { "tempo triple", "tempo takes double, halve or halve-other" },
        { "reanalyse now", "the line 'reanalyse now' is not understood" },
        // Views, layout and clicks.
        { "sensitivity 101", "sensitivity takes 0 to 100" },
        { "sensitivity loud", "sensitivity takes 0 to 100" },
        { "sensitivity 40", "(done)" },
        { "hits maybe", "hits takes show or hide" },
        { "lane cowbell on", "'cowbell' is not a lane of this song" },
        { "energy maybe", "energy takes on or off" },
        { "vocals 1", "vocals takes on or off" },
        { "show maybe", "show takes on, off or pulse on|off" },
        { "show pulse maybe", "show takes on, off or pulse on|off" },
        { "layout side 4001", "layout takes side <width>|fold|unfold, lanes <height>, list <height> or reset" },
        { "layout side 0", "layout takes side <width>|fold|unfold, lanes <height>, list <height> or reset" },
        { "layout lanes 1001", "layout takes side <width>|fold|unfold, lanes <height>, list <height> or reset" },
        { "layout list wide", "layout takes side <width>|fold|unfold, lanes <height>, list <height> or reset" },
        { "click beats maybe", "click takes beats|hits|markers on|off, or beat-level|hit-level|marker-level <0..1.5>" },
        { "click beat-level loud", "click takes beats|hits|markers on|off, or beat-level|hit-level|marker-level <0..1.5>" },
        // The list.
        { "list bogus", "the line 'list bogus' is not understood" },
        { "list sort size", "the list sorts by time or by name" },
        { "list rounding up", "the frame of a time is the nearest one, or down" },
        { "list timecode 23 0", "'23 0' is not a frame rate (24, 25, 29.97df, 29.97, 30, 50, 60)" },
        { "list timecode 25 soon", "'soon' is not a number" },
        { "list start zz", "'zz' is not a timecode at this frame rate, nor seconds" },
        { "list select colour red", "select the markers of a source, a lane or a section" },
        { "list select source", "select the markers of a source, a lane or a section" },
        { "list delete", "there was nothing to do" },
        { "list shift x", "'x' is not a number" },
        // Automatic markers.
        { "auto bogus", "the line 'auto bogus' is not understood" },
        { "auto density lots", "the density is few, normal or many" },
        { "auto cues sections", "say which kind of cue and on or off: auto cues sections|fills|hits|vocals on|off" },
        { "auto cues sections maybe", "say which kind of cue and on or off: auto cues sections|fills|hits|vocals on|off" },
        { "auto cues drums on", "'drums' is not a kind of cue (sections, fills, hits, vocals)" },
        { "auto every 99999999999999999999", "'99999999999999999999' is not a number" },
        // Find similar and the other version.
        { "similar bogus", "the line 'similar bogus' is not understood" },
        { "similar mode jazz", "'jazz' is not a mode of find similar" },
        { "similar sensitivity high", "'high' is not a number" },
        { "similar tick 0", "the list of matches has no row 0" },
        { "similar untick 1", "the list of matches has no row 1" },
        { "similar next", "there is no match to go to" },
        { "similar play", "there is no match to play (or nothing can sound)" },
        { "similar add all", "There is no match to put a marker on." },
        { "similar add", "No match is ticked. Tick the ones you want, or use Add to all." },
        { "other keep", "there is no other version beside the audio" },
        // REAPER and the export.
        { "reaper apply", "Velmora is not in REAPER" },
        { "reaper check", "Velmora is not in REAPER" },
        { "export bogus", "the line 'export bogus' is not understood" },
        { "export level loud", "'loud' is not a number" },
        { "export rate fast", "'fast' is not a number" },
        { "export preroll x", "'x' is not a number" },
        { "export profile midi", "the MIDI profile is reaper or generic" },
        { "export replace", "no question about files that are there is up" },
    };
    for (const auto& c : cases)
    {
        // Without a fixed wording the reply must still be specific: empty text and the general
        // "there was nothing to do" both fail, as neither tells the user what was wrong with the
        // command.
        const auto reply = run (c.line);
        if (c.reply != nullptr)
            EXPECT_EQ (reply, c.reply) << c.line;
        else
            EXPECT_TRUE (reply != "(done)" && reply != "there was nothing to do" && ! reply.empty()) << c.line << ": " << reply;
    }
}

// The check for a song comes before any reading of the line: an unknown word and even an empty
// line get the same reply as a valid one.
TEST_F (ScriptLine, WithoutASongEveryLineIsRefused)
{
    // A null map closes the song that the fixture opened.
    processor->songLoaded (nullptr, false);
    for (const char* line : { "marker 1", "bogus", "undo", "" })
        EXPECT_EQ (run (line), "no song is open") << line;
}

// A refusal may reach the reply by way of the status line, so a status that was there before the
// line ran must not be taken for its answer.
TEST_F (ScriptLine, AnOlderRefusalIsNotTheReplyOfALineThatSetNone)
{
    // With nothing selected, "delete" is refused without setting a status, so the general reply is
    // due and the older text stays where it was.
    processor->setStatus ("An older refusal.");
    EXPECT_EQ (run ("delete"), "there was nothing to do");
    EXPECT_EQ (processor->statusLine(), "An older refusal.");

    // A line that sets the very same text does reply with it.
    processor->setStatus ("No match is ticked. Tick the ones you want, or use Add to all.");
    // The status reads the same before and after this line, so comparing the two texts would miss
    // that it was set again and give the general reply.
    EXPECT_EQ (run ("similar add"), "No match is ticked. Tick the ones you want, or use Add to all.");
}

// One running story: each step builds on the markers and the selection left by the steps before
// it, so the counts and indexes below depend on the order.
TEST_F (ScriptLine, MarkersSectionsAndTheSelection)
{
    // Everything after the time is the name, its blank included. With the fixture's three markers
    // this makes four.
    EXPECT_EQ (run ("marker 12.5 Chorus hit"), "(done)");
    ASSERT_EQ (map().cues.size(), 4u);
    EXPECT_EQ (map().cues.back().t, 12.5);
    EXPECT_EQ (map().cues.back().name, "Chorus hit");

    EXPECT_EQ (run ("section 4.5 Verse"), "(done)");
    ASSERT_EQ (map().sections.size(), 1u);
    EXPECT_EQ (map().sections[0].name, "Verse");

    // The marker at 2.0 s, which is cues[1], becomes the selection that both nudges move.
    EXPECT_EQ (run ("select 2"), "(done)");
    // A large nudge is 0.1 s and a fine one 0.001 s: 2.0 goes to 2.1 and then back to 2.099. Such
    // sums are not exact in binary, hence the tolerance.
    EXPECT_EQ (run ("nudge up large"), "(done)");
    EXPECT_NEAR (map().cues[1].t, 2.1, 1e-9) << "any word but left moves right";
    EXPECT_EQ (run ("nudge left fine"), "(done)");
    EXPECT_NEAR (map().cues[1].t, 2.099, 1e-9);

    // Four are the three markers of the fixture and "Chorus hit"; the section is not among them.
    EXPECT_EQ (run ("select all"), "(done)");
    EXPECT_EQ (processor->editorModel().selectedIds.size(), 4u);
    // The colour is stored in capitals, whatever case was typed.
    EXPECT_EQ (run ("colour #ff0000"), "(done)");
    EXPECT_EQ (map().cues[0].colour, "#FF0000");
    EXPECT_EQ (run ("select none"), "(done)");
    EXPECT_TRUE (processor->editorModel().selectedIds.empty());

    // The JSON command names its marker by id, so it works although the selection was just
    // emptied. The deletion is one undo step, taking the count from 4 to 3 and back to 4.
    EXPECT_EQ (run ("command {\"cmd\":\"DeleteMarkers\",\"ids\":[1]}"), "(done)");
    EXPECT_EQ (map().cues.size(), 3u);
    EXPECT_EQ (run ("undo"), "(done)");
    EXPECT_EQ (map().cues.size(), 4u);

    // The ends may come in either order: 8 and 6 give a range that starts at 6.
    EXPECT_EQ (run ("range 8 6"), "(done)");
    ASSERT_TRUE (processor->editorModel().timeSelection.has_value());
    EXPECT_EQ (processor->editorModel().timeSelection->start, 6.0);
    EXPECT_EQ (run ("range clear"), "(done)");
    EXPECT_FALSE (processor->editorModel().timeSelection.has_value());
}

// Values outside the range are mostly drawn to the nearest allowed one here and the line still
// counts as done, while a word that is not a number is refused and leaves the setting alone.
TEST_F (ScriptLine, ChoicesTakeTheirValues)
{
    // Zero becomes 1, the smallest step, and is not refused.
    EXPECT_EQ (run ("auto every 0"), "(done)");
    EXPECT_EQ (processor->autoMarkerForm().every, 1);
    // The distance is typed in milliseconds and kept in seconds, so 20 becomes 0.02. Giving one
    // also switches the skipping on.
    EXPECT_EQ (run ("auto near 20"), "(done)");
    EXPECT_TRUE (processor->autoMarkerForm().skipNear);
    EXPECT_DOUBLE_EQ (processor->autoMarkerForm().nearSeconds, 0.02);
    // Switching off keeps the distance, as the 0.02 below shows.
    EXPECT_EQ (run ("auto near off"), "(done)");
    EXPECT_EQ (run ("auto near x"), "'x' is not a number");
    EXPECT_FALSE (processor->autoMarkerForm().skipNear) << "a refused near changes nothing";
    EXPECT_DOUBLE_EQ (processor->autoMarkerForm().nearSeconds, 0.02);
    // Naming a colour also changes the way of colouring to 1. Unlike a marker's colour, this one
    // keeps the case it was typed in.
    EXPECT_EQ (run ("auto colour #00ff00"), "(done)");
    EXPECT_EQ (processor->autoMarkerForm().colouring, 1);
    EXPECT_EQ (processor->autoMarkerForm().colour, "#00ff00");
    EXPECT_EQ (run ("auto source cues"), "(done)");
    EXPECT_EQ (processor->autoMarkerForm().kind, 3);

    EXPECT_EQ (run ("layout side 300"), "(done)");
    EXPECT_EQ (run ("layout side fold"), "(done)");
    EXPECT_TRUE (processor->uiLayout().sideCollapsed);
    EXPECT_EQ (run ("layout side 320"), "(done)");
    EXPECT_EQ (processor->uiLayout().sideWidth, 320);
    EXPECT_FALSE (processor->uiLayout().sideCollapsed) << "a width unfolds the side";
    // The largest height allowed; the table of refusals has 1001.
    EXPECT_EQ (run ("layout lanes 1000"), "(done)");
    EXPECT_EQ (processor->uiLayout().laneHeight, 1000);
    EXPECT_EQ (run ("hits hide"), "(done)");
    EXPECT_TRUE (processor->uiLayout().hitsHidden);
    // The whole layout is compared with a default one, so the width of 320, the lane height of
    // 1000 and the hidden hits must all be undone.
    EXPECT_EQ (run ("layout reset"), "(done)");
    EXPECT_EQ (processor->uiLayout(), vm_app::UiLayout {});

    // Held by reference on purpose: the lines below change the stored settings in place, and a
    // copy taken here would keep the old values.
    const auto& exported = processor->storedExportSettings();
    // One rate serves several outputs with different limits: ltcRate stops at 48000 when 96000 is
    // asked for, and 44100 then reaches clickRate as typed.
    EXPECT_EQ (run ("export rate 96000"), "(done)");
    EXPECT_EQ (exported.ltcRate, 48000u);
    EXPECT_EQ (run ("export rate 44100"), "(done)");
    EXPECT_EQ (exported.clickRate, 44100u);
    // ltcBits stays at 16 though 32 is accepted.
    EXPECT_EQ (run ("export bits 32"), "(done)");
    EXPECT_EQ (exported.ltcBits, 16u);
    // -90 is raised to the floor of -60, which the refused "loud" then leaves in place.
    EXPECT_EQ (run ("export level -90"), "(done)");
    EXPECT_EQ (exported.ltcLevel, -60.0);
    EXPECT_EQ (run ("export level loud"), "'loud' is not a number");
    EXPECT_EQ (exported.ltcLevel, -60.0);
    EXPECT_EQ (run ("export separator semicolon"), "(done)");
    EXPECT_EQ (exported.separator, ';');
    // "ltc" and "timecode" drive the same switch: the first turns it on and the second turns it
    // off.
    EXPECT_EQ (run ("export ltc on"), "(done)");
    EXPECT_TRUE (exported.ltc);
    EXPECT_EQ (run ("export timecode off"), "(done)");
    EXPECT_FALSE (exported.ltc);

    EXPECT_EQ (run ("similar mode sound"), "(done)");
    EXPECT_EQ (processor->similarSession().mode, velmora::SimilarMode::sound);
    // 3 is lowered to the top value, 1.0.
    EXPECT_EQ (run ("similar sensitivity 3"), "(done)");
    EXPECT_EQ (processor->similarSession().sensitivity, 1.0);

    // The rate comes first and the offset in seconds second.
    EXPECT_EQ (run ("list timecode 25 1.5"), "(done)");
    EXPECT_EQ (processor->markerListModel().timecode.offset, 1.5);
    EXPECT_EQ (run ("list sort name desc"), "(done)");
    EXPECT_FALSE (processor->markerListModel().ascending);
}

} // namespace
