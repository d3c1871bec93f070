/*
 * Changes a processor by hand or clicks the editor's own buttons, then checks what the editor
 * shows. Without a window nothing here waits for the editor's timer: the EditorRefresh cases and
 * the questions about files call refresh() themselves, once after each change they want to see.
 * Button clicks go through the message loop instead, so a pump follows them before the result is
 * read. The last two cases open a real window and compare pixels of its snapshots. Two helpers
 * feed the cases: one builds a song with chosen bar confidences, the other hands the processor an
 * export that stopped.
 */
#include "app/editor/FactsPanel.h"
#include "app/editor/PromptBox.h"
#include "app/editor/SettingsBox.h"
#include "core/export/export_plan.h"
#include "app/editor/ReadoutBox.h"
#include "app/editor/StatusPanel.h"
#include "app/look/Palette.h"
#include "core/songview/song_view.h"
#include "tests/app/editor/editor_support.h"
#include "tests/app/timeline/timeline_song.h"
#include "tests/support/window_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

using velmora::test::childNamed;
using velmora::test::countNear;
using velmora::test::EditorUnderTest;
using velmora::test::WindowFixture;
using Wrapper = juce::AudioProcessor::WrapperType;
using vm_app::IconButton;
namespace palette = vm_app::palette;

/** 40 bars of the full decoder: 12 to check, 4 of them far below the rest (the lowest tenth). */
std::shared_ptr<const velmora::LoadedSong> fortyBarSong()
{
    // The timeline map supplies everything but the grid. Beats, duration and bars all come from
    // the same build_map call, so they agree with each other; taking only some of them would mix
    // two grids in one map.
    auto map = velmora::test::timeline_map();
    auto grown = velmora::test::build_map (std::vector<velmora::test::BarSpec> (40), 0.0, 0.5);
    map.beats = grown.beats;
    map.source.durationSec = grown.source.durationSec;
    // The map holds its bars behind a pointer to const, so they are changed in a copy, which then
    // goes back as a new vector.
    auto bars = *grown.bars;
    // Bars 0 to 3 get 0.10, 0.12, 0.14 and 0.16, bars 4 to 11 get 0.4 and the other 28 get 0.95.
    // That makes 12 of 40 to check, or 30 %, and the four lowest are exactly a tenth of the bars.
    for (std::size_t i = 0; i < bars.size(); ++i)
        bars[i].conf = i < 4 ? 0.1 + 0.02 * static_cast<double> (i) : i < 12 ? 0.4 : 0.95;
    map.bars = std::make_shared<const std::vector<velmora::Bar>> (std::move (bars));
    map.sections.clear();
    map.cues.clear();
    map.raise_next_ids();
    return velmora::test::song_of (std::move (map));
}

//==================================================================================================
TEST (EditorRefresh, WithNoSongTheEditorSaysSoAndOffersNothingToStepOrSave)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& e = *t.editor;
    e.refresh();
    EXPECT_EQ (e.readout().data().message, "No song is open");
    EXPECT_EQ (e.subtitle(), "No song open");
    EXPECT_EQ (e.bandSignature(), "ev");
    // The buttons are looked up by component name, and childNamed throws when one is missing, so a
    // renamed button ends the case with an error instead of passing unnoticed.
    for (const auto* off : { "Previous bar", "Next bar", "Save", "Add marker", "Show mode" })
        EXPECT_FALSE (childNamed<IconButton> (e, off).isEnabled()) << off;
}

TEST (EditorRefresh, BarsToCheckIsRewrittenWithItsShareAndTheVeryUncertainCount)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    t.processor->songLoaded (fortyBarSong(), false);
    auto& e = *t.editor;
    e.refresh();
    const auto& rows = e.factsPanel().rows();
    // The row is found by its label, so rows added above it do no harm; only the order "Bars",
    // then "Bars to check" is fixed. The check against end() must come before bars + 1 is formed,
    // as stepping past end() is undefined.
    const auto bars = std::find_if (rows.begin(), rows.end(), [] (const auto& r) { return r.label == "Bars"; });
    ASSERT_NE (bars, rows.end());
    ASSERT_NE (bars + 1, rows.end());
    EXPECT_EQ ((bars + 1)->label, "Bars to check");
    EXPECT_EQ ((bars + 1)->value, "30 % of bars; 4 very uncertain (amber)");
    const auto tip = e.factsPanel().tooltips().at ("Bars to check");
    // rfind with position 0 can match only at the start, so this tests a prefix. The percentage
    // after it is left open, and the next check picks the text up again behind that number.
    EXPECT_EQ (tip.rfind ("12 of the 40 bars are to check (confidence below ", 0), 0u) << tip;
    EXPECT_NE (tip.find ("%). Very uncertain, drawn in amber: the 4 with"), std::string::npos) << tip;
    // The forty-bar song may bring no note beyond these two kinds. The loop also passes when there
    // are no rows at all.
    for (const auto& row : e.notesPanel().rows())
        EXPECT_TRUE (row.label == "Analysed with" || row.label == "Shown by") << row.label;
    EXPECT_EQ (e.bandSignature(), "11EV");
}

