/*
 * Builds real editors, standalone or plug-in, and checks their starting state and the arithmetic
 * of their layout: the readout's widths, the tool row, the top bar and the centred boxes. Expected
 * widths are measured at run time with the interface font instead of being written down, so the
 * tests hold for whatever metrics that font has. The two rows are tested as ladders of levels,
 * where a higher level shows shorter or fewer captions. Most tests set a size first and then read
 * what the editor made of it, since compactness, levels and positions follow from the size.
 */
#include "app/editor/EditorTexts.h"
#include "tests/app/editor/editor_support.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::childNamed;
using velmora::test::EditorUnderTest;
using vm_app::IconButton;
using vm_app::Look;
using Wrapper = juce::AudioProcessor::WrapperType;

// Goes through the same textWidth helper that the app offers, so an expected width carries the
// same rounding.
int measured (float height, int weight, const juce::String& text)
{
    return vm_app::textWidth (Look::uiFont (height, weight), text);
}

// Takes the raw font width and rounds it up to a whole pixel: a text 30.2 wide counts as 31. Sums
// of several texts are rounded text by text, which can give a pixel more than rounding the total.
int measuredUp (float height, int weight, const juce::String& text)
{
    return static_cast<int> (std::ceil (Look::uiFont (height, weight).getStringWidthFloat (text)));
}

//==================================================================================================
TEST (EditorFirstStates, ThePlugInLeavesPlaybackToTheHostAndExportsTheMap)
{
    for (const auto type : { Wrapper::wrapperType_Standalone, Wrapper::wrapperType_VST3 })
    {
        const bool plugin = type != Wrapper::wrapperType_Standalone;
        EditorUnderTest t (type);
        auto& editor = *t.editor;
        SCOPED_TRACE (plugin ? "plug-in" : "standalone");
        // The plug-in never plays; the standalone program not before a song is open.
        EXPECT_FALSE (childNamed<IconButton> (editor, "Play").isEnabled());
        EXPECT_EQ (childNamed<juce::Slider> (editor, "song level").isEnabled(), ! plugin);
        auto& speed = childNamed<vm_app::SpeedField> (editor, "speed field");
        EXPECT_EQ (speed.isEnabled(), ! plugin);
        EXPECT_EQ (speed.isReadOnly(), plugin);
        EXPECT_EQ (childNamed<vm_app::BarText> (editor, "song level text").isEnabled(), ! plugin);
        const auto& save = childNamed<IconButton> (editor, "Save");
        // Save changes its role with the wrapper: in the plug-in it carries another icon and
        // caption and is active before any song is open, while the standalone one starts inactive.
        EXPECT_EQ (save.getIcon(), plugin ? 26 : 7);
        EXPECT_EQ (save.getCaption(), plugin ? "Export map" : "Save");
        EXPECT_EQ (save.isActive(), plugin);
        EXPECT_TRUE (childNamed<IconButton> (editor, "Open").isActive());
        EXPECT_TRUE (childNamed<IconButton> (editor, "Add marker").isActive());
        for (const auto* hidden : { "Keep the project's", "Load the file's", "Show the differences",
                                    "Use this track's audio", "Minimise", "Maximise", "Close",
                                    "Show the side panel" })
            EXPECT_FALSE (childNamed<juce::Component> (editor, hidden).isVisible()) << hidden;
        // A property that was not set reads as false here, so the check also fails for a toggle
        // that lacks the mark altogether.
        for (const auto* dot : { "Click on beats", "Click on hits", "Click on markers" })
            EXPECT_TRUE (static_cast<bool> (childNamed<juce::ToggleButton> (editor, dot).getProperties()["dot"])) << dot;
    }
}

TEST (EditorFirstStates, StartsAt1320By760WithinItsLimits)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& editor = *t.editor;
    EXPECT_EQ (editor.getWidth(), 1320);
    EXPECT_EQ (editor.getHeight(), 760);
    // This call applies the editor's size limits, which a plain setSize would pass by. 800 x 500
    // is under both minimums and comes back as 1000 x 640; 5000 x 3000 is cut to 3840 x 2160.
    editor.setBoundsConstrained ({ 0, 0, 800, 500 });
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1000, 640));
    editor.setBoundsConstrained ({ 0, 0, 5000, 3000 });
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 3840, 2160));
}

