/*
 * Checks the editor's frame in two ways: by calling its methods and callbacks directly, and by
 * putting it in a window and reading the painted pixels. The direct tests cover the caption's hit
 * codes, the side divider's drags and the layout saves they cause, which a listener on the
 * processor counts. The window tests change the editor, pump the waiting messages so that it
 * repaints, and only then take a snapshot, which they search for palette colours in areas the
 * editor itself reports. Positions inside a box have to be shifted by the box's own place before
 * they fit the snapshot.
 */
#include "app/boxes/KeysBox.h"
#include "app/editor/EditorTexts.h"
#include "app/editor/FactsPanel.h"
#include "app/editor/SettingsBox.h"
#include "app/editor/StatusPanel.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"
#include "tests/app/editor/editor_support.h"
#include "tests/support/window_driver.h"
#include "tests/support/window_fixture.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::childNamed;
using velmora::test::countDiffering;
using velmora::test::countNear;
using velmora::test::EditorUnderTest;
using velmora::test::hexOf;
using velmora::test::isNear;
using velmora::test::pixelAt;
using velmora::test::WindowFixture;
using Wrapper = juce::AudioProcessor::WrapperType;
namespace palette = vm_app::palette;

vm_app::WindowControls quietControls()
{
    // Static, so that the frame outlives every editor its controls are handed to.
    static velmora::test::FrameControls frame; // these tests never change full screen
    return frame.controls();
}

/** Counts the processor's saves of its layout as its listeners hear them. */
struct SaveCounter : vm_app::Processor::Listener
{
    // Registers for its own lifetime and holds only a reference, so it has to be declared after
    // the editor under test and is then destroyed before the processor. Each change the processor
    // announces counts as one.
    explicit SaveCounter (vm_app::Processor& p) : processor (p) { processor.addListener (this); }
    ~SaveCounter() override { processor.removeListener (this); }
    void processorChanged() override { ++saves; }

    vm_app::Processor& processor;
    int saves = 0;
};

juce::Point<float> centreOf (const juce::Component& c)
{
    // The bounds are relative to the parent, so for a direct child of the editor the result is a
    // point in editor coordinates.
    return c.getBounds().getCentre().toFloat();
}