// The meter takes the peak the player left, limits it to 1 and then sinks by a factor of 0.85 with
// each refresh() that finds no new peak. Because refresh() sets the stored peak back to 0, a peak
// is shown at full height once and not held there.
TEST (EditorRefresh, APeakAboveFullClipsAndTheLevelFallsBy15PercentEachRun)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& e = *t.editor;
    t.processor->playback().peak.store (1.3f);
    e.refresh();
    EXPECT_FLOAT_EQ (e.meterLevel(), 1.0f);
    EXPECT_GT (e.clipTime(), 0.0);
    EXPECT_FLOAT_EQ (t.processor->playback().peak.load(), 0.0f);
    e.refresh();
    EXPECT_FLOAT_EQ (e.meterLevel(), 0.85f);
    // The limit of 100 ends the loop if the level never reaches 0; the comparison of runs below
    // then fails instead of the test hanging.
    int runs = 0;
    while (e.meterLevel() > 0.0f && runs < 100)
    {
        e.refresh();
        ++runs;
    }
    // The same decay is replayed in float, so both sides round alike. 0.85 to the 38th power is
    // about 0.00208 and to the 39th about 0.00177, so the loop counts 38. The meter already stood
    // at 0.85 when its own count began, so its 38th run is the one that reaches the 39th power.
    int expected = 0;
    for (float level = 0.85f; level >= 0.002f; level *= 0.85f)
        ++expected;
    EXPECT_EQ (runs, expected); // the run that falls below 0.002 shows 0
    EXPECT_GT (runs, 30);
}

// A status text outranks the missing audio output and counts as an error, while the audio text
// does not. OK takes away only the status, so the lasting audio text comes back.
TEST (EditorRefresh, TheNoticeTakesTheFirstTextInItsOrder)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& e = *t.editor;
    t.processor->songLoaded (velmora::test::timeline_song(), false);
    t.processor->setAudioOutput (false, "No audio output");
    e.refresh();
    EXPECT_EQ (e.noticeText(), "No audio output");
    EXPECT_FALSE (e.noticeIsError());
    t.processor->setStatus ("That cannot be done.");
    e.refresh();
    EXPECT_EQ (e.noticeText(), "That cannot be done.");
    EXPECT_TRUE (e.noticeIsError());
    EXPECT_TRUE (childNamed<juce::TextButton> (e, "OK").isVisible());
    childNamed<juce::TextButton> (e, "OK").triggerClick();
    // triggerClick() only posts the click; without this pump the next refresh() would still find
    // the status in place.
    WindowFixture::pump();
    e.refresh();
    EXPECT_EQ (e.noticeText(), "No audio output");
}

/** An export that stopped before writing because two of its files are there. */
void stopForTwoFiles (vm_app::Processor& processor)
{
    // No file is created here: the paths are only names, and present is set by hand to say that
    // they were found. The plan alone carries what the question needs, its count and its file
    // names.
    velmora::ExportPlan plan;
    for (const char* name : { "song markers.csv", "song bars.csv" })
    {
        velmora::PlannedFile file;
        file.path = std::filesystem::path ("/tmp") / name;
        file.present = true;
        plan.files.push_back (file);
    }
    processor.exportFinished (plan, std::nullopt);
}

TEST (EditorQuestions, TwoFilesToReplaceAreAskedAboutInThePlural)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    t.processor->songLoaded (velmora::test::timeline_song(), false);
    auto& e = *t.editor;
    stopForTwoFiles (*t.processor);
    e.refresh();
    // The text of the question is read only once the right prompt is known to be open, hence an
    // ASSERT and not an EXPECT.
    ASSERT_EQ (e.promptText(), "replace-files");
    const auto& q = e.promptBox().question();
    EXPECT_EQ (q.title, "2 of these files are already there");
    EXPECT_EQ (q.text, "song markers.csv, song bars.csv are in the folder already. Replace writes the new files over "
                       "them; Cancel writes nothing at all.");
    EXPECT_EQ (q.defaultCaption, "Replace");
    // Escape answers Cancel: the question is gone and is not asked again.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The processor has to forget the question too. refresh() raises it from this state, so
    // closing the box alone would bring it back on the next run.
    EXPECT_FALSE (t.processor->exportState().replaceQuestion);
    e.refresh();
    EXPECT_FALSE (e.isPromptShowing());
}