TEST (EditorFirstStates, ShowsTheSongVolumeBeforeTheFirstRefresh)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    // Pins the processor's starting volume, so that a changed default fails here and not as a
    // puzzling text or slider value below.
    ASSERT_FLOAT_EQ (t.processor->playback().songVolume(), 0.7f);
    EXPECT_EQ (childNamed<vm_app::BarText> (*t.editor, "song level text").getText(), "Song 70 %");
    // The tolerance is tighter than the error of 0.7f, which lies about 1.2e-8 from 0.7. A slider
    // holding the float merely widened to double would fail, so its value has to be rounded to
    // 0.7.
    EXPECT_NEAR (childNamed<juce::Slider> (*t.editor, "song level").getValue(), 0.7, 1e-9);
}

//==================================================================================================
class ReadoutTest : public ::testing::Test
{
protected:
    static vm_app::EditorComponent::ReadoutBox::Data barData() { return velmora::test::barReadout(); }

    // Declared before the box so that JUCE is running when the box is made and still running when
    // it is destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    vm_app::EditorComponent::ReadoutBox box;
};

TEST_F (ReadoutTest, MeasuresItsPartsWithTheInterfaceFont)
{
    for (const bool compact : { false, true })
    {
        SCOPED_TRACE (compact ? "compact" : "wide");
        auto d = barData();
        box.setData (d, compact);
        // Each part is the width of a pattern text plus 24 pixels. The clock, bar and tempo
        // patterns use zeros in place of the digits, so these parts keep their width while the
        // numbers run.
        const int clock = measured (compact ? 18.0f : 20.0f, 1, "00:00.00") + 24;
        const int bar = measured (13.0f, 1, compact ? "Bar 000.00" : "Bar 000 beat 00") + 24;
        const int tempo = measured (12.0f, 1, "000.0 BPM") + 24;
        const int meter = measured (13.0f, 1, "7/8 (2+2+3)") + 24;
        EXPECT_EQ (box.clockWidth(), clock);
        EXPECT_EQ (box.barPartWidth(), bar);
        EXPECT_EQ (box.tempoWidth(), tempo);
        EXPECT_EQ (box.meterWidth(), meter);
        EXPECT_EQ (box.contentWidth(), clock + bar + tempo + meter);
        EXPECT_EQ (box.currentWidth(), box.contentWidth());
        // The 48 is the 24 pixels of the meter and the 24 of the tempo, so with both present this
        // sum equals the content width. The two part only further down, where the content loses
        // its tempo and meter.
        const int steady = measured (13.0f, 1, "7/8 (2+2+3)") + measured (12.0f, 1, "000.0 BPM") + bar + clock + 48;
        EXPECT_EQ (box.stableWidth(), std::max (box.contentWidth(), steady));
        EXPECT_EQ (box.reservedWidth(), box.stableWidth());

        // Four forms of the chip, from the full sentence to none of the percent text. The last one
        // rounds after adding 14: a text 17.3 wide gives 31.3, then 32, and 36 with the final 4.
        const int chips[] = {
            measured (12.0f, 1, compact ? "Check 100 %" : "Check this bar: confidence 100 %") + 44,
            measured (12.0f, 1, "Check 100 %") + 44,
            measured (12.0f, 1, "100 %") + 44,
            static_cast<int> (std::ceil (Look::uiFont (12.0f, 1).getStringWidthFloat (".00") + 14.0f)) + 4,
        };
        for (int level = 0; level < 4; ++level)
            EXPECT_EQ (box.chipWidthAt (level), chips[level]) << "level " << level;

        // Bars to check anywhere in the song reserve the chip's width plus a gap of 6, even while
        // the present bar shows no chip. The room asked for then stays the same as the song moves
        // from bar to bar.
        d.songHasBarsToCheck = true;
        box.setData (d, compact);
        EXPECT_EQ (box.reservedWidthAt (2), box.stableWidth() + chips[2] + 6);
        // Now this bar itself shows the chip, so the current width grows by the chip of the chosen
        // level and the same gap of 6.
        d.veryUncertain = true;
        box.setData (d, compact);
        box.setLevel (1);
        EXPECT_EQ (box.currentWidth(), box.contentWidth() + chips[1] + 6);

        // Without a tempo or meter those parts take nothing; the stable width keeps "4/4".
        d = barData();
        // The widest meter has to be emptied as well, because the stable width is measured from it
        // and falls back to "4/4" only without one.
        d.tempo = {};
        d.meter = {};
        d.widestMeter = {};
        box.setData (d, compact);
        EXPECT_EQ (box.contentWidth(), clock + bar);
        EXPECT_EQ (box.stableWidth(), measured (13.0f, 1, "4/4") + measured (12.0f, 1, "000.0 BPM") + bar + clock + 48);
        // The fixture's one box serves both turns of the loop, so the compact turn has to start
        // from level 0 again.
        box.setLevel (0);
    }
}

