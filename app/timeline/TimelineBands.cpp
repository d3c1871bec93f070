// The drawn layers of the bar, beat and sections bands: shading, separators, labels, the flag
// and section texts, the marker preview, find-similar matches and the loop bracket.

#include "app/look/ColourHelpers.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"
#include "app/timeline/TimelineDrawing.h"
#include "app/timeline/TimelineView.h"

#include "app/processor/Processor.h"
#include "core/editor/editor_model.h"
#include "core/song/loaded_song.h"

#include <algorithm>
#include <cmath>

namespace vm_app
{

namespace
{

// Takes x and width as floats but y and height as whole numbers, so a band's top and bottom stay
// on whole view pixels while its ends may fall between them.
juce::Rectangle<float> rectOf (float x, int y, float w, int h)
{
    return { x, static_cast<float> (y), w, static_cast<float> (h) };
}

} // namespace

// Paints the frame that was built beforehand, back to front: shading, the selected bar,
// separators, bar ticks, labels, bridged dashes, then paintSections and last the notice for
// missing audio. S is the number of device pixels in a view pixel. Moving a step changes what
// covers what.
void TimelineView::paintSongBands (juce::Graphics& g, const RowLayout& L, const velmora::LoadedSong& loaded, const FrameData& frame,
                                   float S)
{
    const float left = static_cast<float> (L.song.getX());
    const float right = static_cast<float> (L.song.getRight());

    // Least-sure bars, snapped outward to whole pixels and merged where they touch.
    std::vector<std::pair<float, float>> merged;
    // The merge compares with the last range only, so it needs the ranges in order from left to
    // right, as buildBarsAndBeats adds them. Ranges 10.2 to 19.6 and 19.6 to 30.1 become 10 to 20
    // and 19 to 31, and so one range from 10 to 31.
    for (const auto& range : frame.leastSure)
    {
        const float from = std::floor (range.from);
        const float to = std::max (std::ceil (range.to), from + 1.0f);
        if (! merged.empty() && from <= merged.back().second)
            merged.back().second = std::max (merged.back().second, to);
        else
            merged.emplace_back (from, to);
    }
    // Both are laid over known opaque colours, so they are mixed here once, exactly.
    const juce::Colour shade = palette::panel.overlaidWith (colourAtAlpha (palette::amberDark, 0.22f));
    g.setColour (shade);
    for (const auto& [from, to] : merged)
    {
        g.fillRect (rectOf (from, L.bar.getY(), to - from, L.bar.getHeight()));
        g.fillRect (rectOf (from, L.beat.getY(), to - from, L.beat.getHeight()));
    }
    // The strip is mixed over the shade, not over the bare panel, because it lies on the shaded
    // bar.
    g.setColour (shade.overlaidWith (colourAtAlpha (palette::amber, 0.8f)));
    for (const auto& [from, to] : merged)
        g.fillRect (rectOf (from, L.bar.getY(), to - from, 2));

    // The selection is translucent and comes after the shading, so a selected bar that is also
    // least sure still shows its shade.
    if (frame.hasSelectedBar)
    {
        const float from = frame.selectedBar.from;
        const float w = frame.selectedBar.to - from;
        g.setColour (colourAtAlpha (palette::accent, 0.08f));
        g.fillRect (rectOf (from, L.bar.getY(), w, L.bar.getHeight()));
        g.fillRect (rectOf (from, L.beat.getY(), w, L.beat.getHeight()));
        g.setColour (colourAtAlpha (palette::accent, 0.8f));
        g.fillRect (rectOf (from, L.bar.getY(), w, 2));
    }

    g.setColour (palette::separator);
    // Takes the y of the line itself; callers pass getBottom() - 1 to keep a lower edge inside its
    // band.
    const auto separator = [&] (int y) { g.fillRect (L.song.getX(), y, L.song.getWidth(), 1); };
    separator (L.sections.getBottom() - 1);
    separator (L.bar.getBottom() - 1);
    separator (L.markers.getBottom() - 1);
    separator (L.beat.getY());
    // A header with empty bounds takes no room, and its two lines would otherwise fall on other
    // rows.
    if (L.hitsHeader.getWidth() > 0 && L.hitsHeader.getHeight() > 0)
    {
        separator (L.hitsHeader.getY());
        separator (L.hitsHeader.getBottom() - 1);
    }

    for (const auto& tick : frame.barTicks)
    {
        g.setColour (tick.colour);
        // Ticks are kept in device pixels. Dividing by S gives view coordinates that scale back to
        // the same whole column: at S 1.5, column 31 becomes 20.67, which is 31 again on the
        // device.
        g.fillRect (rectOf (static_cast<float> (tick.x) / S, L.bar.getY(), static_cast<float> (tick.width) / S, L.bar.getHeight()));
    }

    g.setColour (palette::textDim);
    // Each signature that found no room gets a small triangle pointing down, built from rows 9, 7,
    // 5, 3 and 1 pixels wide.
    for (const float x : frame.hiddenSignatures)
        for (int i = 0; i < 5; ++i)
            g.fillRect (roundEven (x) - (4 - i), L.bar.getY() + 1 + i, (4 - i) * 2 + 1, 1);

    const float labelRight = static_cast<float> (getWidth()) - 1.0f;
    drawLabels (g, frame.barLabels, Look::uiFont (11.0f, 1), Look::uiFont (11.0f, 2), 'l', 1.0f, labelRight);
    drawLabels (g, frame.beatNumbers, Look::uiFont (10.5f, 0), Look::uiFont (10.5f, 2), 'c', 1.0f, labelRight);

    g.setColour (palette::laneOther);
    const float dashes[] = { 3.0f, 3.0f };
    const float y = static_cast<float> (L.beat.getBottom() - 2);
    for (const auto& range : frame.bridged)
    {
        const float from = std::max (range.from - 4.0f, left);
        const float to = std::min (range.to + 4.0f, right);
        if (to > from)
            g.drawDashedLine ({ from, y, to, y }, dashes, 2, 1.5f);
    }

    paintSections (g, L, frame);

    if (loaded.waveform == nullptr)
    {
        const juce::String notice ("No audio: the beat map is shown without its waveform");
        const juce::Font font = Look::uiFont (12.0f, 0);
        // The text is measured with the font it is drawn in, and the box adds 8 pixels on each
        // side of it.
        const float w = font.getStringWidthFloat (notice);
        g.setColour (palette::panel);
        g.fillRoundedRectangle (static_cast<float> (L.song.getX() + 8), static_cast<float> (L.song.getY() + 6), w + 16.0f, 24.0f, 6.0f);
        g.setColour (palette::textDim);
        g.setFont (font);
        g.drawText (notice, juce::Rectangle<float> (static_cast<float> (L.song.getX() + 16), static_cast<float> (L.song.getY() + 6), w, 24.0f),
                    juce::Justification::centredLeft, false);
    }
}

// Paints more than the sections band: the section boxes, the flags' outlines and texts, the marker
// preview, the find-similar matches and the loop bracket, in that order, so the bracket lies on
// top. Sections, flags and loop come from the frame, while preview and matches are read from the
// model and placed here.
void TimelineView::paintSections (juce::Graphics& g, const RowLayout& L, const FrameData& frame)
{
    const auto& m = model();
    const float y = static_cast<float> (L.sections.getY() + 3);
    const float h = static_cast<float> (L.sections.getHeight() - 6);
    for (const auto& s : frame.sections)
    {
        // One pixel is left free at each end, so sections that meet are drawn 2 pixels apart. A
        // section from 100 to 180 gets x 101 and width 78.
        const float x = s.from + 1.0f;
        const float w = std::max (s.to - s.from - 2.0f, 1.0f);
        g.setColour (blendOverBase (s.colour, s.selected ? 0.34f : 0.22f));
        g.fillRoundedRectangle (x, y, w, h, std::min (h / 2.0f, 4.0f));
        // The solid edge marks the section's real start, so a section cut off at the left of the
        // view goes without it.
        if (s.startsInView)
        {
            g.setColour (s.colour);
            g.fillRoundedRectangle (x, y, std::min (w, 3.0f), h, std::min (h / 2.0f, 1.5f));
        }
        if (s.selected)
        {
            g.setColour (colourAtAlpha (palette::text, 0.9f));
            g.drawRoundedRectangle (x - 0.5f, y - 0.5f, w + 1.0f, h + 1.0f, 4.5f, 1.25f);
        }
        ++counts.sections;
        if (! s.name.empty())
        {
            // The text starts 9 pixels in and leaves 5 at the right: width 78 gives 64. A name is
            // drawn only when it fits whole in at least 20 pixels, so it is left out rather than
            // cut short.
            const float boxWidth = std::max (std::max (w - 9.0f, 0.0f) - 5.0f, 0.0f);
            if (boxWidth >= 20.0f && boxWidth >= textWidth (s.name))
            {
                g.setColour (palette::text);
                drawCachedText (g, s.name, { x + 9.0f, y, boxWidth, h }, true);
            }
        }
    }

    // Asks the model, not the frame: scrolling to a stretch without sections must not bring up the
    // hint when the song has some elsewhere.
    if (m.sections.empty())
    {
        const juce::Font font = Look::uiFont (11.0f, 0);
        const juce::Rectangle<int> box (L.sections.getX() + 10, L.sections.getY(), L.sections.getWidth() - 20, L.sections.getHeight());
        juce::String hint ("No sections. Press S to add one at the playhead, or right-click here");
        // The longer hint is measured first and gives way to the shorter one when it does not fit.
        if (font.getStringWidthFloat (hint) > static_cast<float> (box.getWidth()))
            hint = "No sections. Press S to add one";
        g.setColour (palette::textFaint);
        g.setFont (font);
        g.drawText (hint, box, juce::Justification::centredLeft, true);
    }

    for (const auto& flag : frame.flags)
    {
        if (flag.selected)
            paintSelectionOutline (g, flag.area);
        if (! flag.name.empty() || ! flag.more.empty())
        {
            g.setColour (palette::text);
            // The flag's line is in device pixels and is brought to view pixels before it is
            // compared with the middle of the flag; a line right of the middle means that the flag
            // hangs to its left.
            paintFlagLabel (g, flag.area, flag.name, flag.more, flag.named,
                            static_cast<float> (flag.line.x) / renderScale > flag.area.getCentreX());
        }
        else if (flag.stacked && frame.flags.size() <= 600 && flag.area.getWidth() >= 4.0f)
        {
            g.setColour (palette::text);
            g.fillRect (flag.area.getX() + 1.0f, static_cast<float> (roundEven (flag.area.getY() + flag.area.getHeight() / 2.0f) - 1),
                        flag.area.getWidth() - 2.0f, 2.0f);
        }
    }

    // Proposed automatic markers and the places left alone.
    const float top = static_cast<float> (L.song.getY() + 14);
    const float bottom = static_cast<float> (L.song.getBottom());
    // Both start far to the left, so that the first mark of each sort is not taken for a neighbour
    // of an earlier one.
    float lastProposed = -100.0f;
    float lastKept = -100.0f;
    // Marks are thinned by comparing each with the last one drawn, which relies on the preview
    // running in time order. After a mark at 100, one at 103 is skipped and one at 104 drawn.
    // Proposed and kept marks are thinned apart, so neither sort hides the other.
    for (const auto& p : m.markerPreview)
    {
        const float x = static_cast<float> (roundEven (m.x_of_time (p.t)));
        if (x < static_cast<float> (L.song.getX()) || x > static_cast<float> (L.song.getRight()))
            continue;
        if (! p.replaced)
        {
            if (x < lastProposed + 4.0f)
                continue;
            lastProposed = x;
            const juce::Colour colour = markerColour (p.colour);
            // Dashes are 3 pixels long and 6 apart, start below the diamond, and the last is cut
            // at the bottom. Each has a wider dark strip behind it, so the thin line stands out
            // from what is under it.
            for (float dy = top + 9.0f; dy < bottom; dy += 6.0f)
            {
                const float len = std::min (bottom - dy, 3.0f);
                g.setColour (colourAtAlpha (palette::window, 0.8f));
                g.fillRect (x - 1.0f, dy, 3.0f, len);
                g.setColour (colour);
                g.fillRect (x, dy, 1.0f, len);
            }
            juce::Path diamond;
            // The half pixel centres the diamond on the line, which fills the pixel from x to x +
            // 1.
            diamond.addQuadrilateral (x + 0.5f, top - 6.0f, x + 6.5f, top, x + 0.5f, top + 6.0f, x - 5.5f, top);
            g.setColour (palette::panel);
            g.fillPath (diamond);
            g.setColour (colour);
            g.strokePath (diamond, juce::PathStrokeType (1.4f));
        }
        else
        {
            if (x < lastKept + 4.0f)
                continue;
            lastKept = x;
            const float cy = static_cast<float> (L.song.getY() + 30);
            g.setColour (palette::panel);
            // A place left alone gets a crossed circle and no line, centred on x + 0.5 like the
            // diamond.
            g.fillEllipse (x - 5.5f, cy - 6.0f, 12.0f, 12.0f);
            g.setColour (palette::textDim);
            g.drawEllipse (x - 5.5f, cy - 6.0f, 12.0f, 12.0f, 1.2f);
            g.drawLine (x - 2.5f, cy - 3.0f, x + 3.5f, cy + 3.0f, 1.4f);
            g.drawLine (x + 3.5f, cy - 3.0f, x - 2.5f, cy + 3.0f, 1.4f);
        }
    }

    const float left = static_cast<float> (L.song.getX());
    const float right = static_cast<float> (L.song.getRight());
    for (const auto& match : m.similarMatches)
    {
        float from = static_cast<float> (roundEven (m.x_of_time (match.start)));
        const float to = std::min (static_cast<float> (roundEven (m.x_of_time (match.start + match.length))), right);
        // This test has to use the unclipped start's end: once from is moved to the left edge,
        // only the width would tell that the match is out of view.
        if (to < left)
            continue;
        from = std::max (from, left);
        if (from > right || to - from < 1.0f)
            continue;
        // What is under 1 pixel after clipping was dropped above; the rest is widened to at least
        // 3, so that short matches can still be seen.
        const float w = std::max (to - from, 3.0f);
        const float my = static_cast<float> (L.song.getBottom() - 19);
        g.setColour (colourAtAlpha (palette::window, 0.75f));
        g.fillRect (from - 1.0f, my - 1.0f, w + 2.0f, 18.0f);
        // The fill tells whether a match is ticked and the border's thickness whether it is the
        // current one, so both can show at once.
        g.setColour (colourAtAlpha (palette::match, match.ticked ? 0.55f : 0.16f));
        g.fillRect (from, my, w, 16.0f);
        g.setColour (palette::match);
        g.drawRect (from, my, w, 16.0f, match.current ? 2.5f : 1.2f);
        // The score needs 26 pixels plus 4 at each side, and is left out of narrower matches.
        if (w >= 34.0f)
        {
            g.setColour (match.ticked ? palette::text : palette::match);
            g.setFont (Look::uiFont (11.0f, 1));
            g.drawText (juce::String (match.score, 2), juce::Rectangle<float> (from + 4.0f, my, w - 8.0f, 16.0f),
                        juce::Justification::centredLeft, false);
        }
        ++counts.matches;
    }

    if (frame.hasLoop)
    {
        g.setColour (palette::accent);
        // The bracket is a bar 4 pixels high with a leg 2 wide and 12 high at each end; both legs
        // lie inside the range.
        const float ly = static_cast<float> (L.song.getY());
        g.fillRect (frame.loop.from, ly, frame.loop.to - frame.loop.from, 4.0f);
        g.fillRect (frame.loop.from, ly, 2.0f, 12.0f);
        g.fillRect (frame.loop.to - 2.0f, ly, 2.0f, 12.0f);
    }
}

// Shares the flag's width between two texts: the stack count takes the right end first, and the
// name gets what is left. The caller sets the colour beforehand.
void TimelineView::paintFlagLabel (juce::Graphics& g, juce::Rectangle<float> area, const std::string& name, const std::string& more,
                                   bool named, bool lineOnRight)
{
    // Text starts further in when the line is at the left, to stay clear of it.
    float x = area.getX() + (lineOnRight ? 6.0f : 10.0f);
    float w = std::max (std::max (area.getWidth() - 12.0f, 0.0f) - 4.0f, 0.0f);
    if (! more.empty())
    {
        const float mw = std::min (textWidth (more), w);
        drawCachedText (g, more, { x + w - mw, area.getY(), mw, area.getHeight() }, true);
        // In a flag 100 wide, w starts at 84. A count 20 wide leaves 64, and the gap of 5 leaves
        // 59 for the name; taking the smaller of w and 5 keeps the width from going below 0.
        w -= mw;
        w -= std::min (w, 5.0f);
    }
    if (! name.empty() && (named || w >= 16.0f))
        drawCachedText (g, name, { x, area.getY(), w, area.getHeight() }, named);
}

void TimelineView::paintSelectionOutline (juce::Graphics& g, juce::Rectangle<float> area)
{
    // The frame lies one pixel outside the flag: x 10 and width 20 become 9 and 22. Whole
    // coordinates keep the line crisp, and a negative size becomes 0.
    g.setColour (colourAtAlpha (palette::text, 0.9f));
    g.drawRect (juce::Rectangle<int> (roundEven (area.getX() - 1.0f), roundEven (area.getY() - 1.0f),
                                      roundEven (std::max (area.getWidth() + 2.0f, 0.0f)), roundEven (std::max (area.getHeight() + 2.0f, 0.0f))),
                1);
}

} // namespace vm_app
