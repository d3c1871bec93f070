// The side panels in the editor, through the editor's window at 1320 x 760: the side tabs put
// them in the side content, and what is clicked in them reaches the processor and comes back
// through the editor's refresh.

#include "app/editor/EditorComponent.h"
#include "app/panels/AutoMarkersPanel.h"
#include "app/panels/SimilarPanel.h"
#include "app/timeline/TimelineDrawing.h"
#include "app/timeline/TimelineView.h"
#include "core/editing/command.h"
#include "tests/app/panels/panels_support.h"

#include <cmath>

namespace
{

using velmora::test::childNamed;
using velmora::test::setFourMatches;
using velmora::test::countNear;
using velmora::test::hexOf;
using velmora::test::pixelAt;
using velmora::test::WindowFixture;

/** Sixteen 4/4 bars of 2 s from 0.5 s, with user sections at the given bar starts. */
std::shared_ptr<const velmora::LoadedSong> barsWithSections (const std::vector<double>& sectionTimes)
{
    auto map = velmora::test::build_map (std::vector<velmora::test::BarSpec> (16), 0.5, 0.5);
    std::int64_t id = 0;
    for (const double t : sectionTimes)
    {
        ++id;
        auto s = velmora::test::section (id, t, "Part " + std::to_string (id));
        s.barId = static_cast<std::int64_t> (std::lround ((t - 0.5) / 2.0)) + 1;
        s.onGrid = true;
        map.sections.push_back (s);
    }
    map.raise_next_ids();
    return velmora::test::song_of (std::move (map));
}

/** The editor in its window, with the side tabs and the song's marker count at hand. */
struct EditorWindow : velmora::test::EditorInWindow
{
    using EditorInWindow::EditorInWindow;

    void clickTab (const juce::String& name) { clickIn (*editor, name); }

