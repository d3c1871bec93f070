/*
 * Shows the editor in a real window at fixed sizes and judges the pixels it draws. A test makes an
 * EditorUnderTest, gives it to a WindowFixture that sets its size, takes a snapshot or a capture
 * of the screen, and counts pixels near a palette colour inside a rectangle. Those rectangles come
 * from the bounds of the editor's own children and serve directly as image coordinates. Where a
 * test changes the editor after the window is up, it pumps the message loop before it takes the
 * picture.
 */
#include "app/editor/FactsPanel.h"
#include "app/look/Palette.h"
#include "tests/app/timeline/timeline_song.h"
#include "tests/app/editor/editor_support.h"
#include "tests/support/window_fixture.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::childNamed;
using velmora::test::countDiffering;
using velmora::test::countNear;
using velmora::test::EditorUnderTest;
using velmora::test::hexOf;
using velmora::test::pixelAt;
using velmora::test::WindowFixture;
using Wrapper = juce::AudioProcessor::WrapperType;
namespace palette = vm_app::palette;

/** Window controls that only count their calls, as the standalone main window would give. */
struct RecordingControls
{
    int calls = 0;

    // The callbacks keep a pointer to this object, so it must stay in place for as long as they
    // may be called. The two state queries answer false without counting, so reading the window's
    // state leaves calls at 0.
    vm_app::WindowControls controls()
    {
        vm_app::WindowControls c;
        c.minimise = [this] { ++calls; };
        c.maximiseOrRestore = [this] { ++calls; };
        c.close = [this] { ++calls; };
        c.isMaximised = [] { return false; };
        c.showSystemMenu = [this] { ++calls; };
        c.setFullScreen = [this] (bool) { ++calls; };
        c.isFullScreen = [] { return false; };
        return c;
    }
};

struct Size
{
    int width;
    int height;
};

// The middle size lies below the 1180 px limit of the compact layout; the other two lie above it.
const Size windowSizes[] = { { 1320, 760 }, { 1100, 680 }, { 1920, 1080 } };
const Wrapper deliverables[] = { Wrapper::wrapperType_Standalone, Wrapper::wrapperType_VST3 };

// Listed from left to right: the overlap check compares each name with the one after it, so a
// button put in the wrong place here fails the test.
const char* const toolRow[] = { "Add marker", "Marker tool", "Snap", "Loop", "Undo", "Redo", "Suggest cues",
                                "Find similar", "Marker list", "Hit detection", "Side panel" };

TEST (EditorWindow, PaintsTheReadoutTheToolRowAndTheScreenAlike)
{
    for (const auto type : deliverables)
        for (const auto& size : windowSizes)
        {
            const bool standalone = type == Wrapper::wrapperType_Standalone;
            SCOPED_TRACE (juce::String (standalone ? "standalone " : "plug-in ") + juce::String (size.width) + " x "
                          + juce::String (size.height));
            EditorUnderTest t (type);
            RecordingControls recorder;
            if (standalone)
                t.editor->setWindowControls (recorder.controls());
            const WindowFixture fixture (*t.editor, size.width, size.height);
            EXPECT_EQ (t.editor->isCompact(), size.width < 1180);
            const auto snapshot = fixture.snapshot();

            const auto& box = t.editor->readout();
            const auto r = box.getBounds();
            // A narrower readout would let the clock rectangle below reach past the box and count
            // pixels that aren't the clock's.
            ASSERT_GE (r.getWidth(), box.clockWidth());
            EXPECT_EQ (hexOf (pixelAt (snapshot, r.getX(), r.getCentreY())), hexOf (palette::separator));
            EXPECT_EQ (hexOf (pixelAt (snapshot, r.getX() + 4, r.getCentreY())), hexOf (palette::panel));
            EXPECT_TRUE (velmora::test::isNear (pixelAt (snapshot, r.getRight() - 1, r.getCentreY()), palette::separator, 2));
            // Starts 12 px inside the box and is 12 px narrower than the clock, so it ends exactly
            // clockWidth() from the box's left edge.
            const juce::Rectangle<int> clock (r.getX() + 12, r.getY(), box.clockWidth() - 12, r.getHeight());
            EXPECT_GT (countNear (snapshot, clock, palette::text, 24), 20) << "no clock text";

            // Eleven names give ten neighbouring pairs. getRight() is one past the last pixel, so
            // buttons that just touch still pass.
            for (std::size_t i = 0; i + 1 < std::size (toolRow); ++i)
            {
                const auto a = childNamed<juce::Component> (*t.editor, toolRow[i]).getBounds();
                const auto b = childNamed<juce::Component> (*t.editor, toolRow[i + 1]).getBounds();
                EXPECT_LE (a.getRight(), b.getX()) << toolRow[i] << " overlaps " << toolRow[i + 1];
            }

            const auto screen = WindowFixture::captureScreen();
            ASSERT_TRUE (screen.isValid());
            // The window's content must sit at the screen's top left corner, since one rectangle
            // from (0, 0) is compared in both images.
            EXPECT_EQ (countDiffering (screen, snapshot, { size.width, size.height }), 0);
            EXPECT_EQ (recorder.calls, 0);
        }
}

