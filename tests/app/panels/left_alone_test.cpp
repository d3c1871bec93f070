// Left alone, the editor stops its timers. A choice made where the editor's own window does not
// see it (a menu is a window of its own, and so is the floating marker list) changes the
// picture without a word from the processor; it must still reach the screen at once. Each case
// waits until the timers have stopped, makes the choice as a person would, and looks at the
// X screen itself: a snapshot paints the editor afresh and would show the choice anyway.

#include "app/editor/EditorComponent.h"
#include "app/list/MarkerListPanel.h"
#include "app/look/ColourHelpers.h"
#include "app/look/Palette.h"
#include "app/panels/AutoMarkersPanel.h"
#include "app/timeline/TimelineView.h"
#include "core/editor/editor_model.h"
#include "tests/app/list/list_song.h"
#include "tests/app/panels/panels_support.h"
#include "tests/support/message_pump.h"

#include <cmath>
#include <string>

namespace
{

using velmora::test::countNear;
using velmora::test::WindowDriver;
using velmora::test::WindowFixture;

// Past the second the editor keeps ticking after the last event.
constexpr int leftAloneMs = 1500;
// A person sees a change within a few frames; the virtual display is slow to capture, not to draw.
constexpr int aFewFramesMs = 150;

/** Where no window of the tests lies on the virtual screen of 1920 x 1080. */
const juce::Point<int> awayFromEveryWindow { 1900, 1060 };

/** The screen area of the editor's song row, where the timeline draws markers and previews. */
juce::Rectangle<int> songRowOnScreen (vm_app::EditorComponent& editor)
{
    auto& timeline = editor.timeline();
    return timeline.localAreaToGlobal (timeline.rowLayout().song);
}

/** The window the last menu opened, which must be there. */
juce::Component& lastMenu (int windowsBefore)
{
    auto& desktop = juce::Desktop::getInstance();
    EXPECT_GT (desktop.getNumComponents(), windowsBefore) << "no menu";
    return *desktop.getComponent (desktop.getNumComponents() - 1);
}

TEST (EditorLeftAlone, AColourFromTheAutomaticPanelsMenuRecoloursThePreviewAtOnce)
{
    WindowFixture::movePointerTo (awayFromEveryWindow);
    velmora::test::EditorInWindow w (velmora::test::sixteenBars());
    w.clickIn (*w.editor, "Automatic");
    auto& panel = w.editor->autoMarkersPanel();
    w.clickIn (panel, "Bars");
    w.clickIn (panel, "One");
    ASSERT_FALSE (w.processor->editorModel().markerPreview.empty()) << "the bars' proposed markers";

    const juce::Colour orange (0xffe69f00u), green (0xff009e73u);
    const auto row = songRowOnScreen (*w.editor);
    const int windows = juce::Desktop::getInstance().getNumComponents();
    w.clickIn (panel, "swatch");
    WindowFixture::pump (leftAloneMs);
    const auto before = WindowFixture::captureScreen();
    ASSERT_TRUE (before.isValid());
    ASSERT_GT (countNear (before, row, orange, 2), 100) << "the preview is drawn in orange";
    ASSERT_EQ (countNear (before, row, green, 2), 0);

    auto& menu = lastMenu (windows);
    ASSERT_EQ (menu.getNumChildComponents(), static_cast<int> (vm_app::markerSwatches.size()));
    const auto menuArea = menu.getScreenBounds();
    auto& item = *menu.getChildComponent (2);
    ASSERT_EQ (juce::String (vm_app::markerSwatches[2].name), "Green");
    WindowDriver (item).click (item.getLocalBounds().getCentre().toFloat());
    WindowFixture::pump (aFewFramesMs);
    const auto after = WindowFixture::captureScreen();
    ASSERT_TRUE (after.isValid());
    velmora::test::keepSnapshot (after, "left_alone_preview_green");

    EXPECT_EQ (w.processor->autoMarkerForm().colour, std::optional<std::string> ("#009E73"));
    EXPECT_GT (countNear (after, row, green, 2), 100) << "the preview is drawn in green";
    EXPECT_EQ (countNear (after, row, orange, 2), 0) << "no orange mark is left";
    // Where the menu was, the screen shows the editor again.
    const auto editorNow = w.window->window().getScreenBounds();
    const auto shown = w.editor->createComponentSnapshot (w.editor->getLocalBounds(), true, 1.0f);
    const auto uncovered = menuArea.getIntersection (editorNow);
    int stale = 0;
    for (int y = uncovered.getY(); y < uncovered.getBottom(); ++y)
        for (int x = uncovered.getX(); x < uncovered.getRight(); ++x)
            if (! velmora::test::isNear (after.getPixelAt (x, y), shown.getPixelAt (x - editorNow.getX(), y - editorNow.getY()), 2))
                ++stale;
    EXPECT_LT (stale, uncovered.getWidth() * uncovered.getHeight() / 100) << "the closed menu is painted over";
}

TEST (EditorLeftAlone, ANumberTypedIntoTheAutomaticPanelShowsItsPreviewAtOnce)
{
    WindowFixture::movePointerTo (awayFromEveryWindow);
    velmora::test::EditorInWindow w (velmora::test::sixteenBars());
    w.clickIn (*w.editor, "Automatic");
    auto& panel = w.editor->autoMarkersPanel();
    w.clickIn (panel, "Bars");
    auto& every = velmora::test::childNamed<juce::TextEditor> (panel, "every");
    w.clickIn (panel, "every");
    ASSERT_TRUE (every.hasKeyboardFocus (false));
    every.selectAll();
    WindowFixture::pump (leftAloneMs);
    const auto row = songRowOnScreen (*w.editor);
    const auto before = WindowFixture::captureScreen();
    ASSERT_TRUE (before.isValid());

    // The field takes both keys, so they reach the editor only as they come up.
    WindowDriver keys (*w.editor);
    EXPECT_TRUE (keys.type (juce::KeyPress ('4', 0, '4')));
    EXPECT_TRUE (keys.type (juce::KeyPress (juce::KeyPress::returnKey)));
    WindowFixture::pump (aFewFramesMs);
    const auto after = WindowFixture::captureScreen();
    ASSERT_TRUE (after.isValid());
    velmora::test::keepSnapshot (after, "left_alone_every_four");

    ASSERT_EQ (w.processor->autoMarkerForm().every, 4);
    EXPECT_GT (velmora::test::countDiffering (before, after, row), 0) << "a mark every four bars, not every bar";
}

TEST (EditorLeftAlone, AFieldCommittedByLeavingTheWindowShowsItsPreviewAtOnce)
{
    // Each field of the panel that commits as it loses the focus, typed into without Return, and
    // each way the focus leaves the editor's window with no input over it: every pair.
    struct Field
    {
        const char* name;
        const char* kind; ///< the chip that shows the field
        const char* field;
        const char* typed;
        std::function<bool (vm_app::Processor&)> committed;
        bool drawn; ///< whether the preview on the timeline changes with it
    };
    const Field fields[] = {
        { "bars every", "Bars", "every", "3", [] (vm_app::Processor& p) { return p.autoMarkerForm().every == 3; }, true },
        // No marker stands near the bars to skip: this one changes only what the panel shows,
        // and commits all the same.
        { "skip near", "Bars", "near", "7", [] (vm_app::Processor& p) { return std::abs (p.autoMarkerForm().nearSeconds - 0.007) < 1e-9; },
          false },
    };
    struct Leaving
    {
        const char* name;
        bool ownWindow; ///< another window of ours takes the focus, not another program's
    };
    const Leaving ways[] = {
        { "a click in another program's window", false },
        { "another window of ours made active", true },
    };
    for (const auto& way : ways)
        for (const auto& c : fields)
        {
            const std::string name = std::string (c.name) + ", " + way.name;
            WindowFixture::movePointerTo (awayFromEveryWindow);
            velmora::test::EditorInWindow w (velmora::test::sixteenBars());
            w.processor->autoMarkerForm().skipNear = true; // so that its field takes keys
            juce::DocumentWindow* list = nullptr;
            if (way.ownWindow)
            {
                w.processor->setListShown (true);
                w.processor->setListFloating (true);
                w.editor->syncListWindow();
                WindowFixture::pump (100);
                list = w.editor->floatingListWindow();
                ASSERT_NE (list, nullptr) << name;
                // Below the editor's window, so that the screen shows both.
                list->setBounds (0, 790, 1040, 280);
                WindowFixture::pump (100);
            }
            w.clickIn (*w.editor, "Automatic");
            auto& panel = w.editor->autoMarkersPanel();
            w.clickIn (panel, c.kind);
            auto& field = velmora::test::childNamed<juce::TextEditor> (panel, c.field);
            ASSERT_TRUE (field.isShowing()) << name;
            w.clickIn (panel, c.field);
            ASSERT_TRUE (field.hasKeyboardFocus (false)) << name;
            field.selectAll();
            WindowDriver keys (*w.editor);
            for (const char* key = c.typed; *key != 0; ++key)
                EXPECT_TRUE (keys.type (juce::KeyPress (*key, 0, static_cast<juce::juce_wchar> (*key)))) << name;
            ASSERT_EQ (field.getText(), juce::String (c.typed)) << name;
            ASSERT_FALSE (c.committed (*w.processor)) << name << ": typing alone commits nothing";
            WindowFixture::pump (leftAloneMs);
            const auto row = songRowOnScreen (*w.editor);
            const auto before = WindowFixture::captureScreen();
            ASSERT_TRUE (before.isValid()) << name;

            // The pointer never comes back over the editor.
            if (list != nullptr)
                list->toFront (true);
            else
                WindowFixture::giveFocusAway();
            WindowFixture::pump (aFewFramesMs);
            const auto after = WindowFixture::captureScreen();
            ASSERT_TRUE (after.isValid()) << name;
            velmora::test::keepSnapshot (after, juce::String ("left_alone_focus_lost_") + c.field + (way.ownWindow ? "_own" : ""));

            ASSERT_FALSE (field.hasKeyboardFocus (false)) << name << ": the field kept the focus";
            ASSERT_TRUE (c.committed (*w.processor)) << name << ": the field committed as it lost the focus; it holds \"" << field.getText() << "\"";
            if (c.drawn)
            {
                EXPECT_GT (velmora::test::countDiffering (before, after, row), 0) << name << ": the new preview is drawn";
            }
        }
}

TEST (EditorLeftAlone, AMarkerPickedInTheFloatingListShowsOnTheTimelineAtOnce)
{
    WindowFixture::movePointerTo (awayFromEveryWindow);
    velmora::test::EditorInWindow w (velmora::test::list_song());
    auto& editor = *w.editor;
    w.processor->setListShown (true);
    w.processor->setListFloating (true);
    editor.syncListWindow();
    WindowFixture::pump (100);
    auto* list = editor.floatingListWindow();
    ASSERT_NE (list, nullptr);
    // Below the editor's window, so that the screen shows both.
    list->setBounds (0, 790, 1040, 280);
    auto& panel = editor.markerListPanel();
    const auto chorus = panel.cellBounds (2, vm_app::MarkerListPanel::name).getCentre().toFloat();
    // The pointer leaves the editor for the list and rests there before the click.
    WindowDriver (panel).move (chorus);
    WindowFixture::pump (leftAloneMs);

    const auto row = songRowOnScreen (editor);
    const auto before = WindowFixture::captureScreen();
    ASSERT_TRUE (before.isValid());
    WindowDriver (panel).click (chorus);
    WindowFixture::pump (aFewFramesMs);
    const auto after = WindowFixture::captureScreen();
    ASSERT_TRUE (after.isValid());
    velmora::test::keepSnapshot (after, "left_alone_list_pick");

    ASSERT_EQ (w.processor->editorModel().selectedIds, std::vector<std::int64_t> { 3 }) << "Chorus";
    EXPECT_GT (velmora::test::countDiffering (before, after, row), 0) << "the chosen marker and the playhead are drawn";
}

TEST (EditorLeftAlone, ATipStillComesWhereThePointerRestsAfterTheWindowWasLeftAlone)
{
    WindowFixture::movePointerTo (awayFromEveryWindow);
    velmora::test::EditorInWindow w (velmora::test::sixteenBars());
    // Long enough for the timers to stop and what only input needs to go with them.
    WindowFixture::pump (4000);

    auto& open = velmora::test::childNamed<juce::Component> (*w.editor, "Open");
    WindowFixture::movePointerTo (open.getScreenBounds().getCentre());
    const auto tip = [&]() -> juce::TooltipWindow* {
        for (auto* child : w.editor->getChildren())
            if (auto* window = dynamic_cast<juce::TooltipWindow*> (child); window != nullptr && window->isVisible())
                return window;
        return nullptr;
    };
    ASSERT_TRUE (velmora::test::pump_until ([&] { return tip() != nullptr; }, 300)) << "no tip over Open";
    WindowFixture::pump (aFewFramesMs);
    const auto screen = WindowFixture::captureScreen();
    ASSERT_TRUE (screen.isValid());
    velmora::test::keepSnapshot (screen, "left_alone_tip");
    EXPECT_GT (countNear (screen, tip()->getScreenBounds(), vm_app::palette::tooltip, 2), 200) << "the tip is drawn";
    WindowFixture::movePointerTo (awayFromEveryWindow);
}

} // namespace