TEST (EditorFrame, CaptionHitTestFollowsTheButtonsAndControls)
{
    EditorUnderTest plugIn (Wrapper::wrapperType_VST3);
    plugIn.editor->setSize (1320, 760);
    // The second point lies at the right end, where window buttons would be. Without controls the
    // plug-in's editor has no caption of its own, so both points give 0.
    for (const auto point : { juce::Point<float> (660.0f, 4.0f), juce::Point<float> (1300.0f, 20.0f) })
        EXPECT_EQ (plugIn.editor->hitTestCaption (point), 0) << "without window controls";

    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    t.editor->setSize (1320, 760);
    t.editor->setWindowControls (quietControls());
    auto& e = *t.editor;
    struct Case { const char* name; juce::Point<float> point; int code; };
    // The codes are 1 for free caption, 2 to 4 for minimise, maximise and close, and 0 for
    // everything that is not the window's to handle. The readout gives 0 although it ignores the
    // mouse, so the test cannot simply look for the component under the pointer.
    const Case cases[] = {
        { "minimise", centreOf (childNamed<vm_app::WindowButton> (e, "Minimise")), 2 },
        { "maximise", centreOf (childNamed<vm_app::WindowButton> (e, "Maximise")), 3 },
        { "close", centreOf (childNamed<vm_app::WindowButton> (e, "Close")), 4 },
        { "free caption above the buttons", { 660.0f, 3.0f }, 1 },
        { "Settings", centreOf (childNamed<juce::Component> (e, "Settings")), 0 },
        { "the readout, which ignores the mouse", centreOf (e.readout()), 0 },
        { "below the caption", { 660.0f, 60.0f }, 0 },
        { "left of the editor", { -1.0f, 10.0f }, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (e.hitTestCaption (c.point), c.code) << c.name;
}

TEST (EditorFrame, SideDividerFoldsBelow200AndComesBackAtTheOldWidthWithOneSave)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& e = *t.editor;
    e.setSize (1320, 760);
    // Made after the size is set, so that only what the divider does is counted.
    SaveCounter counter (*t.processor);
    auto& divider = e.sideDivider();
    const auto generation = t.processor->layoutGeneration();
    ASSERT_EQ (e.regions().side.getWidth(), 300);

    divider.onDragStart();
    // Distances count from the press, and moving right narrows the panel: 300 - 101 = 199, just
    // under the limit of 200, so it folds to its 24-pixel column.
    divider.onDrag (101); // 199 wide: folds
    EXPECT_EQ (e.regions().side.getWidth(), 24);
    EXPECT_TRUE (childNamed<juce::Component> (e, "Show the side panel").isVisible());
    EXPECT_FALSE (childNamed<juce::Component> (e, "Song").isVisible());
    EXPECT_TRUE (t.processor->uiLayout().sideCollapsed);
    EXPECT_EQ (t.processor->uiLayout().sideWidth, 300) << "the width to come back at";
    // 300 - 60 = 240 is past the folding limit but under the narrowest open width, so the panel
    // opens at 264. The fold is thus decided at 200 and the width limited afterwards.
    divider.onDrag (60); // back to 240 wide: open at the narrowest
    EXPECT_EQ (e.regions().side.getWidth(), 264);
    divider.onDrag (0);
    EXPECT_EQ (e.regions().side.getWidth(), 300);
    EXPECT_FALSE (t.processor->uiLayout().sideCollapsed);
    EXPECT_EQ (counter.saves, 0) << "nothing saved while dragging";
    // At this size the layout follows the pointer, so its generation rises during the drag while
    // the save waits for the release.
    EXPECT_GT (t.processor->layoutGeneration(), generation) << "a live layout";
    divider.onDragEnd();
    EXPECT_EQ (counter.saves, 1);

    divider.onDoubleClick();
    // The double click stores 0 in place of a width, not the 300 pixels the panel happened to
    // have.
    EXPECT_EQ (t.processor->uiLayout().sideWidth, 0);
}

TEST (EditorFrame, ALargeWindowMovesOnlyTheBarUntilTheRelease)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& e = *t.editor;
    // 2560 x 1440 is above the area up to which the layout runs live, so a drag here moves only
    // the divider.
    e.setSize (2560, 1440);
    ASSERT_FALSE (e.isLiveLayout());
    SaveCounter counter (*t.processor);
    auto& divider = e.sideDivider();
    const auto generation = t.processor->layoutGeneration();
    const int startX = divider.getX();
    const auto side = e.regions().side;

    divider.onDragStart();
    divider.onDrag (-100);
    // The second distance replaces the first: the bar ends 150 pixels left of its start, not 250.
    divider.onDrag (-150);
    EXPECT_EQ (divider.getX(), startX - 150);
    EXPECT_EQ (e.regions().side, side);
    EXPECT_EQ (t.processor->layoutGeneration(), generation);
    EXPECT_EQ (counter.saves, 0);

    divider.onDragEnd();
    // Exactly one step up: both moves end in a single new layout, made on release.
    EXPECT_EQ (t.processor->layoutGeneration(), generation + 1);
    EXPECT_EQ (counter.saves, 1);
    // Moving left widens the panel: 300 + 150 = 450.
    EXPECT_EQ (t.processor->uiLayout().sideWidth, 450);
    EXPECT_EQ (e.regions().side.getWidth(), 450);
}

TEST (EditorFrame, FoldingAndResettingAreSavedInBothDeliverables)
{
    for (const auto type : { Wrapper::wrapperType_Standalone, Wrapper::wrapperType_VST3 })
    {
        SCOPED_TRACE (type == Wrapper::wrapperType_VST3 ? "plug-in" : "standalone");
        EditorUnderTest t (type);
        auto& e = *t.editor;
        e.setSize (1320, 760);
        SaveCounter counter (*t.processor);
        // Asking for the state the panel already has must not count as a change, or every such
        // call would write the layout again.
        e.setSideFolded (false);
        EXPECT_EQ (counter.saves, 0) << "unfolded already";
        e.setSideFolded (true);
        EXPECT_EQ (counter.saves, 1);
        EXPECT_EQ (e.regions().side.getWidth(), 24);
        EXPECT_TRUE (t.processor->layoutForState().sideCollapsed) << "the copy the saved state is written from";
        e.resetLayout();
        EXPECT_EQ (counter.saves, 2);
        // A reset gives back a default layout, unfolded and without stored sizes of the user's.
        // The second reset finds nothing to change and so saves nothing.
        EXPECT_TRUE (t.processor->uiLayout() == vm_app::UiLayout {});
        e.resetLayout();
        EXPECT_EQ (counter.saves, 2) << "nothing changed, nothing saved";
    }
}

