/*
 * Drives a real timeline view in a window and checks what it paints, when it renders its cached
 * image again, how its rows follow the user's layout and what its tooltips say. OpenedWithoutAudio
 * saves the shared test map into a folder, OpenedWithTone adds the song beside it, and a
 * TimelineWindow opens that map or takes the song ready-made. Positions come from 16 s across 1320
 * pixels, 82.5 pixels a second, so another width or range would move the expected x values. Paint
 * counts are compared after refresh(), which repaints and pumps messages.
 */
#include "tests/app/timeline/timeline_song.h"

#include "app/look/Look.h"
#include "app/timeline/TimelineDrawing.h"
#include "core/editor/editor_model.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::hexOf;
using velmora::test::pixelAt;
using velmora::test::TimelineWindow;
using velmora::test::WindowFixture;

/** The map saved beside a song that is not there, opened the way the user opens it. */
struct OpenedWithoutAudio
{
    // The folder member is constructed before this body runs, so the map can be written into it at
    // once.
    OpenedWithoutAudio()
    {
        velmora::save_beat_map (velmora::test::timeline_map(), folder.path() / "song.velmora", false);
    }

    velmora::test::TempFolder folder;
};

/** The map beside a 32 s sine tone made by sox, the song it was made from. */
struct OpenedWithTone : OpenedWithoutAudio
{
    OpenedWithTone()
    {
        // The file must be called song.wav because that is the source path the map carries. Its 32
        // s match the map's 16 bars of 2 s each.
        juce::ChildProcess sox;
        const auto wav = juce::String ((folder.path() / "song.wav").string());
        made = sox.start (juce::StringArray { "sox", "-n", "-r", "22050", "-c", "1", wav, "synth", "32", "sine", "220", "vol", "0.5" })
               && sox.waitForProcessToFinish (20000) && sox.getExitCode() == 0;
    }

    // A constructor cannot use gtest's ASSERT macros, so a failed or missing sox is recorded here
    // and the test asserts it before opening the map.
    bool made = false;
};

// Both colours are compared as hex text, so a failure prints readable values, and EXPECT lets the
// remaining pixels be checked too.
void expectPixel (const juce::Image& image, int x, int y, juce::uint32 argb, const char* what)
{
    EXPECT_EQ (hexOf (pixelAt (image, x, y)), hexOf (juce::Colour (argb))) << what << " at " << x << ", " << y;
}

TEST (TimelineWindow, PaintsTheGridTheLeastSureBarAndTheMarkersOnScreen)
{
    const OpenedWithoutAudio file;
    // The folder is declared before the window and so outlives it, since locals are destroyed in
    // reverse order.
    TimelineWindow w (file.folder.path() / "song.velmora");
    ASSERT_NE (w.processor->currentSong().first, nullptr) << w.processor->openError() << " / " << w.processor->statusLine();
    const auto snapshot = w.fixture->snapshot();
    const auto screen = WindowFixture::captureScreen();
    ASSERT_TRUE (screen.isValid());
    // Every third column of every seventh row is compared, 440 by 80 pixels. ASSERT stops at the
    // first difference instead of reporting thousands.
    for (int y = 0; y < 560; y += 7)
        for (int x = 0; x < 1320; x += 3)
            ASSERT_EQ (hexOf (pixelAt (snapshot, x, y)), hexOf (pixelAt (screen, x, y))) << x << ", " << y;

    // The x values follow from 82.5 pixels a second: the beat at 0.5 s is at 41, the bar at 4 s at
    // 330, Verse at 6.25 s at 516 (515.6 rounded). The least sure bar runs from 8 to 10 s, x 660
    // to 825, so 800 is inside it.
    const int songRow = 150;
    expectPixel (screen, 100, songRow, 0xff1b1e24u, "song band");
    expectPixel (screen, 41, songRow, 0xff2a2d33u, "beat line");
    expectPixel (screen, 330, songRow, 0xff4b4e54u, "bar line");
    expectPixel (screen, 800, 70, 0xff2a2826u, "least-sure bar");
    expectPixel (screen, 800, 56, 0xffc28c43u, "least-sure strip");
    expectPixel (screen, 800, 57, 0xffc28c43u, "least-sure strip");
    expectPixel (screen, 516, songRow, 0xff777c86u, "Verse line");
    expectPixel (screen, 515, songRow, 0xff17191fu, "Verse outline");
    expectPixel (screen, 517, songRow, 0xff17191fu, "Verse outline");
    expectPixel (screen, 520, 82, 0xff43474fu, "Verse flag");
    // Chorus and Stab share 12.25 s and make the one stack; Intro and Verse stand alone.
    EXPECT_EQ (w.view.paintCounts().markerStacks, 1);

    // The flag's name is "Verse" alone in Plex 11.5 medium on the flag's fill.
    const juce::Font font = vm_app::Look::uiFont (11.5f, 1);
    const int textX = 526;
    // The text is centred in a flag 19 pixels high whose top is at y 81.
    const int textY = vm_app::roundEven ((19.0f - font.getHeight()) / 2.0f + 81.0f);
    const int textW = static_cast<int> (std::ceil (font.getStringWidthFloat ("Verse")));
    juce::Image alone (juce::Image::RGB, textW + 4, 19, false, juce::SoftwareImageType());
    {
        juce::Graphics g (alone);
        g.fillAll (juce::Colour (0xff43474fu));
        g.setColour (juce::Colour (0xffe3e6ecu));
        g.setFont (font);
        // drawSingleLineText takes a baseline, so the ascent is added, and 81 is taken off because
        // this image starts at the flag's top.
        g.drawSingleLineText ("Verse", 0, textY - 81 + static_cast<int> (font.getAscent()));
    }
    int differing = 0;
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < textW + 4; ++x)
            differing += velmora::test::isNear (pixelAt (screen, textX + x, 81 + y), pixelAt (alone, x, y), 40) ? 0 : 1;
    EXPECT_LE (differing, 3);
}

