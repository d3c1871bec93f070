/*
 * Paints the view in two layers: a backdrop that no position changes, and over it the texts, beat
 * dots and playhead. At whole pixel scales the backdrop comes from a kept image that is redrawn
 * when its key differs; otherwise it is painted directly. Both layers test the clip against the
 * panels and the strip, so a small repaint skips the areas it does not touch. Rectangles and unit
 * heights come from the last layout, texts from `shown`. The backdrop's bar and the moving
 * playhead line up because both place times through TrackPlace.
 */
#include "app/look/Cards.h"
#include "app/look/ColourHelpers.h"
#include "app/look/Icons.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"
#include "app/processor/Processor.h"
#include "app/show/ShowView.h"
#include "core/editor/editor_model.h"
#include "core/songview/song_view.h"
#include "core/text/clock_text.h"

#include <algorithm>
#include <cmath>

namespace vm_app
{

namespace
{

const juce::Colour noColour (0xffb8bfcbu);

juce::Font font (float size, int weight)
{
    return Look::uiFont (size, weight);
}

/** Draws text in a box of min(room, its width + extra) from x and returns the box's right end. */
float drawRun (juce::Graphics& g, const juce::String& text, const juce::Font& f, juce::Colour colour, float x,
               juce::Rectangle<float> row, float extra)
{
    // Once x reaches the row's right end the width is 0, so later runs in a chain collapse there
    // instead of leaving the row.
    const float w = std::min (std::max (row.getRight() - x, 0.0f), ShowView::textWidth (f, text) + extra);
    g.setFont (f);
    g.setColour (colour);
    g.drawText (text, juce::Rectangle<float> (x, row.getY(), w, row.getHeight()), juce::Justification::centredLeft, false);
    return x + w;
}

/** The progress track's place: its bar's height and top, and where a time falls along it. */
struct TrackPlace
{
    juce::Rectangle<float> strip, track;
    float bar = 0.0f; ///< the bar's height
    float y = 0.0f;   ///< the bar's top
    double length = 0.0;

    // Members are initialised in the order they are declared, and y is worked out from strip and
    // bar, so those two must stay declared before it.
    TrackPlace (juce::Rectangle<int> stripArea, juce::Rectangle<int> trackArea, float scale, double songLength)
        : strip (stripArea.toFloat()), track (trackArea.toFloat()), bar (std::max (10.0f * scale, 6.0f)),
          y (strip.getY() + strip.getHeight() / 2.0f - bar / 2.0f), length (songLength)
    {
    }