TEST (EditorFrame, TheKeysBoxIsBuiltAnewOnShowingAndItsCloseHidesIt)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& e = *t.editor;
    e.setSize (1320, 760);
    ASSERT_NE (e.keysBoxIfAny(), nullptr);
    EXPECT_FALSE (e.keysBoxIfAny()->isVisible());
    e.showKeys (true);
    // Fetched again after showing, because showing builds a new box and a pointer from before
    // could be left dangling.
    auto* box = e.keysBoxIfAny();
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->isVisible());
    // 660 - 470 = 190: the card is 940 wide and centred in the window.
    EXPECT_EQ (box->getX(), 1320 / 2 - 940 / 2);
    EXPECT_GE (box->getY(), 52);
    EXPECT_TRUE (childNamed<juce::Button> (e, "Shortcuts").getToggleState());
    // The button is found by its type and text among the box's children; if several matched, the
    // last would be taken.
    juce::TextButton* close = nullptr;
    for (auto* c : box->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (c); b != nullptr && b->getButtonText() == "Close")
            close = b;
    ASSERT_NE (close, nullptr);
    // Runs the handler directly, without a mouse event.
    close->onClick();
    // The handler belongs to a button inside the box. Destroying the box there would destroy the
    // button while its own callback is still running, so the box is only hidden.
    EXPECT_EQ (e.keysBoxIfAny(), box) << "closing from its own button keeps the box alive";
    EXPECT_FALSE (box->isVisible());
    EXPECT_FALSE (childNamed<juce::Button> (e, "Shortcuts").getToggleState());
}

TEST (EditorFrame, FactsPanelHeightsAndTooltipBands)
{
    using Panel = vm_app::EditorComponent::FactsPanel;
    Panel empty (false);
    // Without rows the height is 0, so an empty panel does not keep even the 4 pixels above its
    // first row.
    empty.setRows ({}, {});
    empty.layoutRows (300);
    EXPECT_EQ (empty.getHeight(), 0);

    Panel panel (false);
    Panel compact (true);
    std::vector<vm_app::FactRow> rows { { "Tempo", "120.0 BPM", "steady" }, { "Bars", "64", "" } };
    const std::map<std::string, std::string> tips { { "Tempo", "The song's tempo" } };
    panel.setRows (rows, tips);
    panel.layoutRows (300);
    compact.setRows (rows, {});
    compact.layoutRows (300);
    // One line of 12 px and of 11 px text: each row is that line + 17 + 12 (compact + 6).
    const int line12 = juce::roundToInt (panel.heightFor (300) - 4 - 2 * 29) / 2;
    EXPECT_GT (line12, 10);
    EXPECT_EQ (panel.getHeight(), panel.heightFor (300));
    EXPECT_LT (compact.getHeight(), panel.getHeight());
    EXPECT_EQ (panel.getWidth(), 300);

    // The first row begins 4 pixels down, so 5 lies in it and 2 does not. The last pixel of the
    // panel belongs to "Bars", which has no tooltip.
    EXPECT_EQ (panel.tooltipAt (5), "The song's tempo");
    EXPECT_EQ (panel.tooltipAt (panel.getHeight() - 1), "") << "a row without a tooltip";
    EXPECT_EQ (panel.tooltipAt (2), "") << "above the first row";
    EXPECT_EQ (panel.tooltipAt (panel.getHeight() + 5), "") << "below the panel";
}

/** A mouse event on the divider at x, y, pressed at (0, 0). */
juce::MouseEvent mouseAt (vm_app::Divider& d, float x, float y, juce::ModifierKeys mods, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    // The final argument says whether the mouse moved since the press, so a press or double click
    // at (0, 0) counts as still and any other place as a drag.
    return { juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &d, &d,
             now, { 0.0f, 0.0f }, now, clicks, x != 0.0f || y != 0.0f };
}