TEST_F (ReadoutTest, AMessageTakesThePlaceOfBarTempoMeterAndChip)
{
    auto d = barData();
    // The two flags below would bring up the chip and reserve room for it; setting them shows that
    // the message overrides both.
    d.message = "No song is open";
    d.veryUncertain = true;
    d.songHasBarsToCheck = true;
    box.setData (d, false);
    const int content = measured (12.0f, 0, "No song is open") + 24 + box.clockWidth();
    EXPECT_EQ (box.contentWidth(), content);
    EXPECT_FALSE (box.chipShows());
    EXPECT_EQ (box.currentWidth(), content);
    EXPECT_EQ (box.stableWidth(), content);
    EXPECT_EQ (box.reservedWidth(), content);
}

TEST_F (ReadoutTest, TheTooltipListsTheBarsConfidenceAndKinds)
{
    struct Case
    {
        const char* name;
        double confidence;
        bool veryUncertain, toCheck, fitted, corrected, userTempo, tempoCommands;
        const char* expected;
    };
    // Confidence is limited to 0 to 1 before it becomes a percent: 1.3 reads 100 %, -0.2 reads 0 %
    // and 0.42 reads 42 %. The last case turns on every line and so fixes their order.
    const Case cases[] = {
        { "very uncertain above 1", 1.3, true, true, false, false, false, false,
          "Check this bar: confidence 100 %, among the very uncertain bars (the lowest tenth of the song's bars by confidence)" },
        { "to check below 0", -0.2, false, true, false, false, false, false,
          "Bar to check: confidence 0 %, not among the very uncertain bars" },
        { "tempo commands alone", 0.5, false, false, false, false, false, true,
          "Double or halve the tempo (of the time selection, else the song)" },
        { "nothing", 0.5, false, false, false, false, false, false, "" },
        { "every line", 0.42, true, false, true, true, true, true,
          "Check this bar: confidence 42 %, among the very uncertain bars (the lowest tenth of the song's bars by confidence)\n"
          "Bar 12: beats fitted to the tempo of the bars around it\n"
          "Bar 12: half/double tempo corrected, detected at double tempo; beats fitted to the song's tempo\n"
          "Tempo set by you: the beats here were found again at the tempo you set with Double or Halve the tempo\n"
          "Double or halve the tempo (of the time selection, else the song)" },
    };
    for (const auto& c : cases)
    {
        auto d = barData();
        d.confidence = c.confidence;
        d.veryUncertain = c.veryUncertain;
        d.toCheck = c.toCheck;
        d.fitted = c.fitted;
        d.corrected = c.corrected;
        // Set for every case, though only the corrected one mentions double tempo: what was
        // detected gives no line of its own.
        d.detectionKnown = true;
        d.detectedAtDouble = true;
        d.userTempo = c.userTempo;
        d.tempoCommands = c.tempoCommands;
        box.setData (d, false);
        EXPECT_EQ (box.tooltipText(), juce::String (c.expected)) << c.name;
    }
}