// One prompt is shown at a time. A question that finds the box taken stays in the processor's
// state and is raised by the first refresh() after the box is free, so it is neither lost nor put
// over the other.
TEST (EditorQuestions, AQuestionKeptBackByAnotherShowsOnceTheBoxIsFree)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    t.processor->songLoaded (velmora::test::timeline_song(), false);
    auto& e = *t.editor;
    vm_app::EditorComponent::Prompt other;
    other.id = "other";
    other.title = "Another question";
    // The button has no action; answering it must still close the prompt.
    other.buttons.emplace_back ("OK", nullptr);
    e.showPrompt (other);
    stopForTwoFiles (*t.processor);
    e.refresh();
    EXPECT_EQ (e.promptText(), "other");
    ASSERT_TRUE (e.answerPrompt ("OK"));
    e.refresh();
    EXPECT_EQ (e.promptText(), "replace-files");
}

TEST (EditorQuestions, ReturnWithoutADefaultCaptionDoesNothing)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& e = *t.editor;
    int pressed = 0;
    vm_app::EditorComponent::Prompt q;
    q.id = "plain";
    q.buttons.emplace_back ("Go", [&pressed] { ++pressed; });
    e.showPrompt (q);
    // Return counts as handled even though nothing is pressed, and the prompt stays open. With the
    // default caption set further down, the same key presses "Go" once and closes it.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (pressed, 0);
    EXPECT_EQ (e.promptText(), "plain");
    q.defaultCaption = "Go";
    e.showPrompt (q);
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (pressed, 1);
    EXPECT_FALSE (e.isPromptShowing());
}

//==================================================================================================
TEST (EditorActions, FiveSnapsComeBackRoundAndWriteTheSettingsEachTime)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    t.processor->songLoaded (velmora::test::timeline_song(), false);
    struct Counter : vm_app::Processor::Listener
    {
        // Counts the change messages the processor sends; the test expects one for each click.
        int calls = 0;
        void processorChanged() override { ++calls; }
    } counter;
    t.processor->addListener (&counter);
    auto& snap = childNamed<IconButton> (*t.editor, "Snap");
    const auto first = t.processor->editorModel().snapMode;
    std::set<int> seen;
    // Five clicks must give five different modes and end on the first one. A mode skipped or
    // repeated would leave fewer than five values in the set.
    for (int i = 0; i < 5; ++i)
    {
        snap.triggerClick();
        // Each click has to be delivered before the mode is read, or the set would collect the
        // mode of the click before.
        WindowFixture::pump (10);
        seen.insert (t.processor->editorModel().snapMode);
    }
    // The counter is a local made after the processor and is destroyed before it, so it must be
    // taken off the listener list first.
    t.processor->removeListener (&counter);
    EXPECT_EQ (t.processor->editorModel().snapMode, first);
    EXPECT_EQ (seen.size(), 5u);
    EXPECT_EQ (counter.calls, 5);
}

TEST (EditorActions, HitDetectionsToggleFollowsTheLanesAndFoldingClosesAutomaticMarkers)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    t.processor->songLoaded (velmora::test::timeline_song(), false);
    auto& e = *t.editor;
    auto& hits = childNamed<IconButton> (e, "Hit detection");
    // Two clicks cover both directions, hiding the lanes and showing them again. The button is on
    // while the hits are not hidden.
    for (int i = 0; i < 2; ++i)
    {
        hits.triggerClick();
        WindowFixture::pump (10);
        EXPECT_EQ (hits.getToggleState(), ! t.processor->uiLayout().hitsHidden);
    }
    // The automatic markers are opened first, so that folding the side panel has something to
    // close.
    t.processor->showAutoMarkers (true);
    childNamed<IconButton> (e, "Side panel").triggerClick();
    WindowFixture::pump (10);
    EXPECT_TRUE (t.processor->uiLayout().sideCollapsed);
    EXPECT_FALSE (t.processor->autoMarkersShown());
}