TEST (EditorFrame, ADividerReportsItsGestureAlongItsAxis)
{
    for (const bool vertical : { true, false })
    {
        vm_app::Divider d ("d", vertical);
        EXPECT_EQ (d.getMouseCursor() == juce::MouseCursor::LeftRightResizeCursor, vertical);
        std::vector<std::string> heard;
        d.onDragStart = [&] { heard.push_back ("start"); };
        d.onDrag = [&] (int distance) { heard.push_back (std::to_string (distance)); };
        d.onDragEnd = [&] { heard.push_back ("end"); };
        d.onDoubleClick = [&] { heard.push_back ("double"); };
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

        d.mouseDown (mouseAt (d, 0.0f, 0.0f, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 1));
        // The drag carries the left button on purpose. It has to be ignored because the press
        // before it started no gesture, not because of its own modifiers.
        d.mouseDrag (mouseAt (d, 5.0f, 7.0f, left, 1));
        EXPECT_TRUE (heard.empty()) << "a right button drags nothing";

        d.mouseDown (mouseAt (d, 0.0f, 0.0f, left, 1));
        d.mouseDrag (mouseAt (d, 5.0f, 7.0f, left, 1));
        d.mouseUp (mouseAt (d, 5.0f, 7.0f, {}, 1));
        // A second release without a press in between must not report another end.
        d.mouseUp (mouseAt (d, 5.0f, 7.0f, {}, 1));
        d.mouseDown (mouseAt (d, 0.0f, 0.0f, left, 1));
        // Arrives while the press before it is still open, so the divider has to end that drag
        // first and then report the double click. A listener thus hears an end for every start.
        d.mouseDoubleClick (mouseAt (d, 0.0f, 0.0f, left, 2));
        // The drag to (5, 7) gives 5 for a vertical divider, which moves sideways, and 7 for a
        // horizontal one.
        const std::vector<std::string> expected { "start", vertical ? "5" : "7", "end", "start", "end", "double" };
        EXPECT_EQ (heard, expected) << (vertical ? "vertical" : "horizontal");
        EXPECT_FALSE (d.isDragging());
    }
}

TEST (EditorFrame, StatusCardFillsItsTrackByThePercent)
{
    vm_app::Look look;
    struct Case { int percent; int filledFrom; int filledTo; };
    // The card is 520 wide: the track runs from 24, 356 px wide. Without a percent, or with only
    // the 0 a stage starts with, a stretch of at most a quarter of it sweeps along (EditorWaiting
    // shows it moving on the screen).
    const Case cases[] = { { -1, 0, 90 }, { 0, 0, 90 }, { 50, 170, 186 }, { 100, 350, 357 }, { 150, 350, 357 } };
    for (const auto& c : cases)
    {
        vm_app::EditorComponent::StatusPanel panel ([] {});
        panel.setLookAndFeel (&look);
        panel.setSize (520, 128);
        panel.setProgress ({ "Song.wav", "Finding the beats", c.percent });
        EXPECT_EQ (panel.cancelButton().getBounds(), juce::Rectangle<int> (396, 78, 100, 30));
        // Scale 1 makes one image pixel one component pixel, so the card's layout numbers can be
        // used on the image as they are.
        const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), false, 1.0f);
        // One row of pixels through the track; the number of accent pixels in it is the length of
        // the fill.
        const int filled = countNear (image, { 24, 93, 356, 1 }, palette::accent, 8);
        EXPECT_GE (filled, c.filledFrom) << c.percent << " %";
        EXPECT_LE (filled, c.filledTo) << c.percent << " %";
        EXPECT_GT (countNear (image, { 24, 18, 472, 26 }, palette::text, 30), 20) << "no title";
        panel.setLookAndFeel (nullptr);
    }
}

//==================================================================================================
struct Size
{
    int width;
    int height;
};

/** The bounding box of pixels near colour in area. */
juce::Rectangle<int> inkOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    // The edges start swapped, left at the far right and right at the far left, so the first
    // matching pixel sets all four. Right and bottom lie one past the last match: a single pixel
    // at x = 10 gives 10 and 11, a width of 1. Without a match right stays left of left and the
    // result is empty.
    int left = area.getRight(), right = area.getX(), top = area.getBottom(), bottom = area.getY();
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isNear (pixelAt (image, x, y), colour, tolerance))
            {
                left = std::min (left, x);
                right = std::max (right, x + 1);
                top = std::min (top, y);
                bottom = std::max (bottom, y + 1);
            }
    return right > left ? juce::Rectangle<int> (left, top, right - left, bottom - top) : juce::Rectangle<int>();
}