//==================================================================================================
/** The snap button's widest ideal width, measured on a button of its own. */
int snapWidth (bool compact, bool shortForm)
{
    IconButton snap ("Snap", 14, {}, "N");
    snap.setShortcutShown (! compact);
    int widest = 0;
    // Tries all six captions, with the last index passed as the special first argument. Taking the
    // widest keeps the button's place from changing width when another snap value is chosen.
    for (int i = 0; i < 6; ++i)
    {
        snap.setCaption (vm_app::snapCaption (i == 5, i, shortForm));
        widest = std::max (widest, snap.idealWidth());
    }
    // The cap keeps one long caption from claiming the row: 150 pixels for the short form, 230 for
    // the long one.
    return std::min (widest, shortForm ? 150 : 230);
}

TEST (ToolRowNeeds, ShowsFewerCaptionsLevelByLevelAndNeedsTheirMeasuredWidths)
{
    for (const bool compact : { false, true })
    {
        EditorUnderTest t (Wrapper::wrapperType_Standalone);
        auto& editor = *t.editor;
        editor.setSize (compact ? 1100 : 1320, compact ? 680 : 760);
        // Every expectation below branches on compactness, so a size that lands in the wrong form
        // has to stop the test.
        ASSERT_EQ (editor.isCompact(), compact);
        const auto button = [&editor] (const char* name) -> IconButton& { return childNamed<IconButton> (editor, name); };
        for (int level = 0; level <= 9; ++level)
        {
            SCOPED_TRACE (juce::String (compact ? "compact" : "wide") + " level " + juce::String (level));
            // This call has to come before the checks on the buttons. Besides returning the widths
            // it puts the captions of that level on the buttons, and the checks read them back.
            const auto w = editor.toolRowNeeds (level);
            const bool shortClicks = compact || level >= 3;
            const bool shortSnap = compact || level >= 4;
            EXPECT_EQ (editor.shortClickCaptions(), shortClicks);
            EXPECT_EQ (editor.shortSnapCaption(), shortSnap);

            EXPECT_EQ (button ("Add marker").isCaptionShown(), level < 8);
            EXPECT_EQ (button ("Marker tool").getCaption(), level >= 6 ? "Tool" : "Marker tool");
            EXPECT_EQ (button ("Marker tool").isCaptionShown(), ! compact && level < 7);
            // In the wide form only level 6 drops the shortcut, to make room beside the short
            // caption "Tool". At level 7 the caption goes and the shortcut returns; the compact
            // form keeps it throughout.
            EXPECT_EQ (button ("Marker tool").isShortcutShown(), compact || level != 6);
            EXPECT_EQ (button ("Snap").isShortcutShown(), ! compact);
            EXPECT_EQ (button ("Snap").getCaption(), shortSnap ? "Off" : "Snap: Off");
            EXPECT_EQ (button ("Snap").getButtonText(), button ("Snap").getCaption());
            EXPECT_EQ (button ("Suggest cues").isCaptionShown(), ! compact && level == 0);
            EXPECT_EQ (button ("Find similar").isCaptionShown(), ! compact && level == 0);
            EXPECT_EQ (button ("Side panel").isCaptionShown(), ! compact && level < 2);
            EXPECT_EQ (button ("Marker list").isCaptionShown(), ! compact && level < 9);
            EXPECT_EQ (button ("Hit detection").isCaptionShown(), ! compact && level < 9);

            // Gaps shrink in one step at level 5: from 13 to 9 in the wide form and to 8 in the
            // compact one, and the small gaps from 6 to 4 or 3.
            EXPECT_EQ (w.gap, level < 5 ? 13 : compact ? 8 : 9);
            EXPECT_EQ (w.smallGap, level < 5 ? 6 : compact ? 3 : 4);
            const int percent = measuredUp (12.0f, 1, "100 %");
            // A click group holds its caption, the widest percent text and 37 fixed pixels, but
            // has a least width. With a caption of 31 and a percent of 34 that makes 102, which
            // passes the 100 of "Beats"; a caption of 25 would give 96 and be raised to 100.
            const auto group = [percent] (const char* caption, int least) {
                return std::max (measuredUp (12.0f, 0, caption) + percent + 37, least);
            };
            EXPECT_EQ (w.beatsWidth, shortClicks ? group ("Beats", 100) : group ("Click beats", 144));
            EXPECT_EQ (w.hitsWidth, shortClicks ? group ("Hits", 92) : group ("Click hits", 132));
            EXPECT_EQ (w.markersWidth, shortClicks ? group ("Markers", 118) : group ("Click markers", 154));
            EXPECT_EQ (w.songLevelWidth, shortClicks ? 92 : 120);
            // The wide form, once its captions lose the word "Click", gets one label with that
            // word for all three groups. The compact form goes without it.
            EXPECT_EQ (w.clickLabelWidth, shortClicks && ! compact ? measuredUp (12.0f, 0, "Click") + 14 : 0);

            int ideal = 0;
            // Snap is missing from this list because it counts with the widest of its captions,
            // not with the one it shows now.
            for (const auto* name : { "Side panel", "Hit detection", "Suggest cues", "Marker list", "Find similar",
                                      "Loop", "Marker tool", "Add marker" })
                ideal += button (name).idealWidth();
            // The fixed share is three gaps and two blocks of 28 and 46 pixels with two small gaps
            // each. At level 0 that is 39 + 2 * 86 = 211; at level 5 it is 27 + 2 * 82 = 191 wide
            // and 24 + 2 * 80 = 184 compact.
            EXPECT_EQ (w.need, ideal + snapWidth (compact, shortSnap) + 3 * w.gap + 2 * (28 + 46 + 2 * w.smallGap)
                                   + w.clickLabelWidth + w.beatsWidth + w.hitsWidth + w.markersWidth + w.songLevelWidth);
        }
        // At level 9 no icon button of the tool row shows a caption.
        for (const auto* name : { "Add marker", "Marker tool", "Snap", "Loop", "Undo", "Redo", "Suggest cues",
                                  "Find similar", "Marker list", "Hit detection", "Side panel" })
        {
            if (std::string (name) != "Snap")
            {
                // A button whose caption is empty passes whatever its flag says.
                EXPECT_FALSE (button (name).isCaptionShown() && button (name).getCaption().isNotEmpty()) << name;
            }
        }
    }
}