    [[nodiscard]] float xAt (double t) const
    {
        // Times outside the song land on the track's ends, and a song of length 0 puts every time
        // at the left. With a track at x 100, 800 wide, and a length of 240, t = 60 gives 300.
        return length > 0.0 ? track.getX() + static_cast<float> (std::clamp (t / length, 0.0, 1.0)) * track.getWidth() : track.getX();
    }
};

} // namespace

void ShowView::paint (juce::Graphics& g)
{
    // What no position changes comes from one image, drawn again only when the size, the
    // title, the map or the pixel scale changes. At a scale that is not a whole number the
    // image could not be laid onto the screen's pixels exactly, so the view paints it all.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int whole = juce::roundToInt (scale);
    // A scale of 1.5 rounds to 2 and fails by 0.5, while 2.00005 still counts as 2. The lower
    // bound also keeps `whole` from being 0 in the division below.
    if (whole >= 1 && std::abs (scale - static_cast<float> (whole)) < 1.0e-4f)
    {
        const auto& model = processor.editorModel();
        // The view pointer serves only as an identity here. The layout count catches inset changes
        // that leave width and height alone.
        const BackdropKey wanted { getWidth(), getHeight(), whole, title, model.markerChangeCount, model.view.get(), layoutCount };
        if (! backdrop.isValid() || ! (backdropKey == wanted))
        {
            // The image has no alpha channel and is not cleared, so paintBackdrop has to cover
            // every pixel of it.
            backdrop = juce::Image (juce::Image::RGB, getWidth() * whole, getHeight() * whole, false, juce::SoftwareImageType());
            juce::Graphics drawn (backdrop);
            drawn.addTransform (juce::AffineTransform::scale (static_cast<float> (whole)));
            paintBackdrop (drawn);
            // Stored only after the drawing, so the key describes what the image holds.
            backdropKey = wanted;
        }
        // The image is `whole` times larger in each direction; scaling it back makes one image
        // pixel fall on one screen pixel.
        g.drawImageTransformed (backdrop, juce::AffineTransform::scale (1.0f / static_cast<float> (whole)));
    }
    else
    {
        paintBackdrop (g);
    }
    paintContents (g);
}

// Relies on the backdrop being drawn first: nothing here clears old texts, so each repaint needs
// the backdrop beneath it in the same clip.
void ShowView::paintContents (juce::Graphics& g) const
{
    const auto clip = g.getClipBounds();
    if (! area.nowPanel.isEmpty() && clip.intersects (area.nowPanel))
        paintNow (g);
    if (! area.nextPanel.isEmpty() && clip.intersects (area.nextPanel))
        paintNext (g);
    if (! area.strip.isEmpty() && clip.intersects (area.strip))
        paintStrip (g);
}

void ShowView::paintBackdrop (juce::Graphics& g) const
{
    {
        // The palette::window everywhere but inside the panels' rounded cards.
        juce::RectangleList<int> fill (getLocalBounds());
        // The inner part, 11 pixels in from each side, is left to the card. The frame around it
        // stays in the fill because the card's rounded corners do not cover it.
        for (const auto& panel : { area.nowPanel, area.nextPanel })
            if (! panel.isEmpty())
                fill.subtract (panel.reduced (11));
        g.setColour (palette::window);
        g.fillRectList (fill);
        for (const auto& panel : { area.nowPanel, area.nextPanel })
            if (! panel.isEmpty())
            {
                // Limits the fill to the panel's 11-pixel frame. The state must be restored before
                // paintSurface, or the card's middle would stay clipped out.
                g.saveState();
                g.excludeClipRegion (panel.reduced (11));
                g.setColour (palette::window);
                g.fillRect (panel);
                g.restoreState();
                paintSurface (g, panel.toFloat());
            }
    }
    // When drawing into the image this is the whole view, so all parts are painted; only direct
    // painting to the screen can skip some.
    const auto clip = g.getClipBounds();
    if (clip.intersects (area.title))
        paintTitle (g);
    if (! area.nowPanel.isEmpty() && clip.intersects (area.nowPanel))
    {
        // paintNow measures "Now" in this same font to keep the section chip clear of it, so the
        // two sizes must change together.
        g.setFont (font (floorSize (0.042f * area.nowUnit, 11.0f), 1));
        g.setColour (palette::textFaint);
        g.drawText ("Now", area.nowLabel, juce::Justification::centredLeft, false);
    }
    if (! area.nextPanel.isEmpty() && clip.intersects (area.nextPanel))
    {
        g.setFont (font (floorSize (0.042f * area.nextUnit, 11.0f), 1));
        g.setColour (palette::textFaint);
        g.drawText ("Next", area.nextLabel, juce::Justification::centredLeft, false);
    }
    if (! area.strip.isEmpty() && clip.intersects (area.strip))
        paintTrack (g);
}

void ShowView::paintTitle (juce::Graphics& g) const
{
    const auto a = area.title.toFloat();
    // The icon is 20 wide in a slot of 22. This and the later steps are limited to the room left,
    // so x never passes the title area's right end.
    const float iconRoom = std::min (a.getWidth(), 22.0f);
    drawIcon (g, 32, { a.getX() + (iconRoom - 20.0f) / 2.0f, a.getY() + (a.getHeight() - 20.0f) / 2.0f, 20.0f, 20.0f }, palette::accent);
    float x = a.getX() + iconRoom;
    x += std::min (std::max (a.getRight() - x, 0.0f), 10.0f);
    const auto heading = font (15.0f, 2);
    // Rounded up with 2 pixels to spare, so the heading is not cut by a fraction of a pixel.
    const float w = std::min (std::max (a.getRight() - x, 0.0f), std::ceil (textWidth (heading, "Show mode")) + 2.0f);
    g.setFont (heading);
    g.setColour (palette::text);
    g.drawText ("Show mode", juce::Rectangle<float> (x, a.getY(), w, a.getHeight()), juce::Justification::centredLeft, false);
    x += w;
    x += std::min (std::max (a.getRight() - x, 0.0f), 14.0f);
    g.setFont (font (13.0f, 1));
    g.setColour (palette::textDim);
    // The song's title comes last and takes the remaining width, so it is the text that gets an
    // ellipsis in a narrow band.
    g.drawText (title, juce::Rectangle<float> (x, a.getY(), std::max (a.getRight() - x, 0.0f), a.getHeight()),
                juce::Justification::centredLeft, true);
}

void ShowView::paintNow (juce::Graphics& g) const
{
    const float F = area.nowUnit;
    const float sp = area.scale;
    const auto labelFont = font (floorSize (0.042f * F, 11.0f), 1);

    // A section with a colour but no name still gets a chip, reading "Section"; with neither there
    // is no chip.
    const juce::String chipText = shown.sectionName.isNotEmpty() ? shown.sectionName
                                  : shown.sectionColour.isNotEmpty() ? juce::String ("Section") : juce::String();
    if (chipText.isNotEmpty())
    {
        const float C = floorSize (0.055f * F, 13.0f);
        const auto chipFont = font (C, 2);
        const auto colour = colourFromHex (shown.sectionColour, noColour);
        const auto row = area.nowLabel;
        // Keeps 24 pixels between the chip and "Now". With C = 20, a text 100 wide, a row of 300
        // and "Now" 30 wide, the chip wants 140 and may take up to 246, so it gets 140.
        const float w = std::max (0.0f, std::min (2 * C + textWidth (chipFont, chipText), row.getWidth() - textWidth (labelFont, "Now") - 24.0f));
        const juce::Rectangle<float> chip (row.getRight() - w, row.getY(), w, row.getHeight());
        g.setColour (blendOverBase (colour, 0.34f));
        g.fillRoundedRectangle (chip, 6.0f);
        g.setColour (colour);
        // The stripe of full colour goes over the tinted body and is never wider than the chip.
        g.fillRoundedRectangle (chip.withWidth (std::min (w, std::max (6.0f * sp, 4.0f))), 4.0f);
        g.setFont (chipFont);
        g.setColour (palette::text);
        // The insets use 1.6 C of the 2 C added to the text's width, which leaves 0.4 C to spare
        // before the name is shortened.
        g.drawText (chipText, chip.withTrimmedLeft (C).withTrimmedRight (0.6f * C), juce::Justification::centredLeft, true);
    }

    const float V = floorSize (0.06f * F, 12.0f);
    const auto valueFont = font (V, 1);
    const auto factLabelFont = font (std::max (std::floor (0.72f * V), 6.0f), 0);
    // Lays value and label pairs from left to right. An empty value drops its label and its gaps
    // too, so the next pair moves up into the place.
    const auto pairs = [&] (juce::Rectangle<float> row, std::initializer_list<std::pair<juce::String, juce::String>> items) {
        float x = row.getX();
        for (const auto& [value, label] : items)
        {
            if (value.isEmpty())
                continue;
            x = drawRun (g, value, valueFont, palette::text, x, row, 2.0f);
            x += std::min (std::max (row.getRight() - x, 0.0f), 0.25f * valueFont.getHeight());
            x = drawRun (g, label, factLabelFont, palette::textFaint, x, row, 2.0f);
            x += std::min (std::max (row.getRight() - x, 0.0f), 1.1f * valueFont.getHeight());
        }
    };
    pairs (area.facts1, { { shown.signature, "time" }, { shown.tempo, "BPM" } });
    // The first space parts the value from its label: "01:00:00:00 25 fps" would give
    // "01:00:00:00" and "25 fps". Without a space the whole text is the value.
    const int space = shown.timecode.indexOfChar (' ');
    const juce::String tcValue = space < 0 ? shown.timecode : shown.timecode.substring (0, space);
    const juce::String tcLabel = space < 0 ? juce::String() : shown.timecode.substring (space + 1);
    pairs (area.facts2, { { shown.songTime, "song time" }, { tcValue, tcLabel } });

    paintDots (g);
    paintCounter (g);
}

void ShowView::paintDots (juce::Graphics& g) const
{
    // The pattern comes from the show readout itself, while the current beat and the pulse come
    // from `shown`; both must describe the same moment.
    const auto& dots = current.pattern;
    if (dots.empty() || area.dots.isEmpty())
        return;
    const auto row = area.dots;
    const float D = static_cast<float> (dots.size());
    float groups = 0.0f;
    for (const auto& dot : dots)
        groups += dot.strong ? 1.0f : 0.0f;
    // Counts the row in dot widths: the dots, 0.6 between them, 0.5 more before each strong dot
    // after the first, and 0.35 at each end. Four dots with two strong make 4 + 1.8 + 0.5 + 0.7 =
    // 7, so a row 350 wide allows 50; a row 55 high then limits it to 30.25.
    const float d = std::min (row.getWidth() / (D + 0.6f * (D - 1) + 0.5f * std::max (groups - 1.0f, 0.0f) + 0.7f), 0.55f * row.getHeight());
    float x = row.getX() + 0.35f * d;
    const float cy = row.getCentreY();
    const float P = static_cast<float> (shown.pulse) / 32.0f;
    for (std::size_t i = 0; i < dots.size(); ++i)
    {
        // Must match the width sum above: a strong dot opens a new group with a wider gap, except
        // at the start of the row.
        if (i > 0)
            x += d + 0.6f * d + (dots[i].strong ? 0.5f * d : 0.0f);
        const juce::Rectangle<float> box (x, cy - d / 2.0f, d, d);
        // Tested before the current beat, because beatInBar is -1 when there is none and would
        // otherwise match a dot whose beat is -1.
        if (dots[i].beat < 0)
        {
            g.setColour (juce::Colour (0xff3a404bu));
            g.drawEllipse (box.reduced (1.0f), 1.5f);
        }
        else if (dots[i].beat == shown.beatInBar)
        {
            if (P > 0.0f)
            {
                // At a full pulse the glow is 1.64 d across and reaches 0.32 d past the dot,
                // within the 0.35 d kept at the row's ends. It is filled before the dot so that
                // the dot stays on top.
                const float glow = d * (1.0f + 0.64f * P);
                g.setColour (colourAtAlpha (palette::accent, 0.35f * P));
                g.fillEllipse (juce::Rectangle<float> (glow, glow).withCentre (box.getCentre()));
            }
            g.setColour (dots[i].strong ? palette::accent : colourAtAlpha (palette::accent, 0.7f));
            g.fillEllipse (box);
        }
        else
        {
            const juce::Colour rest (0xff2e333du);
            g.setColour (dots[i].strong ? rest.brighter (0.25f) : rest);
            g.fillEllipse (box);
        }
    }
}

void ShowView::paintCounter (juce::Graphics& g) const
{
    const float F = area.nowUnit;
    const auto a = area.counter;
    // Without a counter the status takes its place, in one line shrunk to the width.
    if (! shown.counterPresent)
    {
        g.setFont (font (fitFontSize (shown.status, 1, 0.11f * F, a.getWidth()), 1));
        g.setColour (palette::textDim);
        g.drawText (shown.status, a, juce::Justification::centredLeft, false);
        return;
    }
    // "12.3" becomes "12" and "3", because the point is drawn separately, fainter and with its own
    // spacing.
    const int dot = shown.counter.indexOfChar ('.');
    const juce::String barPart = dot < 0 ? shown.counter : shown.counter.substring (0, dot);
    const juce::String beatPart = dot < 0 ? juce::String() : shown.counter.substring (dot + 1);
    const float Z = floorSize (0.05f * F, 11.0f);
    // Keeps 1.8 Z under the digits. The labels start 0.35 Z below the baseline and are 1.3 Z high,
    // 1.65 Z in all, so they stay inside the area.
    const float O = std::max (0.0f, a.getHeight() - 1.8f * Z);
    // Font height per unit of size, measured once on the first call; dividing O by it gives the
    // size whose height is O.
    static const float k = font (100.0f, 2).getHeight() / 100.0f;
    float size = std::max (std::floor (O / k), 6.0f);
    // The 0.24 is the two gaps of 0.12 around the point, as in dotX and beatX below; the 2 is
    // spare room that does not grow with the size.
    const auto counterWidth = [&] (float sz) {
        const auto f = font (sz, 2);
        return textWidth (f, barPart) + textWidth (f, ".") + textWidth (f, beatPart) + 0.24f * sz + 2.0f;
    };
    if (counterWidth (size) > a.getWidth())
    {
        // The fixed 2 pixels do not shrink, so the scaled size can be slightly too wide. If size
        // 100 measures 500 and 400 is free, 80 still needs about 400.4, and the loop steps down to
        // 79. It ends at 6 even if the counter does not fit.
        size = std::max (std::floor (size * a.getWidth() / counterWidth (size)), 6.0f);
        while (size > 6.0f && counterWidth (size) > a.getWidth())
            size -= 1.0f;
    }
    const auto digits = font (size, 2);
    const float baseline = a.getY() + O;
    const juce::Colour partColour = shown.insideBar ? palette::text : palette::textFaint;
    const float barWidth = textWidth (digits, barPart);
    const float dotX = a.getX() + barWidth + 0.12f * size;
    const float beatX = dotX + textWidth (digits, ".") + 0.12f * size;
    g.setFont (digits);
    g.setColour (partColour);
    // This call takes whole-pixel baseline positions, so all three parts round the same baseline
    // and stay level.
    g.drawSingleLineText (barPart, juce::roundToInt (a.getX()), juce::roundToInt (baseline));
    g.drawSingleLineText (beatPart, juce::roundToInt (beatX), juce::roundToInt (baseline));
    g.setColour (palette::textFaint);
    g.drawSingleLineText (".", juce::roundToInt (dotX), juce::roundToInt (baseline));

    const auto labels = font (Z, 1);
    const float labelTop = baseline + 0.35f * Z;
    const float beatWidth = textWidth (digits, beatPart);
    g.setFont (labels);
    g.drawText ("bar", juce::Rectangle<float> (a.getX(), labelTop, barWidth, 1.3f * Z), juce::Justification::centredLeft, false);
    // The box is wider than the digits by 4 Z, since the word can be wider than a single beat
    // digit.
    g.drawText ("beat", juce::Rectangle<float> (beatX, labelTop, beatWidth + 4.0f * Z, 1.3f * Z), juce::Justification::centredLeft, false);
    if (shown.status.isNotEmpty())
    {
        // Starts 3 Z after the beat digits to clear the word "beat"; with no room left the width
        // becomes 0.
        const float from = beatX + beatWidth + 3.0f * Z;
        g.drawText (shown.status, juce::Rectangle<float> (from, labelTop, std::max (a.getRight() - from, 0.0f), 1.3f * Z),
                    juce::Justification::centredRight, true);
    }
}

float ShowView::paintMarkerChip (juce::Graphics& g, juce::Rectangle<float> a, const juce::String& colourText,
                                 const juce::String& text, float size) const
{
    const auto f = font (size, 2);
    const auto colour = colourFromHex (colourText, noColour);
    // The padding of 1.6 sizes covers the insets of 0.9 and 0.3 used for the text and leaves 0.4
    // to spare. At size 20, a text 100 wide gives a chip of 132, or less if the area is narrower.
    const juce::Rectangle<float> chip (a.getX(), a.getY(), std::max (0.0f, std::min (textWidth (f, text) + 1.6f * size, a.getWidth())),
                                       a.getHeight());
    g.setColour (blendOverBase (colour, 0.26f));
    g.fillRoundedRectangle (chip, 6.0f);
    g.setColour (colour);
    g.fillRoundedRectangle (chip.withWidth (std::min (chip.getWidth(), std::max (7.0f * area.scale, 4.0f))), 4.0f);
    g.setFont (f);
    g.setColour (palette::text);
    g.drawText (text, chip.withTrimmedLeft (0.9f * size).withTrimmedRight (0.3f * size), juce::Justification::centredLeft, true);
    return chip.getWidth();
}

void ShowView::paintNext (juce::Graphics& g) const
{
    const float R = area.nextUnit;

    // Comes before the test for a next marker, so the previous marker is shown after the last one
    // has passed as well.
    if (shown.last.isNotEmpty())
    {
        const auto row = area.previous;
        const float f = floorSize (0.05f * R, 12.0f);
        const auto regular = font (f, 0);
        float x = drawRun (g, "Previous:", regular, palette::textFaint, row.getX(), row, 0.5f * f);
        // The slot is a little wider than the 0.6 f colour square centred in it, and shrinks to
        // nothing at the row's end.
        const float slot = std::min (std::max (row.getRight() - x, 0.0f), 0.7f * f);
        g.setColour (colourFromHex (shown.lastColour, noColour));
        g.fillRoundedRectangle (juce::Rectangle<float> (0.6f * f, 0.6f * f).withCentre ({ x + slot / 2.0f, row.getCentreY() }), 2.0f);
        x += slot;
        x += std::min (std::max (row.getRight() - x, 0.0f), 0.4f * f);
        g.setFont (regular);
        g.setColour (palette::textDim);
        g.drawText (shown.last, juce::Rectangle<float> (x, row.getY(), std::max (row.getRight() - x, 0.0f), row.getHeight()),
                    juce::Justification::centredLeft, true);
    }

    // With no next marker its text is a plain line without a chip, and the countdown, detail and
    // then rows are left out.
    if (! shown.nextPresent)
    {
        const auto row = area.nextMarker;
        g.setFont (font (fitFontSize (shown.next, 1, 0.1f * R, row.getWidth()), 1));
        g.setColour (palette::textDim);
        g.drawText (shown.next, row, juce::Justification::centredLeft, false);
        return;
    }
    const auto row = area.nextMarker;
    // The 0.168 R taken off the width is the chip's padding, 1.6 times the starting size of 0.105
    // R, so the name is fitted to the room inside the chip.
    paintMarkerChip (g, row, shown.nextColour, shown.next,
                     fitFontSize (shown.next, 2, 0.105f * R, row.getWidth() - 0.168f * R));

    const auto countdownRow = area.countdownRow;
    float size = area.nowFontSize;
    // Sized from a pattern of zeros, not the current text, so the countdown does not change size
    // as its digits change. Two digits give "in 00 bars 0 beats".
    if (shown.countdown.startsWith ("in "))
        size = fitFontSize ("in " + juce::String::repeatedString ("0", countdownDigits) + " bars 0 beats", 2, 0.24f * R,
                            countdownRow.getWidth());
    // Only ever shrinks: it leaves the size alone unless the actual text is wider than the row.
    size = fitFontSize (shown.countdown, 2, size, countdownRow.getWidth());
    g.setFont (font (size, 2));
    g.setColour (shown.countdownNow ? palette::accent : palette::text);
    g.drawText (shown.countdown, countdownRow, juce::Justification::centredLeft, false);

    g.setFont (font (floorSize (0.065f * R, 13.0f), 1));
    g.setColour (palette::textDim);
    g.drawText (shown.countdownDetail, area.detail, juce::Justification::centredLeft, true);

    paintThen (g);
}

void ShowView::paintThen (juce::Graphics& g) const
{
    const auto row = area.thenRow;
    // At 12 pixels or less the row is skipped as a whole, separator included.
    if (shown.following.isEmpty() || row.getHeight() <= 12.0f)
        return;
    const float R = area.nextUnit;
    g.setColour (palette::separator);
    g.fillRect (row.withHeight (1.0f));
    const float K = floorSize (0.058f * R, 13.0f);
    // The 1-pixel line and this gap are the parts that resized added to the row's height, so the
    // rest is about 1.6 K high for the text.
    const float gap = std::min (row.getHeight() - 1.0f, 0.035f * R);
    const juce::Rectangle<float> line (row.getX(), row.getY() + 1.0f + gap, row.getWidth(), std::max (row.getHeight() - 1.0f - gap, 0.0f));
    float x = drawRun (g, "Then", font (K, 0), palette::textFaint, line.getX(), line, 0.6f * K);
    const auto timeFont = font (K, 1);
    // The time's width plus K is set aside before the chip gets its room, so a long marker name is
    // shortened and the time is not. K covers the 0.6 K gap after the chip.
    const float room = std::max (0.0f, line.getRight() - x - (textWidth (timeFont, shown.toFollowing) + K));
    x += paintMarkerChip (g, { x, line.getY(), room, line.getHeight() }, shown.followingColour, shown.following, K) + 0.6f * K;
    g.setFont (timeFont);
    g.setColour (palette::textDim);
    g.drawText (shown.toFollowing, juce::Rectangle<float> (x, line.getY(), std::max (line.getRight() - x, 0.0f), line.getHeight()),
                juce::Justification::centredLeft, false);
}

void ShowView::paintTrack (juce::Graphics& g) const
{
    const auto& model = processor.editorModel();
    const float sp = area.scale;
    const TrackPlace place (area.strip, area.track, sp, songLength());
    const auto& strip = place.strip;
    const auto& track = place.track;
    const float B = place.bar;
    const float y = place.y;
    const double length = place.length;
    const auto xAt = [&place] (double t) { return place.xAt (t); };
    const float Lf = floorSize (13.0f * sp, 11.0f);

    g.setFont (font (Lf, 1));
    g.setColour (palette::textFaint);
    // Right-aligned to end one font size before the track, just as the end time starts one font
    // size after it.
    g.drawText ("0:00", juce::Rectangle<float> (strip.getX(), strip.getY(), std::max (track.getX() - Lf - strip.getX(), 0.0f), strip.getHeight()),
                juce::Justification::centredRight, false);
    // Drops the point and all after it, so a text such as "3:25.0" would read "3:25".
    auto end = juce::String (velmora::format_clock (length, 0));
    if (end.containsChar ('.'))
        end = end.upToFirstOccurrenceOf (".", false, false);
    const float endX = track.getRight() + Lf;
    g.drawText (end, juce::Rectangle<float> (endX, strip.getY(), std::max (strip.getRight() - endX, 0.0f), strip.getHeight()),
                juce::Justification::centredLeft, false);

    g.setColour (juce::Colour (0xff242830u));
    g.fillRoundedRectangle ({ track.getX(), y, track.getWidth(), B }, B / 2.0f);
    for (const auto& section : model.sections)
    {
        const float x0 = xAt (section.start);
        const float w = xAt (section.end) - x0;
        // A section less than a pixel wide on the track is not drawn.
        if (w < 1.0f)
            continue;
        g.setColour (blendOverBase (colourFromHex (juce::String (section.colour), noColour), 0.55f));
        // Ending 2 pixels early leaves a visible gap between sections that follow each other
        // directly.
        g.fillRect (juce::Rectangle<float> (x0, y + B + 3.0f * sp, w - 2.0f, std::max (4.0f * sp, 3.0f)));
    }
}

void ShowView::paintStrip (juce::Graphics& g) const
{
    const auto& model = processor.editorModel();
    const float sp = area.scale;
    const TrackPlace place (area.strip, area.track, sp, songLength());
    const auto& track = place.track;
    const float B = place.bar;
    const float y = place.y;
    const auto xAt = [&place] (double t) { return place.xAt (t); };

    // The key's time is -1 until a position is set; the playhead then stands at the start.
    const double t = std::max (key.t, 0.0);
    const float px = xAt (t);
    g.setColour (palette::textFaint);
    // At least as wide as the bar is high, so the rounded ends keep their shape at the start of
    // the song.
    g.fillRoundedRectangle ({ track.getX(), y, std::max (px - track.getX(), B), B }, B / 2.0f);

    // The ticks stay where they are until the map or the layout changes.
    const TickKey wanted { model.markerChangeCount, model.view.get(), layoutCount };
    // The list is mutable so that this const method can refill it. The layout count in the key
    // covers changes of track, scale and size.
    if (! (tickKey == wanted))
    {
        ticks.clear();
        const float T = std::max (3.0f * sp, 2.0f);
        std::optional<float> lastTick;
        for (const auto& marker : model.markers)
        {
            const float left = std::round (xAt (marker.t) - T / 2.0f);
            // Compares with the last tick kept, not the last marker. With T = 3, left edges at
            // 100, 102 and 103 keep 100 and 103, so the earlier marker's colour wins where markers
            // crowd. A marker lying left of the last tick is skipped too.
            if (lastTick.has_value() && left - *lastTick < T)
                continue;
            lastTick = left;
            // Reaches 5 scaled pixels above and below the bar, less than the playhead's 12, so the
            // playhead stands out among the ticks.
            ticks.push_back ({ juce::Rectangle<float> (left, y - 5.0f * sp, T, 10.0f * sp + B), colourFromHex (juce::String (marker.colour), noColour) });
        }
        tickKey = wanted;
    }
    for (const auto& [tick, colour] : ticks)
    {
        g.setColour (colour);
        g.fillRect (tick);
    }

    const float H = std::max (4.0f * sp, 3.0f);
    g.setColour (palette::playhead);
    // Drawn after the ticks so that it lies over them, and centred on the time's x.
    g.fillRoundedRectangle ({ px - H / 2.0f, y - 12.0f * sp, H, 24.0f * sp + B }, H / 2.0f);
    const float e = std::max (13.0f * sp, 9.0f);
    const float r = std::max (2.0f * sp, 1.5f);
    // Puts the knob's lower 0.4 e over the top of the playhead line, so the two join without a
    // gap.
    const float knobTop = y - (12.0f * sp + 0.6f * e);
    const juce::Point<float> centre (px, knobTop + e / 2.0f);
    g.setColour (palette::window);
    // A disc of the window colour, larger by r all round, leaves a ring that sets the knob off
    // from the line and ticks behind it.
    g.fillEllipse (juce::Rectangle<float> (e + 2.0f * r, e + 2.0f * r).withCentre (centre));
    g.setColour (palette::playhead);
    g.fillEllipse (juce::Rectangle<float> (e, e).withCentre (centre));
}

} // namespace vm_app