/** Pixels of area brighter than the dark surfaces (any text or icon). */
int brightPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    // Brightness here is that of the strongest colour channel, so a saturated colour counts as
    // well as white or grey text.
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (pixelAt (image, x, y).getBrightness() > 0.45f)
                ++n;
    return n;
}

TEST (EditorFrameWindow, SurfacesCardsTabsAndTheEmptySongText)
{
    for (const auto size : { Size { 1320, 760 }, Size { 1100, 680 } })
    {
        SCOPED_TRACE (std::to_string (size.width) + " x " + std::to_string (size.height));
        EditorUnderTest t (Wrapper::wrapperType_Standalone);
        auto& e = *t.editor;
        e.setWindowControls (quietControls());
        const WindowFixture fixture (e, size.width, size.height);
        const auto shot = fixture.snapshot();
        velmora::test::keepSnapshot (shot, "editor frame " + juce::String (size.width));
        const auto& r = e.regions();

        EXPECT_EQ (hexOf (pixelAt (shot, 2, 2)), hexOf (palette::window));
        // The right and bottom edges of a rectangle lie one past its last pixel, hence the steps
        // back by 1. The card's corners are rounded, so the window colour has to show at all four.
        const auto main = r.mainArea;
        for (const auto corner : { main.getTopLeft(), main.getTopRight() - juce::Point<int> (1, 0),
                                   main.getBottomLeft() - juce::Point<int> (0, 1),
                                   main.getBottomRight() - juce::Point<int> (1, 1) })
            EXPECT_TRUE (isNear (pixelAt (shot, corner.x, corner.y), palette::window, 2))
                << "a corner outside the card at " << corner.x << ", " << corner.y << ": "
                << hexOf (pixelAt (shot, corner.x, corner.y));
        // Taken 20 pixels in from the track strip's right end, at half height, to hit bare panel.
        EXPECT_EQ (hexOf (pixelAt (shot, r.trackStrip.getRight() - 20, main.getCentreY())), hexOf (palette::panel));
        EXPECT_TRUE (isNear (pixelAt (shot, main.getX(), main.getCentreY()), palette::separator, 3))
            << hexOf (pixelAt (shot, main.getX(), main.getCentreY()));

        EXPECT_EQ (hexOf (pixelAt (shot, r.side.getX() + 6, r.side.getCentreY())), hexOf (palette::window));
        for (const auto tab : { r.songTab, r.automaticTab, r.similarTab })
            EXPECT_GT (brightPixels (shot, tab), 8) << "no text in a tab";

        const auto swatch = childNamed<juce::Component> (e, "Colour").getBounds();
        EXPECT_GT (countNear (shot, swatch, palette::textDisabled, 4), 40) << "no disabled swatch";

        const auto& tl = r.timeline;
        // The two lines of the empty timeline are searched apart: a strip 28 high moved up by 14
        // from the centre and one 24 high moved down by 18. In a timeline 400 high starting at 0
        // they cover 172 to 200 and 206 to 230, so neither picks up the other's ink.
        const juce::Rectangle<int> first (tl.getX(), tl.getY() + (tl.getHeight() - 28) / 2 - 14, tl.getWidth(), 28);
        const juce::Rectangle<int> second (tl.getX(), tl.getY() + (tl.getHeight() - 24) / 2 + 18, tl.getWidth(), 24);
        const auto ink1 = inkOf (shot, first, palette::text, 30);
        const auto ink2 = inkOf (shot, second, palette::textDim, 30);
        ASSERT_FALSE (ink1.isEmpty());
        ASSERT_FALSE (ink2.isEmpty());
        // Ink is compared instead of text bounds, and glyphs do not fill their box evenly, so the
        // centre may be off by 4.
        EXPECT_NEAR (ink1.getCentreX(), tl.getCentreX(), 4);
        EXPECT_NEAR (ink2.getCentreX(), tl.getCentreX(), 4);
        EXPECT_GT (ink1.getWidth(), ink2.getWidth() / 3);

        const auto screen = WindowFixture::captureScreen();
        ASSERT_TRUE (screen.isValid());
        // What stands on the screen has to match the editor's own painting pixel for pixel; an
        // area that was not repainted in the window would show up here.
        EXPECT_EQ (countDiffering (screen, shot, { size.width, size.height }), 0);
    }
}