// Numbers from the colour menu act on the selected markers: 3 gives a colour, 100 takes the colour
// away and 101 opens the colour box. Cancelling the box must leave the marker as it was.
TEST (EditorActions, TheColourMenusNoColourAndTheColourBoxRecolourInOneStep)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    t.processor->songLoaded (velmora::test::timeline_song(), false);
    auto& e = *t.editor;
    auto& model = t.processor->editorModel();
    model.set_selection ({ 1 });
    e.colourMenuChosen (3);
    ASSERT_TRUE (model.marker_index (1).has_value());
    EXPECT_EQ (model.shownMarkers[*model.marker_index (1)].colour, "#009E73");
    e.colourMenuChosen (101);
    ASSERT_NE (e.colourBoxIfAny(), nullptr);
    for (auto* child : e.colourBoxIfAny()->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Cancel")
            button->triggerClick();
    // The Cancel click was only posted, so the box was still there while the loop went through its
    // children. It closes during this pump.
    WindowFixture::pump (20);
    EXPECT_EQ (e.colourBoxIfAny(), nullptr);
    EXPECT_EQ (model.shownMarkers[*model.marker_index (1)].colour, "#009E73");
    e.colourMenuChosen (100);
    EXPECT_EQ (model.shownMarkers[*model.marker_index (1)].colour, "");
    EXPECT_EQ (t.processor->editHistory().undo_label().empty(), false);
}

//==================================================================================================
TEST (EditorWindowRefresh, AMapWithoutItsAudioShowsFindAudioAndAfterMTheUnsavedDot)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& e = *t.editor;
    // Declared after the editor's owner, so the window is gone before the editor it shows is
    // destroyed.
    const WindowFixture fixture (e, 1320, 760);
    t.processor->songLoaded (velmora::test::timeline_song(), false);
    WindowFixture::pump (80);
    EXPECT_TRUE (childNamed<juce::TextButton> (e, "Find audio...").isVisible());
    EXPECT_FALSE (childNamed<vm_app::SpeedField> (e, "speed field").isVisible());
    auto shot = fixture.snapshot();
    const auto area = e.titleArea();
    // An empty title area would make the later count of no accent pixels pass without having
    // looked at anything.
    ASSERT_FALSE (area.isEmpty());
    EXPECT_GT (countNear (shot, area.withHeight (17), palette::text, 30), 20) << "no title ink";
    // The dot lies beside the title, so the area is widened by 14 pixels on both sides. Finding no
    // accent here first proves that the accent found after the M key comes from the dot.
    EXPECT_EQ (countNear (shot, area.expanded (14, 0), palette::accent, 30), 0);

    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('m')));
    WindowFixture::pump (80);
    EXPECT_EQ (childNamed<IconButton> (e, "Save").getCaption(), "Save *");
    EXPECT_TRUE (e.unsavedMarked());
    // Both the snapshot and the title area are taken again, since the title's place may change
    // once the song counts as unsaved.
    shot = fixture.snapshot();
    EXPECT_GT (countNear (shot, e.titleArea().expanded (14, 0), palette::accent, 30), 6) << "no accent dot";
}

// The expected colours are worked out from a snapshot taken before the settings open, so the test
// needs no list of what is drawn at each point. It holds for whatever lies there, as long as the
// dimming is an even mix.
TEST (EditorWindowRefresh, WithTheSettingsOpenEverythingOutsideIsHalfWayToTheWindowColour)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& e = *t.editor;
    const WindowFixture fixture (e, 1320, 760);
    WindowFixture::pump (80);
    const auto before = fixture.snapshot();
    childNamed<IconButton> (e, "Settings").triggerClick();
    WindowFixture::pump (80);
    const auto after = fixture.snapshot();
    const auto& box = e.settingsBox();
    ASSERT_TRUE (box.isVisible());
    const juce::Colour target (0xff15171cu);
    int checked = 0;
    for (const auto point : { juce::Point<int> (20, 20), juce::Point<int> (60, 700), juce::Point<int> (1300, 740),
                              juce::Point<int> (400, 100) })
    {
        // A point under the settings box shows the box and not the dimmed editor, so it is left
        // out. At most one of the four may drop out this way, as three must be checked.
        if (box.getBounds().contains (point))
            continue;
        const auto was = velmora::test::pixelAt (before, point.x, point.y);
        // Half way for a channel of 0xe3 (227) towards 0x15 (21) is about 124. The tolerance of 3
        // allows for rounding when the layer is blended.
        const auto expected = was.interpolatedWith (target, 0.5f);
        EXPECT_TRUE (velmora::test::isNear (velmora::test::pixelAt (after, point.x, point.y), expected, 3))
            << point.toString() << " " << velmora::test::pixelAt (after, point.x, point.y).toDisplayString (true)
            << " against " << expected.toDisplayString (true);
        ++checked;
    }
    EXPECT_GE (checked, 3);
}

} // namespace