TEST (TimelineWindow, RendersTheCachedImageOnlyWhenWhatItShowsChanges)
{
    const OpenedWithTone file;
    ASSERT_TRUE (file.made);
    TimelineWindow w (file.folder.path() / "song.velmora");
    ASSERT_NE (w.processor->currentSong().first, nullptr);
    ASSERT_NE (w.processor->currentSong().first->waveform, nullptr);
    const int renders = w.view.paintCounts().renders;
    ASSERT_GE (renders, 1);
    w.refresh();
    EXPECT_EQ (w.view.paintCounts().renders, renders) << "a repeat paint";

    auto& model = w.processor->editorModel();
    // A juce::Image shares its pixels when copied, so without createCopy() later drawing into the
    // cached image could change this one as well.
    const juce::Image before = w.view.cachedImage().createCopy();
    model.set_playhead (2.0); // x 165
    w.refresh();
    EXPECT_EQ (w.view.paintCounts().renders, renders) << "a playhead move";
    const juce::Image after = w.view.cachedImage();
    int changedOutside = 0, changedInside = 0;
    // The playhead at 2 s is at x 165 (2.0 * 82.5). Only columns left of it may differ, and they
    // must, although no render was counted.
    for (int x = 0; x < 1320; ++x)
        for (int y = 102; y < 390; ++y)
            if (pixelAt (before, x, y) != pixelAt (after, x, y))
                ++(x >= 0 && x < 165 ? changedInside : changedOutside);
    EXPECT_EQ (changedOutside, 0);
    EXPECT_GT (changedInside, 100);

    // Each step below changes one thing and refreshes once, so the running count has to rise by
    // exactly one each time.
    int expected = renders;
    model.set_view_start (1.0);
    w.refresh();
    EXPECT_EQ (w.view.paintCounts().renders, ++expected) << "start";
    model.show_lane (0, false);
    w.refresh();
    EXPECT_EQ (w.view.paintCounts().renders, ++expected) << "lane";
    w.view.setSize (1000, 400);
    w.refresh();
    EXPECT_EQ (w.view.paintCounts().renders, ++expected) << "size";
    w.view.setSize (1320, 560);
    w.refresh();
    ++expected;
    // The scale belongs to the whole process, so it is set back to 1 at the end. At 1.5 the cached
    // image of a 1320 x 560 view measures 1980 x 840.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.5f);
    // The window keeps its pixels and its content shrinks, so the view is given its size again.
    w.view.setSize (1320, 560);
    w.refresh();
    EXPECT_EQ (w.view.paintCounts().renders, ++expected) << "scale";
    EXPECT_EQ (w.view.cachedImage().getWidth(), 1980);
    EXPECT_EQ (w.view.cachedImage().getHeight(), 840);
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    w.view.setSize (1320, 560);
    w.refresh();
}

TEST (TimelineWindow, LanesFollowTheUsersLayoutAndItsChangesRenderAgain)
{
    TimelineWindow w;
    const auto before = w.view.rowLayout();
    ASSERT_EQ (before.lanes.size(), 2u);
    EXPECT_EQ (before.lanes[0].area.getHeight(), 30) << "the first height";
    int renders = w.view.paintCounts().renders;

    vm_app::UiLayout layout = w.processor->uiLayout();
    layout.laneHeight = 20;
    w.processor->setLayout (layout, false);
    // The rows are read before any refresh, so the new layout must already apply without a paint.
    const auto shorter = w.view.rowLayout();
    ASSERT_EQ (shorter.lanes.size(), 2u);
    EXPECT_EQ (shorter.lanes[0].area.getHeight(), 20);
    EXPECT_EQ (shorter.lanes[1].area.getHeight(), 20);
    w.refresh();
    EXPECT_EQ (w.view.paintCounts().renders, ++renders) << "a lane height";

    layout.hitsHidden = true;
    w.processor->setLayout (layout, false);
    const auto hidden = w.view.rowLayout();
    EXPECT_TRUE (hidden.lanes.empty());
    EXPECT_EQ (hidden.hitsHeader.getHeight(), 0);
    EXPECT_EQ (hidden.gap.getHeight(), 0);
    w.refresh();
    EXPECT_EQ (w.view.paintCounts().renders, ++renders) << "hidden hits";
    EXPECT_EQ (w.view.paintCounts().laneRows, 0);

    // Setting an equal layout must leave the cached image in use, so the count is compared without
    // an increment.
    w.processor->setLayout (layout, false);
    w.refresh();
    EXPECT_EQ (w.view.paintCounts().renders, renders) << "the same layout again";
}

TEST (TimelineWindow, TooltipsNameTheStackUnderThePointer)
{
    TimelineWindow w;
    // Chorus and Stab lie at x 1010.6 (12.25 * 82.5) and Verse at 515.6, so both points fall just
    // right of the marker's line, on the flag. The last point is at y 150, below the flags, and
    // gives an empty text.
    EXPECT_EQ (w.view.tooltipAt ({ 1013, 90 }), "Chorus and 1 more at this place: Stab (0:12.25)");
    EXPECT_EQ (w.view.tooltipAt ({ 518, 90 }), "Verse (0:06.25)");
    EXPECT_EQ (w.view.tooltipAt ({ 700, 150 }), "");
}

} // namespace