TEST (EditorFrameWindow, ATitleBreaksOnlyAtASeparatorAndThenHidesTheSubtitle)
{
    struct Case { const char* title; bool broken; };
    const Case cases[] = { { "Averyveryverylongsongtitlewithoutanyplacetobreakitatall", false },
                           { "A very long song title, played live at the old town hall", true } };
    for (const auto& c : cases)
    {
        EditorUnderTest t (Wrapper::wrapperType_Standalone);
        auto& e = *t.editor;
        const WindowFixture fixture (e, 1320, 760);
        e.setSongTitle (c.title);
        // Lets the waiting repaint run; without it the snapshot might still show the state before
        // the new title.
        WindowFixture::pump();
        const auto shot = fixture.snapshot();
        const auto area = e.titleArea();
        ASSERT_FALSE (area.isEmpty());
        const auto firstLine = area.withHeight (17);
        const auto secondLine = area.withTrimmedTop (18);
        EXPECT_GT (countNear (shot, firstLine, palette::text, 30), 20) << c.title;
        // The same threshold is used for both outcomes: a broken title puts bright ink in the
        // second line, while an unbroken one leaves that line to the subtitle.
        EXPECT_EQ (countNear (shot, secondLine, palette::text, 30) > 20, c.broken) << c.title;
        // The subtitle "No song open" is faint: some ink, none of it as bright as the title.
        if (! c.broken)
        {
            EXPECT_GT (countNear (shot, secondLine, palette::textFaint, 40), 4) << c.title << ": subtitle";
        }
        velmora::test::keepSnapshot (shot.getClippedImage (area), juce::String ("title ") + (c.broken ? "broken" : "whole"));
    }
}

TEST (EditorFrameWindow, AFoldedSidePanelIsAColumnWithItsChevron)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& e = *t.editor;
    const WindowFixture fixture (e, 1320, 760);
    e.setSideFolded (true);
    WindowFixture::pump();
    const auto shot = fixture.snapshot();
    velmora::test::keepSnapshot (shot, "editor folded");
    const auto side = e.regions().side;
    EXPECT_EQ (side.getWidth(), 24);
    // The column keeps 8 pixels to the window's edge: 1320 - 8 = 1312.
    EXPECT_EQ (side.getRight(), 1312);
    const auto& button = childNamed<juce::Component> (e, "Show the side panel");
    EXPECT_TRUE (button.isVisible());
    // The chevron may be drawn bright or dim, so both kinds of pixel are added up.
    EXPECT_GT (brightPixels (shot, button.getBounds()) + countNear (shot, button.getBounds(), palette::textDim, 40), 4)
        << "no chevron";
    for (const auto* name : { "Song", "Automatic", "Similar" })
        EXPECT_FALSE (childNamed<juce::Component> (e, name).isVisible()) << name;
    // The host's corner resizer takes the bottom corner of a plug-in-like editor.
    EXPECT_EQ (brightPixels (shot, side.withTrimmedTop (40).withTrimmedBottom (20)), 0) << "nothing below the button";
}

TEST (EditorFrameWindow, AtTheSmallestSizeATitleThatCannotBreakEndsInAnEllipsis)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& e = *t.editor;
    const WindowFixture fixture (e, 1000, 640);
    const juce::String title ("The_longest_song_title-of the whole evening, played twice by the band at the end of the night");
    e.setSongTitle (title);
    WindowFixture::pump();
    const auto shot = fixture.snapshot();
    const auto area = e.titleArea();
    ASSERT_FALSE (area.isEmpty());
    velmora::test::keepSnapshot (shot.getClippedImage (area.expanded (4)), "title cut at 1000");
    const auto font = vm_app::Look::uiFont (13.0f, 1);
    // These two checks secure the premise: the title is wider than its area and cannot be split.
    // If either failed, the comparison below would no longer be about an ellipsis.
    ASSERT_GT (font.getStringWidthFloat (title), static_cast<float> (area.getWidth())) << "the title must not fit";
    ASSERT_FALSE (vm_app::splitTitle (title, font, static_cast<float> (area.getWidth()), 0.0f).twoLines);

    // The same line drawn with JUCE's ellipsis on the same background: what a person should see.
    const auto firstLine = area.withHeight (17);
    // As large as the snapshot, so that the same rectangle addresses the same pixels in both
    // images.
    juce::Image expected (juce::Image::ARGB, shot.getWidth(), shot.getHeight(), true);
    {
        juce::Graphics g (expected);
        // The background is read from the snapshot itself. The smoothed edges of the letters blend
        // with it, and with another background they would differ even where the text is the same.
        g.setColour (pixelAt (shot, area.getX(), area.getY()));
        g.fillRect (firstLine);
        g.setFont (font);
        g.setColour (palette::text);
        // The last argument asks JUCE to end a text that does not fit with an ellipsis.
        g.drawText (title, firstLine.toFloat(), juce::Justification::bottomLeft, true);
    }
    EXPECT_EQ (countDiffering (shot, expected, firstLine), 0) << "the title is cut without an ellipsis";
}

