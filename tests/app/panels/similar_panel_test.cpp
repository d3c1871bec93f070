// The find-similar panel: its texts, and the match list under the mouse with four matches set
// in the processor's find-similar state.

#include "app/panels/SimilarPanel.h"
#include "tests/app/panels/panels_support.h"
#include "tests/support/window_driver.h"
#include "tests/support/window_fixture.h"

namespace
{

using velmora::test::childNamed;
using velmora::test::setFourMatches;

// Takes ownership of the processor and hands it back with sixteen 4/4 bars loaded, beats every
// half second from 0.5 s, and find-similar shown. The cues are marker times in seconds, none by
// default. Each test keeps the result in a local declared before its panel, since the panel is
// built on a reference to it and must go first.
std::unique_ptr<vm_app::Processor> withSong (std::unique_ptr<vm_app::Processor> processor, const std::vector<double>& cues = {})
{
    processor->songLoaded (velmora::test::make_song (std::vector<velmora::test::BarSpec> (16), 0.5, nullptr, cues), false);
    processor->showSimilar (true);
    return processor;
}

TEST (SimilarPanel, showsTheSelectionAndHowManyMarkersItHolds)
{
    auto processor = withSong (velmora::test::make_standalone(), { 13.0, 20.0, 21.0 });
    vm_app::SimilarPanel panel (*processor);
    EXPECT_EQ (panel.selectionText(), "Make a time selection first: Shift+drag over the waveform, or press I and O at the playhead.");
    EXPECT_FALSE (childNamed<juce::Button> (panel, "Find similar").isEnabled());

    struct Case
    {
        double t0, t1;
        const char* copyText;
    };
    // With markers at 13, 20 and 21 s, the first selection holds one, the second none and the
    // third two, so each wording of the button is met once: singular, none, and a counted plural.
    const Case cases[] = { { 12.5, 14.75, "Copy its marker to each match" },
                           { 2.0, 3.0, "Copy its markers (it has none)" },
                           { 19.0, 22.0, "Copy its 2 markers to each match" } };
    // Looked up once by its component name, which stays the same while the text on the button
    // changes from case to case.
    auto& copy = childNamed<juce::Button> (panel, "Copy its markers to each match");
    for (const auto& c : cases)
    {
        // The selection is written straight into the model, so the panel is refreshed by hand
        // before its texts are read.
        processor->editorModel().timeSelection = velmora::TimeSelection { c.t0, c.t1 };
        panel.refresh();
        EXPECT_EQ (copy.getButtonText(), c.copyText);
    }
    processor->editorModel().timeSelection = velmora::TimeSelection { 12.5, 14.75 };
    panel.refresh();
    EXPECT_EQ (panel.selectionText(), "Time selection: 0:12.50 to 0:14.75 (2.25 s)");
    EXPECT_TRUE (childNamed<juce::Button> (panel, "Find similar").isEnabled());
}

TEST (SimilarPanel, theTickColumnTicksAndTheTimeMakesTheMatchCurrent)
{
    auto processor = withSong (velmora::test::make_standalone());
    setFourMatches (*processor);
    vm_app::SimilarPanel panel (*processor);
    const velmora::test::LookOn look (panel);
    velmora::test::WindowFixture window (panel, 300, 700);
    velmora::test::WindowDriver driver (panel);
    panel.refresh();
    ASSERT_EQ (panel.rows.size(), 4u);
    EXPECT_EQ (panel.resultText(), "Like 0:00.50 to 0:02.50, by rhythm");

    const auto list = panel.listArea();
    const double playhead = processor->editorModel().playhead;
    // 10 px in from the left falls in the tick column. 22 + 11 px down is the middle of the second
    // row, index 1, whose match starts at 10 s.
    driver.click ({ static_cast<float> (list.getX() + 10), static_cast<float> (list.getY() + 22 + 11) });
    velmora::test::WindowFixture::pump (30);
    EXPECT_EQ (processor->similarSession().ticked_count(), 1u);
    // Ticking must not move the playhead, or choosing matches would lose the user's place.
    EXPECT_DOUBLE_EQ (processor->editorModel().playhead, playhead);
    auto image = window.snapshot();
    velmora::test::keepSnapshot (image, "similar_ticked");
    EXPECT_EQ (velmora::test::hexOf (velmora::test::pixelAt (image, list.getX() + 12, list.getY() + 22 + 11)), "ffff79c6");

    // The same row, but 60 px in, past the tick column: this click makes the match current and
    // takes the playhead to its start, 10 s.
    driver.click ({ static_cast<float> (list.getX() + 60), static_cast<float> (list.getY() + 22 + 11) });
    velmora::test::WindowFixture::pump (30);
    EXPECT_EQ (processor->similarSession().current_index(), std::optional<std::size_t> (1));
    EXPECT_DOUBLE_EQ (processor->editorModel().playhead, 10.0);
    image = window.snapshot();
    const auto row = velmora::test::pixelAt (image, list.getRight() - 60, list.getY() + 22 + 2);
    EXPECT_TRUE (velmora::test::isNear (row, juce::Colour (0xff492c41u), 1)) << velmora::test::hexOf (row);

    auto& addTicked = childNamed<juce::Button> (panel, "Add markers to ticked");
    // Still one ticked: the click on the time left the earlier tick alone.
    EXPECT_EQ (addTicked.getButtonText(), "Add markers to 1 ticked");
    const auto before = processor->currentSong().first->map->cues.size();
    // The button's bounds are relative to its parent, so they fit the driver's coordinates because
    // the button sits directly in the panel.
    driver.click (addTicked.getBounds().getCentre().toFloat());
    velmora::test::WindowFixture::pump (30);
    EXPECT_EQ (processor->currentSong().first->map->cues.size(), before + 1);
    // One undo takes back the whole addition, returning the marker count to what it was.
    EXPECT_TRUE (processor->undo());
    EXPECT_EQ (processor->currentSong().first->map->cues.size(), before);
}

TEST (SimilarPanel, thePlugInLeavesPlayingToTheHost)
{
    auto processor = withSong (velmora::test::make_plugin());
    // The matches are set before the panel is built, because this test never calls refresh: the
    // buttons' states come from construction alone.
    setFourMatches (*processor);
    vm_app::SimilarPanel panel (*processor);
    EXPECT_FALSE (childNamed<juce::Button> (panel, "Play").isEnabled());
    EXPECT_FALSE (childNamed<juce::Button> (panel, "Play the time selection first").isEnabled());
    EXPECT_TRUE (childNamed<juce::Button> (panel, "Next").isEnabled());
}

} // namespace