TEST (EditorWindow, AVeryUncertainBarWashesTheChipInAmber)
{
    // Wide enough that the whole readout with its longest chip lies clear of the buttons.
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    const WindowFixture fixture (*t.editor, 1920, 1080);
    auto& box = t.editor->readout();
    auto d = velmora::test::barReadout();
    d.veryUncertain = true;
    box.setData (d, false);
    // The amber is blended over the panel colour first, because the picture holds only the
    // finished mix.
    const auto wash = palette::panel.overlaidWith (palette::amberSoft);
    for (const int level : { 0, 3 })
    {
        SCOPED_TRACE ("level " + std::to_string (level));
        box.setLevel (level);
        // The width is read again after the level is set, so the box fits what that level shows.
        box.setSize (box.currentWidth(), box.getHeight());
        WindowFixture::pump();
        const auto snapshot = fixture.snapshot();
        const int chipX = box.getX() + box.contentWidth();
        // With a chip 60 px wide the wash is 56: at least 54 of those pixels must match, and the
        // pixel 57 to the right of chipX must not.
        const int washWidth = box.chipWidth() - 4;
        const int y = box.getY() + 8; // above the chip's text and icon, below its rounded top
        EXPECT_GE (countNear (snapshot, { chipX, y, washWidth, 1 }, wash, 3), washWidth - 2);
        EXPECT_FALSE (velmora::test::isNear (pixelAt (snapshot, chipX + washWidth + 1, y), wash, 3));
        EXPECT_GT (countNear (snapshot, { chipX, box.getY(), washWidth, box.getHeight() }, palette::amber, 40), 10)
            << "no amber text";
    }
}

TEST (EditorWindow, ThePlugInsPlayIconIsDrawnDisabled)
{
    EditorUnderTest t (Wrapper::wrapperType_VST3);
    const WindowFixture fixture (*t.editor, 1320, 760);
    const auto snapshot = fixture.snapshot();
    const auto play = childNamed<juce::Component> (*t.editor, "Play").getBounds();
    EXPECT_GT (countNear (snapshot, play, palette::textDisabled), 10);
    EXPECT_EQ (countNear (snapshot, play, palette::textDim, 12), 0);
    EXPECT_EQ (countNear (snapshot, play, palette::text, 12), 0);
}

TEST (EditorWindow, TheClickLabelShowsFromLevelThreeOnlyWhenWide)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    // Stays 0 until a width is found; that ends the search at the first match and tells the
    // assertion below when there was none.
    int wideAtThree = 0;
    for (int width = 1180; width <= 1920 && wideAtThree == 0; width += 4)
    {
        t.editor->setSize (width, 760);
        if (t.editor->toolRowLevel() == 3)
            wideAtThree = width;
    }
    ASSERT_GT (wideAtThree, 0) << "no wide width lays the tool row out at level 3";

    {
        // The inner scope takes this window down before the same editor goes into the second one.
        const WindowFixture fixture (*t.editor, wideAtThree, 760);
        auto& label = childNamed<juce::Label> (*t.editor, "Click");
        ASSERT_TRUE (label.isVisible());
        EXPECT_GT (countNear (fixture.snapshot(), label.getBounds(), palette::textDim, 24), 10) << "no Click text";
    }
    const WindowFixture fixture (*t.editor, 1100, 680);
    ASSERT_TRUE (t.editor->isCompact());
    // The compact row is at level 3 or higher too, so the level alone can't explain the hidden
    // label: the narrow layout does.
    EXPECT_GE (t.editor->toolRowLevel(), 3);
    EXPECT_FALSE (childNamed<juce::Label> (*t.editor, "Click").isVisible());
}

