/*
 * Arranges the automatic markers panel in whatever height it has, and paints the parts that are
 * not child components. searchSteps() tries size steps from roomy to tight; each try calls
 * layoutFor(), which really places the children and fills the rectangles, so the last try is the
 * layout that stays. fitLabels() then picks wordings and fonts for the widths that came out.
 * paint() reads the same rectangles, so its offsets must agree with those in layoutFor(). The
 * visibility of detect and swatch has to be settled beforehand, because layoutFor() reads it.
 */
#include "app/panels/AutoMarkersPanel.h"

#include "app/feedback/LayoutText.h"
#include "app/look/Cards.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"
#include "app/look/TextMeasures.h"
#include "app/panels/PanelTitle.h"
#include "core/hits/hit_names.h"

#include <cmath>

namespace vm_app
{

namespace
{

struct Step
{
    int rowHeight;
    bool shortCaptions;
    bool laneChips;
};

// Ordered from roomy to tight, because searchSteps() takes the first one that fits: the rows
// shrink, then the captions move beside their rows, and the lane chips go last. The count of five
// is written out in searchSteps() as well.
constexpr Step steps[] = { { 28, false, true }, { 26, false, true }, { 24, true, true }, { 22, true, true }, { 22, true, false } };

// The gap between groups for row height a: 12 at 28, 8 at 26 and 24, and 6 at 22.
int gapFor (int a)
{
    return a >= 28 ? 12 : (a >= 24 ? 8 : 6);
}

} // namespace

void AutoMarkersPanel::searchSteps()
{
    int index = 0;
    for (; index < 5; ++index)
    {
        // Both flags must be set before layoutFor(), which reads them to place captions, toggle
        // pairs and lane chips.
        shortCaptions = steps[index].shortCaptions;
        laneChipsShown = steps[index].laneChips;
        needed = layoutFor (steps[index].rowHeight, getHeight());
        if (needed <= getHeight())
            break;
    }
    // The step counted from 1. When nothing fits, index ends at 5 and the step is held at 5; the
    // tightest layout then stays and needed remains larger than the panel's height.
    step = std::min (index, 4) + 1;
    const bool hitsKind = processor.autoMarkerForm().kind == 0;
    // layoutFor() leaves room for the chips by the same flag, so their visibility follows the step
    // just chosen.
    for (auto& chip : chips)
        chip->setVisible (hitsKind && laneChipsShown);
    fitLabels();
}

void AutoMarkersPanel::resized()
{
    searchSteps();
}

// Takes the next row at y, returns the caption's rectangle and gives the control's rectangle
// through row. A long caption has its own 18 pixel line above, so a 32 pixel row moves y by 50. A
// short one sits in a 48 pixel column to the left and moves y by 32 only. The parameter height
// matters just for that short caption's rectangle.
juce::Rectangle<int> AutoMarkersPanel::caption (int& y, int height, int rowHeight, juce::Rectangle<int>& row)
{
    const int w = getWidth();
    if (! shortCaptions)
    {
        const juce::Rectangle<int> above (0, y, w, 18);
        y += 18;
        row = { 0, y, w, rowHeight };
        y += rowHeight;
        return above;
    }
    row = { 48, y, std::max (0, w - 48), rowHeight };
    const juce::Rectangle<int> beside (0, y, 48, height);
    y += rowHeight;
    return beside;
}

// Puts a card behind the row and splits it evenly among the buttons, hidden ones included, with 2
// pixels between neighbours.
void AutoMarkersPanel::segmentRow (juce::Rectangle<int> row, const std::vector<juce::Button*>& buttons)
{
    cards.push_back (row);
    auto inner = row.reduced (2);
    const int n = std::max (1, static_cast<int> (buttons.size()));
    // The gaps come off before dividing: a row 300 wide has 296 inside, and four buttons get (296
    // - 6) / 4 = 72 each. The 2 pixels lost to whole numbers stay empty at the right.
    const int each = (inner.getWidth() - 2 * n + 2) / n;
    int x = inner.getX();
    for (auto* button : buttons)
    {
        const int width = std::max (0, std::min (each, inner.getRight() - x));
        button->setBounds (x, inner.getY(), width, row.getHeight() - 4);
        x += width + 2;
    }
}

// Places two toggles side by side when short captions are on and both fit, else one under the
// other. At a = 24 that moves y by 20 or by 40. Despite its name, shortFirst is the short wording
// of the second button; an empty one leaves that button's text alone.
void AutoMarkersPanel::placePair (int& y, int width, int a, juce::ToggleButton& first, juce::ToggleButton& second,
                                  const juce::String& shortFirst)
{
    const auto font = Look::uiFont (12.0f);
    const int w1 = ceilTextWidth (font, first.getButtonText()) + 30;
    // Measured with the wording the button would get, before it is set, so a pair that does not
    // fit never takes the short text.
    const int w2 = ceilTextWidth (font, shortFirst.isEmpty() ? second.getButtonText() : shortFirst) + 30;
    if (shortCaptions && w1 + 8 + w2 <= width)
    {
        if (shortFirst.isNotEmpty())
            second.setButtonText (shortFirst);
        first.setBounds (0, y, std::min (width, w1), a - 4);
        const int x2 = std::min (width, w1 + 8);
        second.setBounds (x2, y, std::min (w2, width - x2), a - 4);
        y += a - 4;
        return;
    }
    if (shortFirst.isNotEmpty())
        second.setButtonText ("Fills into a section");
    first.setBounds (0, y, width, a - 4);
    y += a - 4;
    second.setBounds (0, y, width, a - 4);
    y += a - 4;
}

// Lays the lane chips out in rows from (x, y) and returns the height they take, 0 without chips.
// It prefers one row in the normal font, then one row condensed, and only then more rows, which
// stay condensed.
int AutoMarkersPanel::placeChips (int x, int y, int width)
{
    if (chips.empty())
        return 0;
    // The width depends on the chip's condensed flag, so setCondensed() has to run before
    // rowsFit() measures and before the chips are placed.
    auto chipWidth = [] (const Chip& chip) {
        const auto font = chip.condensed ? Look::condensedFont (11.0f) : Look::uiFont (11.0f);
        return ceilTextWidth (font, chip.getButtonText()) + 27;
    };
    // Tries a split into rows of perRow chips, with 4 pixels between neighbours, and fails as soon
    // as one row is wider than the space.
    auto rowsFit = [&] (int perRow) {
        for (std::size_t start = 0; start < chips.size(); start += static_cast<std::size_t> (perRow))
        {
            int sum = 0;
            for (std::size_t i = start; i < std::min (chips.size(), start + static_cast<std::size_t> (perRow)); ++i)
                sum += chipWidth (*chips[i]) + (i > start ? 4 : 0);
            if (sum > width)
                return false;
        }
        return true;
    };
    auto setCondensed = [this] (bool on) {
        for (auto& chip : chips)
            if (chip->condensed != on)
            {
                chip->condensed = on;
                chip->repaint();
            }
    };

    const int count = static_cast<int> (chips.size());
    int perRow = count;
    setCondensed (false);
    if (! rowsFit (perRow))
    {
        setCondensed (true);
        if (! rowsFit (perRow))
            for (int r = 2; r <= std::max (2, count); ++r)
            {
                // Rounded up so that r rows hold every chip: seven chips go 4 to a row for r = 2
                // and 3 to a row for r = 3. At r = count it is one chip a row, which is kept even
                // if a chip is too wide.
                perRow = (count + r - 1) / r;
                if (rowsFit (perRow))
                    break;
            }
    }

    int rowY = y;
    int cx = x;
    for (int i = 0; i < count; ++i)
    {
        if (i > 0 && i % perRow == 0)
        {
            rowY += 26;
            cx = x;
        }
        const int w = chipWidth (*chips[static_cast<std::size_t> (i)]);
        chips[static_cast<std::size_t> (i)]->setBounds (cx, rowY, w, 22);
        cx += w + 4;
    }
    // Rows start 26 pixels apart and are 22 high, so three rows take 52 + 22 = 74.
    return rowY - y + 22;
}

// Lays out the whole panel for row height a and returns the height the content needs. That result
// does not depend on available, which only lets the summary and the Add button sink to the bottom.
// y runs downwards through the groups as each takes its room.
int AutoMarkersPanel::layoutFor (int a, int available)
{
    const auto& form = processor.autoMarkerForm();
    const int k = form.kind;
    const int W = getWidth();
    const int G = gapFor (a);
    // One search may come through here up to five times, so cards left from a tighter or roomier
    // try must go. Emptied rectangles also keep paint() from drawing captions of another kind.
    cards.clear();
    kindCaption = rangeCaption = densityCaption = lanesCaption = nameCaption = colourCaption = {};
    sensitivityLabel = sensitivityValue = everyRow = msArea = {};

    int y = 30 + G - 4;
    juce::Rectangle<int> row;

    kindCaption = caption (y, a + 4, a + 4, row);
    segmentRow (row, { &suggested, &hits, &bars, &sections });
    y += G;

    rangeCaption = caption (y, a + 4, a + 4, row);
    {
        cards.push_back (row);
        const auto inner = row.reduced (2);
        const auto font = Look::uiFont (12.0f, 1);
        // The width left for the three range chips once their two gaps of 2 pixels are taken off.
        const int A = inner.getWidth() - 4;
        auto sizes = [&font] (std::initializer_list<const char*> texts) {
            std::vector<int> widths;
            for (const auto* text : texts)
                widths.push_back (ceilTextWidth (font, text) + 14);
            return widths;
        };
        auto widths = sizes ({ "Whole song", "Section", "Selected markers" });
        if (widths[0] + widths[1] + widths[2] > A)
            widths = sizes ({ "Song", "Section", "Sel. markers" });
        // At least 1, since it is a divisor below.
        const int T = std::max (1, widths[0] + widths[1] + widths[2]);
        int x = inner.getX();
        juce::Button* rangeChips[] = { &whole, &section, &selected };
        for (int i = 0; i < 3; ++i)
        {
            // Spare width is shared out equally, and a shortage is shared in proportion. With
            // widths 80, 60 and 100 and A = 270, the spare 30 gives 90, 70 and 110; the last chip
            // takes what is left, so rounding never leaves a hole.
            const int share = T <= A ? widths[static_cast<std::size_t> (i)] + (A - T) / 3
                                     : widths[static_cast<std::size_t> (i)] * A / T;
            const int left = std::max (0, inner.getRight() - x);
            const int w = i < 2 ? std::min (share, left) : left;
            rangeChips[i]->setBounds (x, inner.getY(), w, inner.getHeight());
            x += w + 2;
        }
    }
    y += G;

    if (k == 3)
    {
        // While Detect sections shows, it takes the place of the section starts and fills toggles,
        // which refresh() hides on the same condition.
        if (detect.isVisible())
        {
            detect.setBounds (0, y, std::min (W, 150), a);
            y += a + 2;
        }
        else
            placePair (y, W, a, sectionStarts, fills, shortCaptions ? "Fills" : "");
        placePair (y, W, a, bigHits, vocals, {});
        y += G;
        densityCaption = caption (y, a + 4, a + 4, row);
        segmentRow (row, { &few, &normal, &many });
        y += G;
    }
    else if (k == 0)
    {
        const juce::Rectangle<int> line (0, y, W, a);
        sensitivityLabel = line.withWidth (std::min (W, 74));
        const int valueWidth = std::max (0, std::min (30, W - 74));
        sensitivityValue = { W - valueWidth, y, valueWidth, a };
        // The slider stops 6 pixels short of the value, or less when there is no such room. At W =
        // 300 the label ends at 74, the value starts at 270 and the slider runs from 74 to 264.
        const int sliderEnd = sensitivityValue.getX() - std::min (6, std::max (0, sensitivityValue.getX() - sensitivityLabel.getRight()));
        sensitivity.setBounds (sensitivityLabel.getRight(), y + (a - 16) / 2, std::max (0, sliderEnd - sensitivityLabel.getRight()), 16);
        y += a + G;
        if (laneChipsShown)
        {
            lanesCaption = { 0, y, W, 18 };
            y += 18;
            y += placeChips (0, y, W) + G;
        }
        perHit.setBounds (0, y, W, a - 4);
        y += a - 4;
    }
    else if (k == 1)
    {
        // The field spans 46 to 98 in this row. paint() puts the word before it in the first 44
        // pixels and the word after it from 106, so these numbers change together.
        everyRow = { 0, y, W, a };
        if (a >= 24)
            every.setBounds (46, y + 2, 52, a - 4);
        else
            every.setBounds (46, y + 1, 52, a - 2);
        y += a;
        signatureOnly.setBounds (0, y, W, a - 4);
        y += a - 4;
    }

    y += G;
    nameCaption = caption (y, a, a, row);
    pattern.setBounds (row);

    y += G;
    colourCaption = caption (y, a + 4, a + 4, row);
    // The swatch stands at the right end and the card gives way to it. At a = 28 it is 22 pixels
    // square inside a 26 pixel holder, and the card loses 26 plus a gap of 8.
    if (swatch.isVisible())
    {
        const int S = std::min (row.getWidth(), a - 2);
        const juce::Rectangle<int> holder (row.getRight() - S, row.getY(), S, row.getHeight());
        swatch.setBounds (holder.withSizeKeepingCentre (a - 6, a - 6));
        row.setWidth (row.getWidth() - S);
        row.setWidth (row.getWidth() - std::min (8, row.getWidth()));
    }
    cards.push_back (row);
    {
        const auto inner = row.reduced (2);
        int x = inner.getX();
        // Kind 1 has no source button, so two buttons share the row instead of three. The none
        // button takes the remainder in both cases: 296 pixels split in three give 97, 97 and 98.
        if (k == 1)
        {
            const int w = std::min (inner.getWidth(), (inner.getWidth() - 2) / 2);
            one.setBounds (x, inner.getY(), w, inner.getHeight());
            x += w + 2;
        }
        else
        {
            for (auto* chip : { &source, &one })
            {
                const int w = std::max (0, std::min (inner.getRight() - x, (inner.getWidth() - 4) / 3));
                chip->setBounds (x, inner.getY(), w, inner.getHeight());
                x += w + 2;
            }
        }
        none.setBounds (x, inner.getY(), std::max (0, inner.getRight() - x), inner.getHeight());
    }

    y += G;
    {
        const auto font = Look::uiFont (12.0f);
        const int tw = static_cast<int> (std::round (font.getStringWidthFloat (skip.getButtonText()))) + 30;
        const int mw = ceilTextWidth (font, "ms") + 2;
        // The field shrinks before it wraps. With tw = 200 and mw = 20, the wide form needs W of
        // at least 280 and the narrow one 264; below that the field moves to a line of its own.
        const bool wide = mw + 60 + tw <= W;
        const int fieldWidth = wide ? 52 : 40;
        const int gap = wide ? 8 : 4;
        skip.setBounds (0, y, std::min (W, tw), a);
        int lineY = y;
        int fieldX = std::min (W, tw);
        int room = W - fieldX;
        y += a;
        // The second line is indented by 30 and starts 2 pixels lower, and it adds a full row to
        // the height.
        if (tw + gap + fieldWidth + mw > W)
        {
            y += 2;
            lineY = y;
            fieldX = 30;
            room = W - 30;
            y += a;
        }
        const int w = std::max (0, std::min (room, fieldWidth));
        if (a >= 24)
            near.setBounds (fieldX, lineY + 1, w, a - 2);
        else
            near.setBounds (fieldX, lineY, w, a);
        const int msX = fieldX + w + gap;
        msArea = { msX, lineY, std::max (0, std::min (W - msX, mw + 4)), a };
    }

    y += G / 2;
    previewFirst.setBounds (0, y, W, a - 4);
    y += a - 4 + G;

    const auto colour = summaryReady ? palette::text : palette::textDim;
    // Laid out here because the wrapped height decides how much room the panel needs. The colour
    // is fixed in the text too, so a change of summaryReady calls for a new layout. The 24 and the
    // 18 below are the margins that paint() trims: 12 at each side, 9 above and below.
    summaryText = layoutText (summary, Look::uiFont (12.0f), colour, static_cast<float> (W - 24));
    const int B = std::max (a, static_cast<int> (std::ceil (summaryText.getHeight())) + 18);
    // Below the summary come a gap of 10, the button of a + 6 and 4 pixels of margin, which make a
    // + 20.
    const int N = y + B + a + 20;
    // Spare height goes above the summary, so the summary and the button rest on the bottom edge.
    // N is already fixed and still tells the real need.
    if (available > N)
        y = available - B - a - 20;
    summaryArea = { 0, y, W, B };
    y += B + 10;
    add.setBounds (0, y, W, a + 6);
    return N;
}

// Chooses one wording and one font for each group of buttons, so neighbours never differ in style.
// It reads the buttons' widths and visibility, and therefore has to run after the layout.
void AutoMarkersPanel::fitLabels()
{
    struct Label
    {
        juce::Button* chip;
        juce::String longLabel;
        juce::String shortLabel;
    };
    const int k = processor.autoMarkerForm().kind;
    const std::vector<std::vector<Label>> groups {
        { { &suggested, "Suggested", "Sugg." }, { &hits, "Hits", {} }, { &bars, "Bars", {} }, { &sections, "Sections", "Sect." } },
        { { &whole, "Whole song", "Song" }, { &section, "Section", {} }, { &selected, "Selected markers", "Sel. markers" } },
        { { &source, k == 0 ? "By lane" : (k == 3 ? "By kind" : "By section"), {} },
          { &one, k == 1 ? "One colour" : "One", k == 1 ? "One" : "" },
          { &none, k == 1 ? "No colour" : "None", k == 1 ? "None" : "" } },
        { { &few, "Few", {} }, { &normal, "Normal", {} }, { &many, "Many", {} } },
    };
    // The labels are only measured while the level is chosen, and set once it is, so that a
    // refresh that finds them as they were changes, and repaints, nothing.
    const auto textAt = [] (const Label& label, int level) {
        return level >= 2 && label.shortLabel.isNotEmpty() ? label.shortLabel : label.longLabel;
    };
    // The levels go from long text in the normal font to long condensed, short normal and short
    // condensed. Level 3 is taken even if it does not fit.
    for (const auto& group : groups)
        for (int level = 0; level < 4; ++level)
        {
            const bool condensed = level % 2 == 1;
            const auto font = condensed ? Look::condensedFont (12.0f) : Look::uiFont (12.0f, 1);
            bool fits = true;
            // Hidden buttons and those without a width do not count, or a button nobody sees would
            // force its group into a tighter style. The 12 pixels are the room kept free around
            // the text.
            for (const auto& label : group)
                if (label.chip->isVisible() && label.chip->getWidth() > 0
                    && font.getStringWidthFloat (textAt (label, level)) > static_cast<float> (label.chip->getWidth() - 12))
                    fits = false;
            if (! fits && level < 3)
                continue;
            for (const auto& label : group)
            {
                // A missing property reads as false, so the second test makes sure that it is
                // written once for the normal font as well.
                if (static_cast<bool> (label.chip->getProperties()["condensed"]) != condensed || ! label.chip->getProperties().contains ("condensed"))
                {
                    label.chip->getProperties().set ("condensed", condensed);
                    label.chip->repaint();
                }
                label.chip->setButtonText (textAt (label, level));
            }
            break;
        }
}

void AutoMarkersPanel::paint (juce::Graphics& g)
{
    const int W = getWidth();
    paintPanelTitle (g, W, "Automatic markers", "Ctrl M");

    for (const auto& card : cards)
        paintPanelBackground (g, card);

    auto drawCaption = [this, &g] (juce::Rectangle<int> area, const juce::String& text) {
        // An empty rectangle means the current kind has no such caption.
        if (area.getWidth() <= 0 || area.getHeight() <= 0)
            return;
        // A caption above its row ends 3 pixels early, to stand clear of the card below; one
        // beside its row keeps the full height and stays centred on it.
        if (! shortCaptions)
            area.setHeight (std::max (0, area.getHeight() - 3));
        g.setColour (palette::textFaint);
        g.setFont (Look::uiFont (11.0f));
        g.drawText (text, area, juce::Justification::centredLeft, true);
    };
    drawCaption (kindCaption, shortCaptions ? "Kind" : "Kind of marker");
    drawCaption (rangeCaption, "Range");
    drawCaption (densityCaption, shortCaptions ? "Density" : "How many fills, hits and vocals");

    const auto& form = processor.autoMarkerForm();
    if (form.kind == 0)
    {
        drawCaption (lanesCaption, "From the lanes shown");
        if (! sensitivityLabel.isEmpty())
        {
            const bool on = sensitivity.isEnabled();
            g.setColour (on ? palette::textDim : palette::textDisabled);
            g.setFont (Look::uiFont (12.0f));
            g.drawText ("Sensitivity", sensitivityLabel, juce::Justification::centredLeft, false);
            g.setColour (on ? palette::text : palette::textDisabled);
            g.setFont (Look::uiFont (12.0f, 1));
            g.drawText (juce::String (velmora::hit_level_percent (processor.editorModel().hitSensitivity)),
                        sensitivityValue, juce::Justification::centredRight, false);
        }
    }
    else if (form.kind == 1)
    {
        g.setColour (form.signatureChangesOnly ? palette::textDisabled : palette::textDim);
        g.setFont (Look::uiFont (12.0f));
        g.drawText ("Every", everyRow.withWidth (44), juce::Justification::centredLeft, true);
        // The 106 is the field's right edge at 98 plus a gap of 8, as set in layoutFor().
        g.drawText (form.every == 1 ? "bar" : "bars",
                    juce::Rectangle<int> (everyRow.getX() + 106, everyRow.getY(), std::max (0, everyRow.getWidth() - 106), everyRow.getHeight()),
                    juce::Justification::centredLeft, true);
    }
    drawCaption (nameCaption, "Name");
    drawCaption (colourCaption, "Colour");

    g.setColour (form.skipNear ? palette::textDim : palette::textDisabled);
    g.setFont (Look::uiFont (12.0f));
    g.drawText ("ms", msArea, juce::Justification::centredLeft, true);

    g.setColour (palette::raised);
    g.fillRoundedRectangle (summaryArea.toFloat(), 8.0f);
    // These margins must match the width and height that layoutFor() reserved, or the text would
    // wrap or be cut differently from what was measured.
    const auto textArea = summaryArea.toFloat().withTrimmedLeft (12.0f).withTrimmedRight (12.0f).withTrimmedTop (9.0f).withTrimmedBottom (9.0f);
    summaryText.draw (g, textArea);
}

AutoMarkersPanel::Chip::Chip (const juce::String& title, juce::Colour laneColour)
    : juce::Button (title),
      colour (laneColour)
{
    setName (title);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    // The toggle state mirrors whether the lane is shown. A click changes the processor, and
    // refresh() then sets the state from the model.
    setClickingTogglesState (false);
}

void AutoMarkersPanel::Chip::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto b = getLocalBounds().toFloat();
    // The half pixel inset centres the 1 pixel outline on whole pixels, so it stays sharp.
    const juce::Rectangle<float> R (b.getX() + 0.5f, b.getY() + 0.5f, std::max (0.0f, b.getWidth() - 1.0f),
                                    std::max (0.0f, b.getHeight() - 1.0f));
    const float radius = R.getHeight() / 2.0f;
    const bool on = getToggleState();
    if (on)
    {
        g.setColour (highlighted ? palette::hover : palette::raised);
        g.fillRoundedRectangle (R, radius);
    }
    else
    {
        g.setColour (highlighted ? palette::textFaint : palette::line);
        g.drawRoundedRectangle (R, radius, 1.0f);
    }
    const float d = std::min (7.0f, R.getWidth() - 14.0f);
    // The dot keeps its 7 pixels even in a very narrow chip, where it is centred on the smaller
    // slot d instead of shrinking.
    const juce::Rectangle<float> dot (R.getX() + 7.0f + (d - 7.0f) / 2.0f, R.getY() + (R.getHeight() - 7.0f) / 2.0f, 7.0f, 7.0f);
    if (on)
    {
        g.setColour (colour);
        g.fillRoundedRectangle (dot, 2.0f);
    }
    else
    {
        g.setColour (palette::textDisabled);
        // The stroke of 1.5 around a 5.5 square reaches 7 pixels across, the same size as the
        // filled dot.
        g.drawRoundedRectangle (dot.getX() + 0.75f, dot.getY() + 0.75f, 5.5f, 5.5f, 2.0f, 1.5f);
    }
    g.setColour (on ? palette::textDim : palette::textFaint);
    g.setFont (condensed ? Look::condensedFont (11.0f) : Look::uiFont (11.0f));
    // In a chip of normal width the text starts 7 + 7 + 5 = 19 pixels in and ends 7 before the
    // edge. With the 1 pixel of inset that makes the 27 that placeChips() adds to the text's
    // width.
    const float left = R.getX() + 7.0f + d + std::min (5.0f, std::max (0.0f, R.getRight() - 7.0f - (R.getX() + 7.0f + d)));
    const juce::Rectangle<float> textArea (left, R.getY(), std::max (0.0f, R.getRight() - 7.0f - left), R.getHeight());
    g.drawText (getButtonText(), textArea, juce::Justification::centredLeft, false);
}

} // namespace vm_app
