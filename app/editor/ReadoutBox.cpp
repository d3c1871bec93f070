/*
 * Draws the readout as a row of parts cut from the left: the clock, then either a message or the
 * bar, tempo, meter and a confidence chip. setData and setLevel store the state and repaint when
 * it differs, and the width methods measure that same state. paint cuts its parts with those
 * measurements, so a box given the measured width has room for them. The level from 0 to 3
 * shortens the chip's words step by step, and the compact form shortens them as well.
 */
#include "app/editor/ReadoutBox.h"

#include "app/editor/EditorTexts.h"
#include "app/look/Cards.h"
#include "app/look/Icons.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"

#include <algorithm>
#include <cmath>

namespace vm_app
{

namespace
{

juce::Font medium (float height) { return Look::uiFont (height, 1); }
juce::Font regular (float height) { return Look::uiFont (height, 0); }

constexpr int textInset = 12; // where a part's text starts

void drawSeparator (juce::Graphics& g, int x, int height)
{
    g.setColour (palette::separator);
    // The line stays 7 pixels clear of the top and bottom; a box lower than 14 gets no line
    // instead of a negative height.
    g.fillRect (x, 7, 1, std::max (height - 14, 0));
}

/** Cuts want to what is left right of x and moves x past it. */
juce::Rectangle<int> takePart (int& x, int right, int height, int want)
{
    // A part that does not fit takes what is left, and the parts after it get width 0.
    const int w = std::clamp (want, 0, std::max (right - x, 0));
    const juce::Rectangle<int> part (x, 0, w, height);
    x += w;
    return part;
}

/** Draws one text run from x (as wide as its text plus 1, within right) and answers where the
    next run starts. */
int drawRun (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
             int x, int right, int height)
{
    // A text 20 wide drawn from 100 takes 21 and answers 125. Past the right edge the width is 0,
    // so later runs of a crowded part vanish instead of spilling over.
    const int w = std::clamp (textWidth (font, text) + 1, 0, std::max (right - x, 0));
    g.setFont (font);
    g.setColour (colour);
    g.drawText (text, x, 0, w, height, juce::Justification::centredLeft, false);
    return x + w + 4;
}

} // namespace

EditorComponent::ReadoutBox::ReadoutBox()
{
    setComponentID ("readout");
    // Clicks and hovering pass through to whatever lies behind the box.
    setInterceptsMouseClicks (false, false);
}

void EditorComponent::ReadoutBox::setData (const Data& newData, bool compact)
{
    // The compact flag counts as a change of its own, since fonts, words and widths depend on it.
    if (newData == shown && compact == compactShown)
        return;
    shown = newData;
    compactShown = compact;
    repaint();
}

void EditorComponent::ReadoutBox::setLevel (int level)
{
    const int clamped = std::clamp (level, 0, 3);
    if (clamped == currentLevel)
        return;
    currentLevel = clamped;
    repaint();
}

int EditorComponent::ReadoutBox::clockWidth() const
{
    // A fixed sample is measured instead of the running time, so the part keeps its width as the
    // digits change. The 24 is the text inset on both sides.
    return textWidth (medium (compactShown ? 18.0f : 20.0f), "00:00.00") + 24;
}

int EditorComponent::ReadoutBox::barPartWidth() const
{
    // Three digits for the bar and two for the beat are reserved, whatever the current numbers
    // are.
    return textWidth (medium (13.0f), compactShown ? "Bar 000.00" : "Bar 000 beat 00") + 24;
}

int EditorComponent::ReadoutBox::tempoWidth() const
{
    // Without a tempo the part takes no room, and paint leaves out its separator too.
    return shown.tempo.isEmpty() ? 0 : textWidth (medium (12.0f), "000.0 BPM") + 24;
}

int EditorComponent::ReadoutBox::meterWidth() const
{
    // The meter is measured by its actual text, so this width can change from bar to bar;
    // stableWidth evens that out.
    return shown.meter.isEmpty() ? 0 : textWidth (medium (13.0f), shown.meter) + 24;
}

int EditorComponent::ReadoutBox::chipWidthAt (int level) const
{
    // The smallest chip has a margin of 7 on both sides of its digits, and the last 4 pixels keep
    // it off the end of its part.
    if (level >= 3)
        return static_cast<int> (std::ceil (medium (12.0f).getStringWidthFloat (".00") + 14.0f)) + 4;
    const char* widest = level >= 2 ? "100 %"
                         : (compactShown || level >= 1) ? "Check 100 %"
                                                        : "Check this bar: confidence 100 %";
    // The 44 holds the lead of 9, the icon of 14, the gap of 6, the spare pixel of the text run, a
    // right margin of 10 and the 4 pixels after the chip.
    return textWidth (medium (12.0f), widest) + 44;
}

int EditorComponent::ReadoutBox::contentWidth() const
{
    // A true hasClockOnly selects the full row with bar, tempo and meter; otherwise the box holds
    // the clock and, if there is one, a message.
    if (hasClockOnly())
        return clockWidth() + barPartWidth() + tempoWidth() + meterWidth();
    const int message = shown.message.isEmpty() ? 0 : textWidth (regular (12.0f), shown.message) + 24;
    return message + clockWidth();
}

bool EditorComponent::ReadoutBox::chipShows() const noexcept
{
    // Either flag brings the chip up; paintChip gives the very uncertain bar the amber form and
    // the other the quiet one.
    return hasClockOnly() && (shown.veryUncertain || shown.toCheck);
}

int EditorComponent::ReadoutBox::currentWidth() const
{
    return contentWidth() + (chipShows() ? chipWidth() + 6 : 0);
}

// A width that does not jump during playback: room for a tempo and for the widest meter is kept
// even where the current bar has neither. The 48 is the padding of those two parts, 24 for each.
// Content wider than that still wins.
int EditorComponent::ReadoutBox::stableWidth() const
{
    if (! hasClockOnly())
        return contentWidth();
    const auto meter = shown.widestMeter.isEmpty() ? juce::String ("4/4") : shown.widestMeter;
    const int steady = textWidth (medium (13.0f), meter) + textWidth (medium (12.0f), "000.0 BPM") + barPartWidth()
                       + clockWidth() + 48;
    return std::max (contentWidth(), steady);
}

int EditorComponent::ReadoutBox::reservedWidthAt (int level) const
{
    if (! hasClockOnly())
        return contentWidth();
    // Room for the chip is kept through the whole song once some bar needs checking, so the box
    // does not grow when the playhead reaches it.
    const bool chipRoom = chipShows() || shown.songHasBarsToCheck;
    return stableWidth() + (chipRoom ? chipWidthAt (level) + 6 : 0);
}

juce::String EditorComponent::ReadoutBox::tooltipText() const
{
    const auto c = confidenceText (shown.confidence);
    juce::StringArray lines;
    // The stronger warning replaces the weaker one when both flags are set; the lines after this
    // are independent and add up. With no flag set the text is empty.
    if (shown.veryUncertain)
        lines.add ("Check this bar: confidence " + c
                   + ", among the very uncertain bars (the lowest tenth of the song's bars by confidence)");
    else if (shown.toCheck)
        lines.add ("Bar to check: confidence " + c + ", not among the very uncertain bars");
    if (shown.fitted)
        lines.add ("Bar " + shown.bar + ": beats fitted to the tempo of the bars around it");
    if (shown.corrected)
        lines.add (beatFitText (shown.bar, shown.detectionKnown, shown.detectedAtDouble));
    if (shown.userTempo)
        lines.add ("Tempo set by you: the beats here were found again at the tempo you set with Double or Halve the tempo");
    if (shown.tempoCommands)
        lines.add ("Double or halve the tempo (of the time selection, else the song)");
    return lines.joinIntoString ("\n");
}

//==================================================================================================
void EditorComponent::ReadoutBox::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    paintCard (g, getLocalBounds(), 10.0f, palette::panel, palette::separator);