TEST (EditorWindow, TheLevelBarsAreRoundedWithoutASquareFrame)
{
    // JUCE outlines a bar without a value box in the slider's text-box outline colour unless the
    // look sets one: a square frame round the rounded bar.
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    const WindowFixture fixture (*t.editor, 1320, 760);
    WindowFixture::pump (100);
    const auto screen = WindowFixture::captureScreen();
    ASSERT_TRUE (screen.isValid());
    velmora::test::keepSnapshot (screen, "level_bars");
    for (const auto* name : { "song level", "beat click level", "hit click level", "marker click level" })
    {
        const auto& slider = childNamed<juce::Slider> (*t.editor, name);
        ASSERT_TRUE (slider.isShowing()) << name;
        const auto bar = slider.getBounds();
        EXPECT_EQ (countNear (screen, bar, juce::Colour (0xff8e989bu)), 0) << name;
        // The bar's corner lies outside its rounded fill: the row's background shows there.
        EXPECT_EQ (hexOf (pixelAt (screen, bar.getX(), bar.getY())), hexOf (pixelAt (screen, bar.getX() - 1, bar.getY()))) << name;
        // A fully transparent outline leaves no frame whatever lies behind the bar.
        EXPECT_EQ (slider.findColour (juce::Slider::textBoxOutlineColourId).getAlpha(), 0) << name;
    }
}

} // namespace

namespace
{

/** A song whose facts are longer than the side panel: after a lead-in, bars that change
    between 4/4 and 3/4 every bar, so every meter run has a line of its own. */
std::shared_ptr<const velmora::LoadedSong> longFactsSong()
{
    auto map = velmora::test::timeline_map();
    std::vector<velmora::test::BarSpec> specs (40);
    for (std::size_t i = 0; i < specs.size(); i += 2)
        specs[i].beats = specs[i].num = 3;
    // A one-beat lead-in adds the long "Bar numbers" row.
    specs[0].beats = 1;
    // The loop above has just made this bar 3/4; it becomes a single beat of a 4/4 bar.
    specs[0].num = 4;
    specs[0].partial = "pickup";
    auto grown = velmora::test::build_map (specs, 1.3, 0.5);
    // Beats, bars and duration must come from the same built map, or the song's length would not
    // match its bars.
    map.beats = grown.beats;
    map.bars = grown.bars;
    map.source.durationSec = grown.source.durationSec;
    map.sections.clear();
    map.cues.clear();
    // Unsure vocals: the last row, whose value wraps.
    velmora::Vocals vocals;
    vocals.version = 1;
    vocals.sure = 0.2;
    vocals.passages.resize (1);
    vocals.passages[0].t0 = 2.0;
    vocals.passages[0].t1 = 9.0;
    map.vocals = std::make_shared<const velmora::Vocals> (vocals);
    // A name that wraps over many lines of the "Song" row.
    std::string name;
    // 24 times 22 characters makes a name of 528.
    for (int i = 0; i < 24; ++i)
        name += "long words of a title ";
    map.raise_next_ids();
    auto song = velmora::test::song_of (std::move (map));
    // The map has been moved into the song by now, so the view with the long name is built from
    // song->map.
    song->view = velmora::make_song_view (song->map, name + ".wav", "");
    return song;
}

} // namespace

TEST (EditorWindow, TheSongFactsScrollToTheirWholeLastRow)
{
    for (const Size size : { Size { 1000, 640 }, Size { 1320, 760 } })
    {
        SCOPED_TRACE (juce::String (size.width) + " x " + juce::String (size.height));
        EditorUnderTest t (Wrapper::wrapperType_Standalone);
        t.processor->songLoaded (longFactsSong(), false);
        const WindowFixture fixture (*t.editor, size.width, size.height);
        // Brings the loaded song into the facts panel before its height is measured.
        t.editor->refresh();
        juce::Viewport* view = nullptr;
        for (auto* child : t.editor->getChildren())
            if (auto* v = dynamic_cast<juce::Viewport*> (child); v != nullptr && v->getViewedComponent() == static_cast<juce::Component*> (&t.editor->factsPanel()))
                view = v;
        ASSERT_NE (view, nullptr);
        ASSERT_GT (t.editor->factsPanel().getHeight(), view->getHeight()) << "the facts must need scrolling";
        // Asks for more than there is, and the viewport stops at the end: a 1500 px panel in a 500
        // px view lands at 1000.
        view->setViewPosition (0, t.editor->factsPanel().getHeight());
        WindowFixture::pump();
        const auto snapshot = fixture.snapshot();
        velmora::test::keepSnapshot (snapshot, "facts-scrolled-" + juce::String (size.width));

        // The last row ends above the view's bottom edge: no text in its last four pixel rows.
        const auto area = view->getBounds().withTrimmedRight (view->getScrollBarThickness());
        // The bottom is exclusive, so a view ending at 640 has rows 636 to 639 checked. The scroll
        // bar's strip is left out, as its colours could be counted as text.
        const juce::Rectangle<int> edge (area.getX(), area.getBottom() - 4, area.getWidth(), 4);
        EXPECT_EQ (countNear (snapshot, edge, palette::text, 60), 0) << "the last row is cut at the view's edge";
        EXPECT_EQ (countNear (snapshot, edge, palette::textFaint, 30), 0) << "the last label is cut at the view's edge";
    }
}