    /** Makes the time selection as a person does: I with the playhead at `in`, O at `out`. */
    void selectWithKeys (double in, double out)
    {
        processor->setPlayhead (in);
        driver->key (juce::KeyPress ('i', 0, 'i'));
        processor->setPlayhead (out);
        driver->key (juce::KeyPress ('o', 0, 'o'));
    }
    [[nodiscard]] std::size_t cueCount() const { return processor->currentSong().first->map->cues.size(); }
};

TEST (EditorSidePanels, theTabsPutOnePanelInTheSideContentInPlaceOfTheSongsFacts)
{
    EditorWindow w (velmora::test::sixteenBars());
    auto& autoPanel = w.editor->autoMarkersPanel();
    auto& similar = w.editor->similarPanel();
    EXPECT_FALSE (autoPanel.isVisible());
    EXPECT_FALSE (similar.isVisible());

    w.clickTab ("Automatic");
    EXPECT_TRUE (w.processor->autoMarkersShown());
    EXPECT_TRUE (autoPanel.isVisible());
    EXPECT_FALSE (autoPanel.getBounds().isEmpty());
    EXPECT_EQ (autoPanel.getBounds(), w.editor->regions().sideContent);
    EXPECT_TRUE (w.editor->regions().factsView.isEmpty()) << "the facts give the panel their room";

    w.clickTab ("Similar");
    EXPECT_FALSE (autoPanel.isVisible());
    EXPECT_TRUE (similar.isVisible());
    EXPECT_EQ (similar.getBounds(), w.editor->regions().sideContent);

    // Suggest cues opens the automatic markers on their suggestions.
    w.clickTab ("Suggest cues");
    EXPECT_TRUE (autoPanel.isVisible());
    EXPECT_FALSE (similar.isVisible());
    EXPECT_TRUE (childNamed<juce::Button> (autoPanel, "Suggested").getToggleState());

    // In the smallest editor the panel still fits its side content, Add on its bottom edge.
    w.editor->setSize (1000, 640);
    WindowFixture::pump (40);
    velmora::test::keepSnapshot (w.window->snapshot(), "editor_auto_markers_small");
    EXPECT_EQ (autoPanel.getBounds(), w.editor->regions().sideContent);
    const auto& add = childNamed<juce::Component> (autoPanel, "Add");
    EXPECT_TRUE (add.isVisible());
    EXPECT_LE (add.getBottom(), autoPanel.getHeight());
    w.editor->setSize (1320, 760);
    WindowFixture::pump (40);

    w.clickTab ("Song");
    EXPECT_FALSE (similar.isVisible());
    EXPECT_FALSE (autoPanel.isVisible());
    EXPECT_FALSE (w.editor->regions().factsView.isEmpty());

    // Folding the side panel hides the open panel with it.
    w.clickTab ("Similar");
    w.editor->setSideFolded (true);
    WindowFixture::pump (40);
    EXPECT_FALSE (similar.isVisible());
    w.editor->setSideFolded (false);
    WindowFixture::pump (40);
    EXPECT_TRUE (similar.isVisible());
}

TEST (EditorSidePanels, barsProposeSixteenMarkersOnTheTimelineAndAddThemAsOneStep)
{
    EditorWindow w (velmora::test::sixteenBars());
    w.clickTab ("Automatic");
    auto& panel = w.editor->autoMarkersPanel();
    w.clickIn (panel, "Bars");
    EXPECT_TRUE (w.editor->hasKeyboardFocus (false)) << "the editor keeps the keys, not the panel's first field";

    auto& add = childNamed<juce::TextButton> (panel, "Add");
    EXPECT_EQ (add.getButtonText(), "Add 16 markers");
    const auto image = w.window->snapshot();
    velmora::test::keepSnapshot (image, "editor_auto_markers_bars");
    const auto addArea = w.editor->getLocalArea (&panel, add.getBounds());
    EXPECT_EQ (hexOf (pixelAt (image, addArea.getX() + 8, addArea.getCentreY())), "ff8c9eff");

    // Each proposed marker's diamond sits on the song band's top, in the marker's colour.
    const auto& preview = w.processor->editorModel().markerPreview;
    ASSERT_EQ (preview.size(), 16u);
    auto& timeline = w.editor->timeline();
    const auto song = timeline.rowLayout().song + timeline.getPosition();
    int drawn = 0;
    for (const auto& p : preview)
    {
        const int x = timeline.getX() + static_cast<int> (std::lround (w.processor->editorModel().x_of_time (p.t)));
        const juce::Rectangle<int> diamond (x - 6, song.getY() + 14 - 7, 14, 14);
        if (countNear (image, diamond, vm_app::markerColour (p.colour), 40) >= 6)
            ++drawn;
    }
    EXPECT_GE (drawn, 15) << "a diamond for each proposed marker on screen";

    const auto before = w.cueCount();
    w.clickIn (panel, "Add");
    EXPECT_EQ (w.cueCount(), before + 16);
    EXPECT_TRUE (w.processor->undo());
    EXPECT_EQ (w.cueCount(), before) << "one undo step takes all sixteen back";
}

TEST (EditorSidePanels, suggestionsWhoseSectionsWentAwayAreOfferedForRemoval)
{
    EditorWindow w (barsWithSections ({ 0.5, 8.5, 16.5, 24.5 }));
    w.clickTab ("Automatic");
    auto& panel = w.editor->autoMarkersPanel();
    w.clickIn (panel, "Suggested");
    auto& form = w.processor->autoMarkerForm();
    form.fills = form.hits = form.vocals = false;
    form.sections = true;
    w.editor->refresh();
    auto& add = childNamed<juce::TextButton> (panel, "Add");
    ASSERT_EQ (add.getButtonText(), "Add 4 markers");
    w.clickIn (panel, "Add");
    ASSERT_EQ (w.cueCount(), 4u) << w.processor->statusLine();

    for (const std::int64_t id : { 2, 3, 4 })
        ASSERT_TRUE (w.processor->run (velmora::DeleteSection { id }, velmora::AddedAt::editor, false));
    WindowFixture::pump (40);
    EXPECT_EQ (add.getButtonText(), "Remove 3 markers");
    EXPECT_TRUE (add.isEnabled());
    w.clickIn (panel, "Add");
    EXPECT_EQ (w.cueCount(), 1u);
}

TEST (EditorSidePanels, aClickInTheSecondRowsTickColumnTicksItAndLeavesThePlayhead)
{
    EditorWindow w (velmora::test::sixteenBars());
    w.clickTab ("Similar");
    setFourMatches (*w.processor);
    w.editor->refresh();
    auto& panel = w.editor->similarPanel();
    ASSERT_EQ (panel.rows.size(), 4u);

    const double playhead = w.processor->editorModel().playhead;
    const auto list = w.editor->getLocalArea (&panel, panel.listArea());
    const juce::Point<int> tick (list.getX() + 12, list.getY() + 22 + 11);
    w.driver->click (tick.toFloat());
    WindowFixture::pump (40);
    EXPECT_EQ (w.processor->similarSession().ticked_count(), 1u);
    EXPECT_DOUBLE_EQ (w.processor->editorModel().playhead, playhead);
    const auto image = w.window->snapshot();
    velmora::test::keepSnapshot (image, "editor_similar_ticked");
    EXPECT_EQ (hexOf (pixelAt (image, tick.x, tick.y)), "ffff79c6");
}

TEST (EditorSidePanels, iAndOMakeTheSelectionAndARunningSearchShowsItsStageAndPercent)
{
    EditorWindow w (velmora::test::sixteenBars());
    w.holdJobs();
    w.clickTab ("Similar");
    auto& panel = w.editor->similarPanel();
    // I and O at the playhead make the selection, and the open panel shows it at once.
    w.selectWithKeys (0.5, 2.5);
    EXPECT_EQ (panel.selectionText(), "Time selection: 0:00.50 to 0:02.50 (2.00 s)");
    w.clickIn (panel, "Find similar");
    const auto search = w.processor->runningSearch();
    ASSERT_NE (search, nullptr);
    search->progress = 0.42;
    WindowFixture::pump (100); // the editor's timer refreshes the open panel
    EXPECT_EQ (panel.resultText(), "Comparing the rhythm...  42 %");
    EXPECT_EQ (childNamed<juce::Button> (panel, "Find similar").getButtonText(), "Stop");
    w.processor->cancelFindSimilar();
}

TEST (EditorSidePanels, ASearchLeftAloneStillShowsItsProgressOnTheScreen)
{
    EditorWindow w (velmora::test::sixteenBars());
    w.holdJobs();
    w.clickTab ("Similar");
    auto& panel = w.editor->similarPanel();
    w.selectWithKeys (0.5, 2.5);
    w.clickIn (panel, "Find similar");
    const auto search = w.processor->runningSearch();
    ASSERT_NE (search, nullptr);
    // Past the second the editor keeps ticking after the last event: only the running job can
    // keep its timer going, and the job tells nobody of its progress.
    WindowFixture::pump (1500);
    const auto before = w.window->snapshot();
    search->progress = 0.42;
    WindowFixture::pump (200);
    const auto after = w.window->snapshot();
    velmora::test::keepSnapshot (after, "editor_search_left_alone");
    EXPECT_EQ (panel.resultText(), "Comparing the rhythm...  42 %");
    const auto area = w.editor->getLocalArea (&panel, panel.getLocalBounds());
    EXPECT_GT (velmora::test::countDiffering (before, after, area), 0) << "the new percent is drawn";
    w.processor->cancelFindSimilar();
}

} // namespace
