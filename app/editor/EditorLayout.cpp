// The editor's layout: the two bars that step through compaction levels as the width shrinks,
// and the overlay boxes centred under the top bar.

#include "app/editor/EditorComponent.h"

#include "app/editor/EditorTexts.h"
#include "app/editor/PromptBox.h"
#include "app/editor/ReadoutBox.h"
#include "app/editor/SettingsBox.h"
#include "app/editor/StatusPanel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace vm_app
{

namespace
{

/** The sizes of one top bar level. */
struct TopBarSizes
{
    int speedWidth;
    // The distance from one right-hand icon to the next. The button itself is at most 30 wide, so
    // 32 leaves a gap of 2.
    int iconSize;
    int gap;
    int smallGap;
    int stepWidth; ///< Previous and Next
    int playWidth;

    // Three buttons with 2 pixels before, between and after them: at level 0 that is 2 + 28 + 2 +
    // 40 + 2 + 28 + 2 = 104.
    [[nodiscard]] int transportWidth() const noexcept { return 2 + stepWidth + 2 + playWidth + 2 + stepWidth + 2; }
};

// The index is the level. Levels 0 and 1 have equal sizes but differ in how much room the title
// demands. The speed width drops to 76 at level 2, where the speed field also takes its compact
// form.
constexpr std::array<TopBarSizes, 8> topBarSizes { {
    { 104, 32, 10, 6, 28, 40 },
    { 104, 32, 10, 6, 28, 40 },
    { 76, 32, 10, 6, 28, 40 },
    { 76, 30, 10, 6, 28, 40 },
    { 76, 30, 10, 6, 28, 40 },
    { 76, 30, 10, 6, 26, 34 },
    { 76, 30, 10, 6, 26, 34 },
    { 76, 28, 8, 4, 24, 30 },
} };

// This has to stay the last index of topBarSizes, as the searches below index the table up to it.
constexpr int lastTopBarLevel = 7;
// The last captions go at level 9, so a higher level would save no more room.
constexpr int lastToolRowLevel = 9;

/** Places the component in the rectangle cut to the room right of x up to right. */
void placeWithin (juce::Component& c, int x, int y, int w, int h, int right)
{
    // With x 90, width 40 and right 110 the component gets 20; with right 80 it gets 0 and never a
    // negative width.
    c.setBounds (x, y, std::clamp (w, 0, std::max (right - x, 0)), h);
}

} // namespace

//==================================================================================================
bool EditorComponent::isLiveLayout() const
{
    const double scale = juce::Component::getApproximateScaleFactorForComponent (this);
    // Compares real screen pixels, so the scale counts once for each side: 1280 by 720 at scale
    // 1.5 is exactly the limit and passes, at scale 2 it does not. The cast comes first so the
    // product is not formed in int.
    return static_cast<double> (getWidth()) * getHeight() * scale * scale <= 1920.0 * 1080.0;
}

std::array<juce::Component*, 5> EditorComponent::overlayBoxes() const
{
    // The pointers are borrowed and entries can be null, so callers test each one.
    return { about.get(), keys.get(), settings.get(), feedbackBox.get(), prompt.get() };
}

void EditorComponent::placeOverlays()
{
    const int top = compact ? 48 : 52;
    const int half = std::max (getHeight() - top, 0) / 2;
    // The key list is fitted before the loop, because the loop centres by the height each box has
    // then.
    if (keys != nullptr)
        keys->fitHeight (getHeight() - top - 4);
    for (auto* box : overlayBoxes())
    {
        if (box == nullptr)
            continue;
        const int x = getWidth() / 2 - box->getWidth() / 2;
        // The box is centred below the bar and kept 4 above the bottom, but the bar wins if both
        // cannot hold. At editor height 752 and top 52, a box 300 high lands at 252; one 720 high
        // would land at 28 and is put at 52.
        const int y = std::max (top, std::min (half - box->getHeight() / 2 + top, getHeight() - box->getHeight() - 4));
        box->setTopLeftPosition (std::max (x, 0), std::max (y, 0));
    }
    dimmingLayer->setBounds (getLocalBounds());
}

//==================================================================================================
int EditorComponent::snapButtonWidth()
{
    // The button is measured with each of its captions, the last being the one for a held Alt, and
    // then gets its own back. The width therefore stays the same when the snap mode changes. It
    // depends on shortSnap, which must be set first.
    const auto shown = snapButton.getCaption();
    int widest = 0;
    for (int i = 0; i < 6; ++i)
    {
        snapButton.setCaption (snapCaption (i == 5, i, shortSnap));
        widest = std::max (widest, snapButton.idealWidth());
    }
    snapButton.setCaption (shown);
    return std::min (widest, shortSnap ? 150 : 230);
}

EditorComponent::ToolRowWidths EditorComponent::toolRowNeeds (int level)
{
    // This does more than measure: it sets the captions for the level it is asked about. The
    // caller's last call must therefore be for the level it uses.
    shortClicks = compact || level >= 3;
    shortSnap = compact || level >= 4;

    const auto regular12 = Look::uiFont (12.0f, 0);
    // Room is kept for "100 %" whatever the slider shows, so the groups do not change width while
    // a level is dragged.
    const int percentWidth = ceilTextWidth (Look::uiFont (12.0f, 1), "100 %");
    const auto group = [&] (const char* caption, int least) {
        return std::max (ceilTextWidth (regular12, caption) + percentWidth + 37, least);
    };

    ToolRowWidths widths;
    if (shortClicks)
    {
        widths.beatsWidth = group ("Beats", 100);
        widths.hitsWidth = group ("Hits", 92);
        widths.markersWidth = group ("Markers", 118);
        widths.songLevelWidth = 92;
        widths.clickLabelWidth = compact ? 0 : ceilTextWidth (regular12, "Click") + 14;
    }
    else
    {
        widths.beatsWidth = group ("Click beats", 144);
        widths.hitsWidth = group ("Click hits", 132);
        widths.markersWidth = group ("Click markers", 154);
        widths.songLevelWidth = 120;
        widths.clickLabelWidth = 0;
    }
    if (level < 5)
    {
        widths.gap = 13;
        widths.smallGap = 6;
    }
    else
    {
        widths.gap = compact ? 8 : 9;
        widths.smallGap = compact ? 3 : 4;
    }

    // Room is won step by step: level 1 drops the suggest and find captions, 2 the side panel's, 3
    // shortens the click texts, 4 the snap text, 5 the gaps. Level 6 says "Tool" without its
    // shortcut, 7 drops that caption, 8 the add marker caption, and 9 the list and hit detection
    // captions.
    addMarkerButton.setCaptionShown (level < 8);
    markerToolButton.setCaption (level >= 6 ? "Tool" : "Marker tool");
    markerToolButton.setCaptionShown (! compact && level < 7);
    markerToolButton.setShortcutShown (compact || level != 6);
    snapButton.setShortcutShown (! compact);
    const auto& model = processor.editorModel();
    const auto snap = snapCaption (model.altHeld, model.snapMode, shortSnap);
    snapButton.setCaption (snap);
    snapButton.setButtonText (snap);
    suggestCuesButton.setCaptionShown (! compact && level == 0);
    findSimilarButton.setCaptionShown (! compact && level == 0);
    sidePanelButton.setCaptionShown (! compact && level < 2);
    markerListButton.setCaptionShown (! compact && level < 9);
    hitDetectionButton.setCaptionShown (! compact && level < 9);

    // The ideal widths are read after the captions are set, since they depend on what each button
    // shows.
    int ideal = 0;
    for (auto* button : { &sidePanelButton, &hitDetectionButton, &suggestCuesButton, &markerListButton,
                          &findSimilarButton, &loopButton, &markerToolButton, &addMarkerButton })
        ideal += button->idealWidth();
    // The three gaps are the group lines. Of the fixed 148, the swatch takes 44, undo and redo 56,
    // the spaces after tools 30 and the space before the sliders 10, which leaves 8 spare. A
    // changed width in layoutToolRow has to be changed here too.
    widths.need = ideal + snapButtonWidth() + 3 * widths.gap + 2 * (28 + 46 + 2 * widths.smallGap)
                  + widths.clickLabelWidth + widths.beatsWidth + widths.hitsWidth + widths.markersWidth
                  + widths.songLevelWidth;
    return widths;
}

void EditorComponent::layoutToolRow (juce::Rectangle<int> bar)
{
    const int cy = bar.getY() + bar.getHeight() / 2;
    const int x0 = bar.getX() + 12;
    int rem = std::max (bar.getWidth() - 24, 0);

    toolLevel = compact ? 3 : 0;
    auto widths = toolRowNeeds (toolLevel);
    // The level rises until the row fits. If even the last level is too wide, the clamps below
    // shorten or hide tools instead.
    while (widths.need > rem && toolLevel < lastToolRowLevel)
        widths = toolRowNeeds (++toolLevel);
    groupLineXs.clear();

    // Reads rem at the time of the call, so each placement moves further left as rem shrinks. With
    // x0 12 and rem 1000, a width of 154 starts at 858.
    const auto rightAligned = [&] (int width) { return juce::Rectangle<int> (x0 + rem - width, cy - 12, width, 24); };
    struct Group
    {
        juce::Slider& slider;
        BarText& text;
        juce::ToggleButton& toggle;
        int width;
        const char* longCaption;
        const char* shortCaption;
    };
    // Placed from the right end, so on screen the order is beats, hits, markers.
    const Group groups[] = {
        { markerLevelSlider, markerLevelText, clickMarkersToggle, widths.markersWidth, "Click markers", "Markers" },
        { hitLevelSlider, hitLevelText, clickHitsToggle, widths.hitsWidth, "Click hits", "Hits" },
        { beatLevelSlider, beatLevelText, clickBeatsToggle, widths.beatsWidth, "Click beats", "Beats" },
    };
    for (const auto& g : groups)
    {
        const auto area = rightAligned (g.width);
        // Slider and text share one area, and the toggle takes the leftmost 22 pixels of it.
        g.slider.setBounds (area);
        g.text.setBounds (area);
        g.toggle.setBounds (area.withWidth (std::min (22, area.getWidth())));
        g.text.setTexts (shortClicks ? g.shortCaption : g.longCaption,
                         mixerPercentText (g.slider.getValue()));
        rem = std::max (rem - widths.smallGap - g.width, 0);
    }

    clickLabel.setVisible (widths.clickLabelWidth > 0);
    if (widths.clickLabelWidth > 0)
    {
        const auto slot = rightAligned (widths.clickLabelWidth);
        // The label starts 12 into its slot and is 14 narrower, which matches the 14 added when
        // the slot was measured.
        clickLabel.setBounds (slot.getX() + 12, cy - 12, std::max (widths.clickLabelWidth - 14, 0), 24);
        rem = std::max (rem - widths.clickLabelWidth, 0);
    }

    const auto song = rightAligned (widths.songLevelWidth);
    songLevelSlider.setBounds (song);
    songLevelText.setBounds (song);
    rem = std::max (rem - widths.smallGap - widths.songLevelWidth, 0);
    // The light sits inside the right end of the song slider, so it takes no room of its own.
    levelLight->setBounds (song.getRight() - 10, cy - 7, 4, 14);

    rem = std::max (rem - 10, 0);
    const int right = x0 + rem;
    int x = x0;
    const auto tool = [&] (juce::Component* c, int width, int after) {
        // A tool that no longer fits is cut, down to width 0. A null component still uses up its
        // room.
        const int w = std::clamp (width, 0, std::max (right - x, 0));
        if (c != nullptr)
            c->setBounds (x, cy - 14, w, 28);
        // groupLine moves x without a limit, so x may already lie past right; the inner maximum
        // keeps it from jumping back.
        x = std::min (x + w + after, std::max (right, x));
    };
    const auto groupLine = [&] {
        // The line sits slightly left of the gap's middle, and x moves by the whole gap: with 13
        // the line is at x + 4 and the next tool at x + 13.
        const int line = x + widths.gap / 2 - 2;
        groupLineXs.push_back (line);
        x = line + (widths.gap - widths.gap / 2 + 2);
    };
    tool (&addMarkerButton, addMarkerButton.idealWidth(), 4);
    tool (&markerToolButton, markerToolButton.idealWidth(), 4);
    tool (&snapButton, snapButtonWidth(), 4);
    tool (swatchButton.get(), 44, 4);
    tool (&loopButton, loopButton.idealWidth(), 0);
    groupLine();
    tool (&undoButton, 28, 2);
    tool (&redoButton, 28, 0);
    groupLine();
    tool (&suggestCuesButton, suggestCuesButton.idealWidth(), 4);
    tool (&findSimilarButton, findSimilarButton.idealWidth(), 0);
    groupLine();
    tool (&markerListButton, markerListButton.idealWidth(), 4);
    tool (&hitDetectionButton, hitDetectionButton.idealWidth(), 4);
    tool (&sidePanelButton, sidePanelButton.idealWidth(), 0);
}

//==================================================================================================
void EditorComponent::layoutTopBar (juce::Rectangle<int> bar)
{
    const int cy = bar.getY() + bar.getHeight() / 2;
    int barRight = bar.getRight();
    if (windowControlsGiven)
    {
        const int buttonWidth = compact ? 40 : 46;
        // Placed from the right edge, so close is outermost and minimise innermost. What remains
        // of barRight limits everything else in the bar.
        for (auto* caption : { &closeButton, &maximiseButton, &minimiseButton })
        {
            barRight -= buttonWidth;
            caption->setBounds (barRight, bar.getY(), buttonWidth, bar.getHeight());
        }
        barRight -= 4;
    }
    int contentLeft = bar.getX() + 12;
    const int contentRight = contentLeft + std::max (barRight - bar.getX() - 24, 0);

    const bool plugin = ! processor.isStandalone();
    const int brand = compact && plugin ? 16 : compact ? 20 : 24;
    brandSmall = compact && plugin;
    brandArea = { contentLeft, cy - brand / 2, brand, brand };
    contentLeft = std::min (contentLeft + brand * 3 / 2, contentRight);

    saveButton.setCaptionShown (! compact);
    openButton.setCaptionShown (! compact);
    // A captioned save button appears only in a plugin at full size. The captions are set just
    // above because idealWidth depends on them.
    const int saveWidth = (! plugin || compact) ? 30 : saveButton.idealWidth();
    const int openWidth = compact ? 28 : openButton.idealWidth();
    // Must match the number of icon buttons placed from the right below, where the audio button is
    // present only with its action.
    const int iconCount = audioSettingsAction ? 5 : 4;
    const int titleMost = compact ? 150 : 210;
    const int titleWanted = std::clamp (ceilTextWidth (Look::uiFont (13.0f, 1), titleText) + 2, 72, titleMost);
    const bool findAudio = findAudioButton.isVisible();

    auto& box = *readoutBox;
    const int stable = box.stableWidth();
    // The extra room the readout needs beyond its stable width, at level 1 and at level 3.
    const int f = box.reservedWidthAt (1) - stable;
    const int g = box.reservedWidthAt (3) - stable;

    struct Choice
    {
        int level = lastTopBarLevel;
        int x = 0;
    };
    const auto placeAt = [&] (int level, int extra) {
        const auto& s = topBarSizes[static_cast<std::size_t> (level)];
        // At level 0 without the find button this is 104 + 6 + 104 + 8 = 222 plus the stable
        // readout width. The 120 is the find button's 112 and a gap of 8.
        const int middle = s.transportWidth() + s.smallGap + stable + (findAudio ? 120 : s.speedWidth + 8);
        const int r = contentLeft + (contentRight - contentLeft) - iconCount * s.iconSize - saveWidth - 10;
        // The leftmost start of the group; its 82 is the smallest title, 72, and a gap of 10.
        const int lm = contentLeft + openWidth + s.gap + 82;
        const int p = getWidth() / 2 - middle / 2;
        // The group wants to be centred in the whole editor. It moves left when the right side is
        // in the way, but not past lm.
        return std::tuple<int, int, int> (std::max (std::min (r - middle - extra - 10, p), lm), middle, r);
    };
    const auto fits = [&] (int level, int extra, int tolerance, bool titleDemand) {
        const auto [x, middle, r] = placeAt (level, extra);
        const int p = getWidth() / 2 - middle / 2;
        const auto& s = topBarSizes[static_cast<std::size_t> (level)];
        const int titleRoom = x - contentLeft - openWidth - s.gap - 10;
        // With p 500, x 470 passes at a tolerance of 40 and fails at 0, where the group must be
        // exactly centred.
        return x <= p && x >= p - tolerance && x + middle + 10 + extra <= r
               && titleRoom >= ((level == 0 || titleDemand) ? titleWanted : 72);
    };
    const auto choose = [&] {
        // The first pass wants the wider readout and a full title, and lets the group slide left
        // by up to f. The second insists on the centre with the narrower readout and asks for the
        // full title only at level 0. If both fail, the last level is used as it comes.
        if (g < f)
            for (int level = 0; level <= lastTopBarLevel; ++level)
                if (fits (level, f, f, true))
                    return Choice { level, std::get<0> (placeAt (level, f)) };
        for (int level = 0; level <= lastTopBarLevel; ++level)
            if (fits (level, g, 0, false))
                return Choice { level, std::get<0> (placeAt (level, g)) };
        return Choice { lastTopBarLevel, std::get<0> (placeAt (lastTopBarLevel, g)) };
    };
    const auto choice = choose();
    topLevel = choice.level;
    const auto& sizes = topBarSizes[static_cast<std::size_t> (topLevel)];
    int middle = 0;
    int rightLimit = 0;
    // Extra room affects only x, which is ignored here, so 0 will do.
    std::tie (std::ignore, middle, rightLimit) = placeAt (topLevel, 0);
    speedField.setCompactForm (topLevel >= 2);

    // The first readout level whose reserved width fits in place of the stable width is taken, and
    // 3 stands if none does. It is set before currentWidth is read at the end.
    int readoutLevel = 3;
    for (int level = 0; level <= 3; ++level)
        if (choice.x + middle - stable + box.reservedWidthAt (level) + 10 <= rightLimit)
        {
            readoutLevel = level;
            break;
        }
    box.setLevel (readoutLevel);

    // Right side, from the right end leftwards.
    int xr = contentRight;
    const auto fromRight = [&] (juce::Component& c, int step, int width, int y, int height) {
        // xr moves by the full step even if the button is narrower, and it stops at contentLeft in
        // a very narrow bar.
        xr = std::max (xr - step, contentLeft);
        c.setBounds (xr, y, std::clamp (width, 0, std::max (contentRight - xr, 0)), height);
    };
    const int iconWidth = std::min (sizes.iconSize, 30);
    fromRight (aboutButton, sizes.iconSize, iconWidth, cy - 15, 30);
    audioButton.setVisible (static_cast<bool> (audioSettingsAction));
    if (audioSettingsAction)
        fromRight (audioButton, sizes.iconSize, iconWidth, cy - 15, 30);
    fromRight (shortcutsButton, sizes.iconSize, iconWidth, cy - 15, 30);
    fromRight (settingsButton, sizes.iconSize, iconWidth, cy - 15, 30);
    fromRight (showModeButton, sizes.iconSize, iconWidth, cy - 15, 30);
    fromRight (saveButton, saveWidth, saveWidth, cy - 15, 30);
    // Everything placed from the left is cut at this edge, 10 short of the save button.
    const int groupRight = std::max (xr - 10, contentLeft);

    // Left side.
    placeWithin (openButton, contentLeft, cy - 14, openWidth, 28, groupRight);
    const int titleX = std::min (contentLeft + openWidth + sizes.gap, groupRight);
    // The title ends 10 before the group: with the group at 400 and titleX 176 that is 214, cut to
    // 210 at full size. The 72 may be too much for a tiny bar, so the next line cuts again.
    const int titleW = std::clamp (choice.x - 10 - titleX, 72, titleMost);
    titleBounds = { titleX, cy - 17, std::clamp (titleW, 0, std::max (groupRight - titleX, 0)), 34 };

    speedField.setVisible (! findAudio);

    // The group, from its x.
    int x = std::min (choice.x, groupRight);
    if (findAudio)
    {
        placeWithin (findAudioButton, x, cy - 14, 112, 28, groupRight);
        x = std::min (x + 120, groupRight);
    }
    const int transport = sizes.transportWidth();
    // The card is 32 high around buttons of 28, which gives the same 2 pixel rim as at its sides.
    transportCard = { x, cy - 16, std::clamp (transport, 0, std::max (groupRight - x, 0)), 32 };
    int bx = x + 2;
    placeWithin (previousBarButton, bx, cy - 14, sizes.stepWidth, 28, groupRight);
    bx = std::min (bx + sizes.stepWidth + 2, groupRight);
    placeWithin (playButton, bx, cy - 14, sizes.playWidth, 28, groupRight);
    bx = std::min (bx + sizes.playWidth + 2, groupRight);
    placeWithin (nextBarButton, bx, cy - 14, sizes.stepWidth, 28, groupRight);
    x = std::min (x + sizes.smallGap + transport, groupRight);
    if (! findAudio)
    {
        placeWithin (speedField, x, cy - 14, sizes.speedWidth, 28, groupRight);
        x = std::min (x + sizes.speedWidth + 8, groupRight);
    }
    // The readout comes last and takes its current width, cut to what is left before the
    // right-hand buttons.
    placeWithin (box, x, cy - 18, box.currentWidth(), 36, groupRight);
}

} // namespace vm_app
