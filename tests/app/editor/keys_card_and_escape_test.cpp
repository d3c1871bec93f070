// F1's keys card names the nudge sizes of the moment it opens, and Escape stops the playing of
// find-similar matches before it clears the time selection.

#include "app/boxes/KeysBox.h"
#include "core/similar/similar_session.h"
#include "tests/app/editor/editor_support.h"
#include "tests/app/timeline/timeline_song.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::EditorUnderTest;
using Wrapper = juce::AudioProcessor::WrapperType;

/** The standalone editor over the timeline's song. */
struct SongEditor : EditorUnderTest
{
    SongEditor() : EditorUnderTest (Wrapper::wrapperType_Standalone)
    {
        // No test here runs the message loop, so the refresh is called by hand once the song is
        // in.
        processor->songLoaded (velmora::test::timeline_song(), false);
        editor->refresh();
    }
};

const juce::KeyPress f1 { juce::KeyPress::F1Key };
const juce::KeyPress escape { juce::KeyPress::escapeKey };

// The card opens and closes twice on one editor, and the second row's sizes are set while it is
// hidden. Texts built only once would pass the first row and fail the second.
TEST (KeysCard, F1ShowsTheNudgeSizesOfTheMomentAndHidesTheCard)
{
    SongEditor t;
    auto& e = *t.editor;
    auto& model = t.processor->editorModel();
    struct Sizes
    {
        double normal, large, fine;
        const char* text;
    };
    // The model holds seconds and the card shows milliseconds: 0.01 reads 10 ms and 0.002 reads 2
    // ms without decimals, while 0.0015 reads 1.50 ms with two.
    const Sizes rows[] = {
        { 0.01, 0.1, 0.0015, "Move the selected markers by 10 ms (Shift: 100 ms, Ctrl: 1.50 ms). With no marker selected: "
                             "the previous, the next bar" },
        { 0.025, 0.25, 0.002, "Move the selected markers by 25 ms (Shift: 250 ms, Ctrl: 2 ms). With no marker selected: "
                              "the previous, the next bar" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        model.nudgeSeconds = row.normal;
        model.nudgeLargeSeconds = row.large;
        model.nudgeFineSeconds = row.fine;
        EXPECT_TRUE (e.keyPressed (f1));
        auto* card = e.keysBoxIfAny();
        ASSERT_NE (card, nullptr);
        EXPECT_TRUE (card->isVisible());
        const auto texts = card->descriptions();
        // Asserted because the next check indexes into the list; a different number of lines ends
        // the test here.
        ASSERT_EQ (texts.size(), 30);
        EXPECT_EQ (texts[7], row.text);
        EXPECT_TRUE (e.keyPressed (f1));
        // The pointer taken while the card was open is used again here, so closing has to hide the
        // card and not delete it.
        EXPECT_FALSE (card->isVisible());
    }
}

// The first two presses each take one thing away. The third returns false, which in JUCE leaves
// the key unconsumed for other handlers.
TEST (EscapeKey, StopsTheMatchesPlayingThenClearsTheTimeSelection)
{
    SongEditor t;
    auto& e = *t.editor;
    auto& processor = *t.processor;
    processor.setAudioOutput (true, "Test output");
    auto& model = processor.editorModel();
    model.set_time_selection (2.5, 4.5);

    auto& session = processor.similarSession();
    velmora::SimilarResult found;
    found.t0 = 2.5;
    found.t1 = 4.5;
    found.matches = { { 10.5, 2.0, 1.0, false, 0 } };
    session.set_result (found);
    session.select (0);
    // Asserted, because with nothing playing the first Escape would say nothing about which of the
    // two goes first.
    ASSERT_TRUE (processor.playMatches());
    ASSERT_TRUE (processor.playingMatches());

    EXPECT_TRUE (e.keyPressed (escape));
    EXPECT_FALSE (processor.playingMatches());
    EXPECT_FALSE (processor.isPlaying());
    EXPECT_TRUE (model.timeSelection.has_value()) << "one thing a press";

    EXPECT_TRUE (e.keyPressed (escape));
    EXPECT_FALSE (model.timeSelection.has_value());
    EXPECT_FALSE (e.keyPressed (escape)) << "nothing is left to clear";
}

} // namespace