    // x is the left edge of what is still free. takePart moves it, so the order of the calls below
    // is the order on screen, and a separator has to be drawn before its part is taken.
    int x = 0;
    const auto clock = takePart (x, w, h, clockWidth());
    g.setFont (medium (compactShown ? 18.0f : 20.0f));
    g.setColour (palette::text);
    g.drawText (shown.clock.isEmpty() ? juce::String ("0:00.00") : shown.clock,
                clock.withTrimmedLeft (textInset), juce::Justification::centredLeft, false);

    if (shown.message.isNotEmpty())
    {
        drawSeparator (g, x, h);
        // Asking for the full width yields all that is left, and a longer message is cut with an
        // ellipsis.
        const auto rest = takePart (x, w, h, w);
        g.setFont (regular (12.0f));
        g.setColour (palette::textFaint);
        g.drawText (shown.message, rest.withTrimmedLeft (textInset), juce::Justification::centredLeft, true);
        return;
    }

    drawSeparator (g, x, h);
    paintBarPart (g, takePart (x, w, h, barPartWidth()));

    if (shown.tempo.isNotEmpty())
    {
        drawSeparator (g, x, h);
        const auto part = takePart (x, w, h, tempoWidth());
        // The unit starts where the number ends, so the two stay together at any number of digits.
        const int next = drawRun (g, shown.tempo, medium (13.0f), palette::text, part.getX() + textInset, part.getRight(), h);
        drawRun (g, "BPM", regular (11.0f), palette::textFaint, next, part.getRight(), h);
    }