TEST (EditorFrameWindow, AtTheSmallestSizeTheShortcutsCardShowsEveryRow)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& e = *t.editor;
    const WindowFixture fixture (e, 1000, 640);
    e.showKeys (true);
    WindowFixture::pump();
    const auto shot = fixture.snapshot();
    velmora::test::keepSnapshot (shot, "shortcuts at 1000");
    auto* keys = e.keysBoxIfAny();
    ASSERT_NE (keys, nullptr);
    const auto card = keys->getBounds();
    EXPECT_GE (card.getY(), 48);
    EXPECT_LE (card.getBottom(), 640 - 4) << "the card's bottom is cut off";
    const auto tops = keys->rowTops();
    // A row added to or taken from the list has to be reflected here, as the card must still fit
    // at the smallest size.
    ASSERT_EQ (tops.size(), 30u);
    // 16 pixels is the least distance from row to row; closer rows would run into each other.
    for (std::size_t i = 1; i < tops.size(); ++i)
        EXPECT_GE (tops[i] - tops[i - 1], 16.0f) << "row " << i;
    // The last row, "F1", is painted inside the window.
    const juce::Rectangle<int> lastKeys (card.getX() + 24, card.getY() + static_cast<int> (tops.back()), 144, 16);
    EXPECT_LE (lastKeys.getBottom(), 640);
    EXPECT_GT (countNear (shot, lastKeys, palette::text, 40), 10) << "the last row is not in sight";

    // In a roomy window the card keeps its 18-pixel rows.
    e.setSize (1320, 760);
    WindowFixture::pump();
    // Asked for through the editor again and not read from keys, so the check holds even if
    // resizing replaced the box.
    const auto roomy = e.keysBoxIfAny()->rowTops();
    for (std::size_t i = 1; i < roomy.size(); ++i)
        EXPECT_GE (roomy[i] - roomy[i - 1], 18.0f) << "row " << i;
}

TEST (EditorFrameWindow, TheAboutBoxSitsWherePlaceOverlaysPutsIt)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& e = *t.editor;
    const WindowFixture fixture (e, 1320, 760);
    e.setAboutShown (true);
    WindowFixture::pump();
    const auto shot = fixture.snapshot();
    velmora::test::keepSnapshot (shot, "editor about");
    const auto box = e.aboutBox().getBounds();
    EXPECT_EQ (box.getX(), 1320 / 2 - box.getWidth() / 2);
    // Centred under the 52-pixel bar, then held between the bar and 4 pixels above the bottom. A
    // box 400 high gives 354 - 200 + 52 = 206, well inside 52 to 356.
    EXPECT_EQ (box.getY(), std::clamp ((760 - 52) / 2 - box.getHeight() / 2 + 52, 52, 760 - box.getHeight() - 4));
    // The box's first column is its border; 12 pixels further in the plain panel colour begins.
    EXPECT_TRUE (isNear (pixelAt (shot, box.getX(), box.getCentreY()), palette::line, 3))
        << hexOf (pixelAt (shot, box.getX(), box.getCentreY()));
    EXPECT_EQ (hexOf (pixelAt (shot, box.getX() + 12, box.getCentreY())), hexOf (palette::panel));
    // The wordmark's accent triangle lies in its first 34 x 34 units from (24, 18).
    EXPECT_GT (countNear (shot, { box.getX() + 24, box.getY() + 18, 34, 34 }, palette::accent, 40), 20);
    auto* link = e.aboutBox().findChildWithID ("about-open:THIRD-PARTY-NOTICES.txt");
    ASSERT_NE (link, nullptr);
    // The link's bounds count from the box, so the box's position is added to find it in the
    // snapshot.
    EXPECT_GT (countNear (shot, link->getBounds() + box.getPosition(), palette::accent, 40), 20) << "no accent link";
    ASSERT_NE (e.aboutBox().closeButtonIfAny(), nullptr);
}