TEST (ToolRowLayout, ACompactEditorStartsAtLevelThreeAndNeedsFitTheRow)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& editor = *t.editor;
    for (const int width : { 1000, 1100, 1179, 1180, 1320, 1600, 1920, 2560 })
    {
        editor.setSize (width, 760);
        const int level = editor.toolRowLevel();
        EXPECT_GE (level, editor.isCompact() ? 3 : 0) << width;
        // The row leaves 24 pixels of the width unused, so 1320 offers 1296.
        const int room = width - 24;
        // Level 9 is the last one and is taken even if it does not fit, so only lower levels
        // promise to fit.
        if (level < 9)
        {
            EXPECT_LE (editor.toolRowNeeds (level).need, room) << width;
        }
        // The level before must have been too wide; otherwise the editor gave up captions it had
        // room for.
        if (level > (editor.isCompact() ? 3 : 0))
        {
            EXPECT_GT (editor.toolRowNeeds (level - 1).need, room) << width;
        }
        // Asking for needs also applies a level, so the calls above may have left the captions one
        // level back. The texts are therefore compared with what the editor says now, not with
        // level.
        const bool shortClicks = editor.shortClickCaptions();
        EXPECT_EQ (childNamed<vm_app::BarText> (editor, "beat level text").getCaption(), shortClicks ? "Beats" : "Click beats");
        EXPECT_EQ (childNamed<vm_app::BarText> (editor, "hit level text").getCaption(), shortClicks ? "Hits" : "Click hits");
        EXPECT_EQ (childNamed<vm_app::BarText> (editor, "marker level text").getCaption(),
                   shortClicks ? "Markers" : "Click markers");
        EXPECT_EQ (childNamed<vm_app::BarText> (editor, "beat level text").getValue(), "100 %");
    }
}