    // The chip's width is set aside before the meter is cut, so in a narrow box the meter gives
    // way and not the warning.
    const int chip = chipShows() ? chipWidth() : 0;
    if (shown.meter.isNotEmpty())
    {
        drawSeparator (g, x, h);
        const int room = std::max (w - x - chip, 0);
        // In a box 500 wide with x at 330 and a chip of 100, the room is 70. A meter that needs 90
        // then loses what follows its first " (", so that 7/8 (2+2+3) becomes 7/8.
        const auto meter = room < meterWidth() ? shown.meter.upToFirstOccurrenceOf (" (", false, false) : shown.meter;
        const auto font = medium (13.0f);
        const auto part = takePart (x, w, h, std::min (textWidth (font, meter) + 24, room));
        g.setFont (font);
        // The meter turns amber together with the chip of a very uncertain bar.
        g.setColour (shown.veryUncertain ? palette::amber : palette::text);
        g.drawText (meter, part.withTrimmedLeft (textInset), juce::Justification::centredLeft, false);
    }

    if (chipShows())
        paintChip (g, takePart (x, w, h, chip));
}

void EditorComponent::ReadoutBox::paintBarPart (juce::Graphics& g, juce::Rectangle<int> part) const
{
    const int h = getHeight();
    const int right = part.getRight();
    // Without a bar the part falls through to the position text below. Bar 12 beat 3 reads 12.3 in
    // the compact form and is spelled out in the full one.
    if (shown.bar.isNotEmpty())
    {
        int x = drawRun (g, "Bar", regular (11.0f), palette::textFaint, part.getX() + textInset, right, h);
        if (compactShown)
        {
            const auto value = shown.beat.isEmpty() ? shown.bar : shown.bar + "." + shown.beat;
            drawRun (g, value, medium (13.0f), palette::text, x, right, h);
            return;
        }
        x = drawRun (g, shown.bar, medium (13.0f), palette::text, x, right, h);
        if (shown.beat.isNotEmpty())
        {
            x = drawRun (g, "beat", regular (11.0f), palette::textFaint, x, right, h);
            drawRun (g, shown.beat, medium (13.0f), palette::text, x, right, h);
        }
        return;
    }
    const auto font = regular (11.0f);
    auto text = shown.position;
    // A position too long for the part is shortened by its opening word: one that starts with Beat
    // loses everything from the first comma. Other texts are left to the ellipsis.
    if (textWidth (font, text) > part.getWidth() - textInset - 4)
    {
        if (text.startsWith ("Before"))
            text = "Before beat 1";
        else if (text.startsWith ("Beat"))
            text = text.upToFirstOccurrenceOf (",", false, false);
    }
    g.setFont (font);
    g.setColour (palette::textFaint);
    g.drawText (text, part.withTrimmedLeft (textInset), juce::Justification::centredLeft, true);
}