TEST (EditorFrameWindow, TheAboutBoxsSendFeedbackLinkShowsTheFeedbackBoxAlone)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& e = *t.editor;
    const WindowFixture fixture (e, 1320, 760);
    velmora::test::WindowDriver mouse (e);
    // Two other boxes are opened first, so that the checks at the end have something that must
    // have been hidden.
    e.showKeys (true);
    e.setSettingsShown (true);
    WindowFixture::pump();
    auto& aboutButton = childNamed<juce::Button> (e, "About");
    mouse.click (centreOf (aboutButton));
    WindowFixture::pump();
    ASSERT_TRUE (e.aboutBox().isVisible());

    auto* link = e.aboutBox().findChildWithID ("about-feedback");
    ASSERT_NE (link, nullptr) << "the about box offers no way to send feedback";
    const auto texts = e.aboutBox().rowTexts();
    const auto row = std::find (texts.begin(), texts.end(), juce::String ("Send feedback"));
    ASSERT_NE (row, texts.end());
    // Makes sure there is a row before this one, since the next line steps back to it.
    ASSERT_GE (row - texts.begin(), 1);
    EXPECT_TRUE ((row - 1)->startsWith ("http")) << "beside the website";
    const auto at = (link->getBounds() + e.aboutBox().getPosition()).getCentre();
    // The component found at a point is the topmost one there, so this proves that the click below
    // will reach the link.
    ASSERT_EQ (e.getComponentAt (at), link) << "the link lies under another box";
    mouse.click (at.toFloat());
    WindowFixture::pump();
    const auto shot = fixture.snapshot();
    velmora::test::keepSnapshot (shot, "editor feedback from about");

    const auto& box = childNamed<juce::Component> (e, "feedback box");
    EXPECT_TRUE (box.isVisible());
    EXPECT_FALSE (e.aboutBox().isVisible());
    // The button's lit state has to follow the box, even though the box was closed by a link and
    // not by the button.
    EXPECT_FALSE (aboutButton.getToggleState());
    EXPECT_FALSE (e.keysBoxIfAny()->isVisible());
    EXPECT_FALSE (e.settingsBox().isVisible());
    EXPECT_EQ (box.getX(), 1320 / 2 - box.getWidth() / 2);
    // The box lies over everything: its card edge is painted, and the panel inside it.
    EXPECT_EQ (hexOf (pixelAt (shot, box.getX() + 12, box.getY() + 200)), hexOf (palette::panel));
}

TEST (EditorFrameWindow, ANoticesLinkThatNoProgramCanOpenSaysTheFileIsThere)
{
    // The notices lie beside the test programs, as beside the installed ones; no opener is on the path.
    const velmora::test::TempFolder noPrograms;
    // With an empty folder as the whole search path no program can be found by name, which makes
    // opening the file fail on any machine.
    const velmora::test::ScopedEnv path ("PATH", noPrograms.path().string().c_str());
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& e = *t.editor;
    const WindowFixture fixture (e, 1320, 760);
    e.setAboutShown (true);
    WindowFixture::pump();
    auto* link = e.aboutBox().findChildWithID ("about-open:THIRD-PARTY-NOTICES.txt");
    ASSERT_NE (link, nullptr);
    velmora::test::WindowDriver (e).click ((link->getBounds() + e.aboutBox().getPosition()).getCentre().toFloat());
    WindowFixture::pump();
    velmora::test::keepSnapshot (fixture.snapshot(), "editor about notices not opened");
    const auto texts = e.aboutBox().rowTexts();
    const juce::String sentence ("THIRD-PARTY-NOTICES.txt is beside the program but could not be opened, because no "
                                 "program to show it could be started.");
    // The count also catches a message that is added twice; on failure the last row is printed, to
    // show what stands there instead.
    EXPECT_EQ (std::count (texts.begin(), texts.end(), sentence), 1) << texts.back();
}

} // namespace