//==================================================================================================
TEST (TopBarLayout, StepsDownAsTheEditorNarrowsAndKeepsTheGroupInItsBar)
{
    struct Case
    {
        int width;
        bool findAudio;
        int expected;
    };
    // With a long title: 1180 gives the title less than its preferred width at level 0, and at
    // 1000 (compact) only level 7 leaves the title its width beside the chip's short text.
    const Case cases[] = {
        { 1920, true, 0 }, { 1920, false, 0 },
        { 1320, true, 0 }, { 1320, false, 0 },
        { 1180, true, 1 }, { 1180, false, 1 },
        { 1000, true, 1 }, { 1000, false, 7 },
    };
    // A song's readout: a bar with a tempo and a meter, and bars to check in the song.
    auto song = velmora::test::barReadout();
    song.meter = "4/4";
    song.songHasBarsToCheck = true;
    const juce::String title ("A rather long song title for the top bar (final mix)");
    for (const auto type : { Wrapper::wrapperType_Standalone, Wrapper::wrapperType_VST3 })
    {
        EditorUnderTest t (type);
        auto& editor = *t.editor;
        auto& findAudio = childNamed<juce::TextButton> (editor, "Find audio...");
        auto& speed = childNamed<vm_app::SpeedField> (editor, "speed field");
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.width) + (c.findAudio ? " with Find audio" : " with the speed field"));
            findAudio.setVisible (c.findAudio);
            editor.setSize (c.width, 760);
            // Follows setSize, because the size decides whether the readout gets its compact form.
            editor.readout().setData (song, editor.isCompact());
            editor.setSongTitle (title);
            // Called by hand because two cases in a row share a width, and setSize does nothing
            // when the size stays the same. The title and readout have also changed since the last
            // layout.
            editor.resized();
            EXPECT_EQ (editor.topBarLevel(), c.expected);
            EXPECT_EQ (speed.isVisible(), ! c.findAudio);
            // From level 2 on the speed field takes its compact form; among these cases only the
            // one at level 7 reaches that.
            EXPECT_EQ (speed.compactForm(), editor.topBarLevel() >= 2);
            // The group lies right of the title and left of Save.
            const auto readout = editor.readout().getBounds();
            EXPECT_GE (childNamed<IconButton> (editor, "Previous bar").getX(), editor.titleArea().getRight() + 10);
            EXPECT_LE (readout.getRight(), childNamed<IconButton> (editor, "Save").getX() - 10);
        }
    }
}

TEST (Overlays, TheBoxesCentreUnderTheTopBarAndTheDimmingLayerCoversTheEditor)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& editor = *t.editor;
    for (const auto size : { juce::Point<int> (1320, 760), juce::Point<int> (1000, 640), juce::Point<int> (2560, 1440),
                             juce::Point<int> (1100, 400) })
    {
        // Plain setSize passes by the size limits, which is how a height of 400, below the minimum
        // of 640, can be tried.
        editor.setSize (size.x, size.y);
        EXPECT_EQ (childNamed<juce::Component> (editor, "dimming layer").getBounds(), editor.getLocalBounds());
        const auto& box = childNamed<juce::Component> (editor, "feedback box");
        ASSERT_GT (box.getHeight(), 0);
        const int top = editor.isCompact() ? 48 : 52;
        // Centres in the space under the top bar. At 1320 x 760 with a box 300 high: 354 - 150 +
        // 52 = 256.
        const int centred = (size.y - top) / 2 - box.getHeight() / 2 + top;
        // The lower limit leaves 4 pixels under the box, and the top bar's edge wins over it. A
        // box too tall for the window therefore starts right under the bar and runs past the
        // bottom.
        const int y = std::max (0, std::max (top, std::min (centred, size.y - box.getHeight() - 4)));
        EXPECT_EQ (box.getPosition(), juce::Point<int> (std::max (0, size.x / 2 - box.getWidth() / 2), y))
            << size.x << " x " << size.y;
    }
}

TEST (LiveLayout, CountsTheDevicePixelsOfFullHd)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    auto& editor = *t.editor;
    // The limit is inclusive and counts area: 1920 x 1080 is 2,073,600 pixels and still live,
    // while one more column adds 1080 pixels and ends it.
    editor.setSize (1920, 1080);
    EXPECT_TRUE (editor.isLiveLayout());
    editor.setSize (2560, 1440);
    EXPECT_FALSE (editor.isLiveLayout());
    editor.setSize (1921, 1080);
    EXPECT_FALSE (editor.isLiveLayout());
}

} // namespace