void EditorComponent::ReadoutBox::paintChip (juce::Graphics& g, juce::Rectangle<int> part) const
{
    const int h = getHeight();
    // The levels build on one another: 3 also sets the two flags below, and the label choices test
    // the smallest form first for that reason.
    const bool smallest = currentLevel >= 3;
    const bool numberOnly = currentLevel >= 2;
    const bool shortWords = compactShown || currentLevel >= 1;
    const int n = confidencePercent (shown.confidence);
    // The chip keeps 5 pixels free above and below, and the height stops at 0 in a box lower than
    // 10.
    const auto chipHeight = static_cast<float> (std::max (h - 10, 0));

    if (shown.veryUncertain)
    {
        // The amber chip fills its part up to the last 4 pixels, whereas the quiet one further
        // down shrinks to its text.
        const juce::Rectangle<int> chip (part.getX(), 5, std::max (part.getWidth() - 4, 0), static_cast<int> (chipHeight));
        g.setColour (palette::amberSoft);
        g.fillRoundedRectangle (chip.toFloat(), 6.0f);
        const auto font = medium (12.0f);
        if (smallest)
        {
            // The number is capped at two digits to fit the smallest chip, so 100 shows as 99.
            drawRun (g, juce::String (std::min (n, 99)), font, palette::amber, chip.getX() + 7, chip.getRight(), h);
            return;
        }
        const int iconX = chip.getX() + 9;
        // In a narrow chip the icon shrinks, down to nothing, and the text start is held at the
        // chip's right edge.
        const int iconW = std::clamp (chip.getRight() - iconX, 0, 14);
        drawIcon (g, 6, juce::Rectangle<float> (static_cast<float> (iconX), (static_cast<float> (h) - 14.0f) / 2.0f,
                                                static_cast<float> (iconW), 14.0f), palette::amber);
        const auto percent = juce::String (n) + " %";
        const auto label = numberOnly ? percent : shortWords ? "Check " + percent : "Check this bar: confidence " + percent;
        const int textX = std::min (iconX + iconW + 6, chip.getRight());
        drawRun (g, label, font, palette::amber, textX, chip.getRight(), h);
        return;
    }

    const auto label = smallest ? juce::String (std::min (n, 99))
                       : numberOnly ? confidenceText (shown.confidence)
                       : shortWords ? "Conf. " + confidenceText (shown.confidence)
                                    : "Confidence " + confidenceText (shown.confidence);
    // At level 2 the label is the bare confidence, so a question mark goes before it; the longer
    // labels carry a word instead, and the smallest has no room.
    const bool question = numberOnly && ! smallest;
    const int margin = smallest ? 7 : 10;
    const auto labelFont = regular (12.0f);
    const auto questionFont = medium (12.0f);
    const int questionWidth = question ? textWidth (questionFont, "?") + 4 : 0;
    // A label 60 wide without the question mark gives 60 + 2 * 10 = 80, unless the part is
    // narrower than 84.
    const int chipW = std::clamp (textWidth (labelFont, label) + questionWidth + 2 * margin, 0,
                                  std::max (part.getWidth() - 4, 0));
    const juce::Rectangle<int> chip (part.getX(), 5, chipW, static_cast<int> (chipHeight));
    g.setColour (palette::raised);
    g.fillRoundedRectangle (chip.toFloat(), 6.0f);
    int x = chip.getX() + margin;
    if (question)
        x = drawRun (g, "?", questionFont, palette::textFaint, x, chip.getRight(), h);
    drawRun (g, label, labelFont, palette::textDim, x, chip.getRight(), h);
}

} // namespace vm_app
