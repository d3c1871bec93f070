// The drawn layers below the waveform: hit-lane separators and run brackets, and the energy and
// vocals bands with their curves, sung passages and messages.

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

// A missing map, a missing beat list and an empty one all count as no beats; the null checks must
// come first, since each guards the dereference after it.
bool hasBeats (const velmora::BeatMap* map) { return map != nullptr && map->beats != nullptr && ! map->beats->empty(); }

} // namespace

// Draws with juce::Graphics in unscaled view coordinates, whereas paintHitLanes writes the same
// lanes as scaled image pixels.
void TimelineView::paintHitLaneOverlay (juce::Graphics& g, const RowLayout& L, const velmora::LoadedSong& loaded)
{
    const auto& m = model();
    const auto view = m.view != nullptr ? m.view : loaded.view;
    if (view == nullptr)
        return;
    const double start = m.viewStart;
    const double end = m.viewStart + m.visibleSeconds;
    for (const auto& lane : L.lanes)
    {
        // This guards the lookup in view->lanes below. It ends the loop instead of skipping a row,
        // so the rows are expected in rising index order.
        if (lane.index >= view->lanes.size())
            break;
        if (lane.index != 0)
        {
            g.setColour (palette::separator);
            g.fillRect (L.hitLanes.getX(), lane.area.getY(), L.hitLanes.getWidth(), 1);
        }
        // A hidden lane keeps its separator but gets no run brackets.
        if (! m.lane_shown (lane.index))
            continue;
        const juce::Colour colour = laneColour (juce::String::fromUTF8 (view->lanes[lane.index].name.c_str()));
        const float v = static_cast<float> (lane.area.getY()) + 2.5f;
        // Far left of any real position, so the first run cannot be taken for a repeat.
        int lastLeft = -1000000000;
        for (const auto index : m.keptFills)
        {
            if (index >= view->fills.size())
                continue;
            const auto& run = view->fills[index];
            // Keeps a run that overlaps the visible time at all, even if it only touches an edge.
            // A run longer than the view passes too, although both its ends lie outside.
            if (static_cast<std::size_t> (run.lane) != lane.index || run.t1 < start || run.t0 > end)
                continue;
            const float a = static_cast<float> (m.x_of_time (run.t0)) - 2.0f;
            const float b = static_cast<float> (m.x_of_time (run.t1)) + 3.0f;
            // Zoomed out, many short runs land on the same pixel. A run from x 100.2 to 101 gives
            // a bracket from 98.2 to 104, under 8 wide, so it is dropped if the last one drawn
            // also started at 98. A wider bracket is still drawn, as its right end shows.
            if (roundEven (a) == lastLeft && b - a < 8.0f)
                continue;
            lastLeft = roundEven (a);
            juce::Path bracket;
            bracket.startNewSubPath (a, v + 3.0f);
            bracket.lineTo (a, v);
            bracket.lineTo (b, v);
            bracket.lineTo (b, v + 3.0f);
            g.setColour (colour);
            g.strokePath (bracket, juce::PathStrokeType (1.25f));
            ++counts.runs;
        }
    }
}

// Draws the samples around t0 to t1 as a filled area with a line on top and returns the number of
// points used, 0 if nothing was drawn. The times must be in ascending order, because both ends are
// found by binary search.
int TimelineView::paintCurve (juce::Graphics& g, juce::Rectangle<int> band, const std::vector<double>& times,
                              const std::vector<std::uint8_t>& values, double t0, double t1, juce::Colour colour)
{
    // If the two lists differ in length, the surplus entries of the longer one are ignored.
    const auto n = std::min (times.size(), values.size());
    if (n == 0)
        return 0;
    const auto& m = model();
    // Value 0 sits on l and 255 sits span above it. For a band at y 100 with height 40, l is 138.5
    // and span 35.5, so the curve stays between 138.5 and 103.
    const float l = static_cast<float> (band.getBottom()) - 1.5f;
    const float span = l - static_cast<float> (band.getY() + 3);
    const auto last = times.begin() + static_cast<std::ptrdiff_t> (n);
    // Takes one sample beyond each edge where there is one, so the curve runs off the band instead
    // of stopping short. With times 0, 1, 2, 3, 4 and a view of 1.5 to 2.5, i0 is 1 and i1 is 3.
    const auto after = std::upper_bound (times.begin(), last, t0);
    const auto i0 = static_cast<std::size_t> (after == times.begin() ? 0 : after - times.begin() - 1);
    const auto i1 = std::min (static_cast<std::size_t> (std::lower_bound (times.begin(), last, t1) - times.begin()), n - 1);
    // Repeated times can put i1 before i0, and the unsigned i1 - i0 below would then wrap to a
    // huge number.
    if (i1 < i0)
        return 0;

    std::vector<juce::Point<float>> points;
    if (static_cast<std::size_t> (band.getWidth()) >= i1 - i0)
    {
        for (auto i = i0; i <= i1; ++i)
            points.push_back ({ static_cast<float> (m.x_of_time (times[i])), l - static_cast<float> (values[i]) / 255.0f * span });
    }
    else
    {
        // Denser than the band: one point per view-pixel column, at the column's highest value.
        double column = std::floor (m.x_of_time (times[i0]));
        std::uint8_t highest = values[i0];
        for (auto i = i0 + 1; i <= i1; ++i)
        {
            const double c = std::floor (m.x_of_time (times[i]));
            if (c != column)
            {
                // The column is finished once a sample falls in another one. Its point goes to the
                // middle of the column; columns without samples get no point and the line simply
                // crosses them.
                points.push_back ({ static_cast<float> (column + 0.5), l - span * static_cast<float> (highest) / 255.0f });
                column = c;
                highest = values[i];
            }
            else
            {
                highest = std::max (highest, values[i]);
            }
        }
        // The loop emits a column only when the next begins, so the last one is added here. This
        // also means points is not empty when front() is read below.
        points.push_back ({ static_cast<float> (column + 0.5), l - span * static_cast<float> (highest) / 255.0f });
    }

    juce::Path area, line;
    // The area starts and ends on the base line so that it closes into a fillable shape, while the
    // line follows the points alone and shows no vertical sides.
    area.startNewSubPath (points.front().x, l);
    line.startNewSubPath (points.front());
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        area.lineTo (points[i]);
        if (i > 0)
            line.lineTo (points[i]);
    }
    area.lineTo (points.back().x, l);
    area.closeSubPath();

    juce::Graphics::ScopedSaveState saved (g);
    // Cuts off the samples taken from beyond the edges and spares the band's top row, where
    // paintCurveBand draws the separator. A band under 2 high gets an empty clip, not a negative
    // height.
    g.reduceClipRegion (band.getX(), band.getY() + 1, band.getWidth(), band.getHeight() < 2 ? 0 : band.getHeight() - 1);
    g.setColour (colourAtAlpha (colour, 0.24f));
    g.fillPath (area);
    g.setColour (colourAtAlpha (colour, 0.85f));
    g.strokePath (line, juce::PathStrokeType (1.25f));
    return static_cast<int> (points.size());
}

void TimelineView::paintBandMessage (juce::Graphics& g, juce::Rectangle<int> band, const juce::String& text)
{
    g.setColour (palette::textFaint);
    g.setFont (Look::uiFont (11.0f, 0));
    g.drawText (text, juce::Rectangle<int> (band.getX() + 10, band.getY() + 1, std::max (0, band.getWidth() - 10), std::max (0, band.getHeight() - 1)),
                juce::Justification::centredLeft, true);
}

// Paints the parts the energy and vocals bands share. False tells the caller to add no curve or
// message: a hidden band, or one without a view, shows just its panel and separator.
bool TimelineView::paintCurveBand (juce::Graphics& g, juce::Rectangle<int> band, bool shown, const velmora::GridDensity& density)
{
    g.setColour (palette::panel);
    g.fillRect (band);
    g.setColour (palette::separator);
    g.fillRect (band.getX(), band.getY(), band.getWidth(), 1);
    const auto& m = model();
    if (! shown || m.view == nullptr)
        return false;
    const auto& bars = m.view->bars;
    const double end = m.viewStart + m.visibleSeconds;
    g.setColour (palette::textHaze);
    // Stops at the first bar that starts after the view, which relies on the bars being ordered by
    // start.
    for (auto i = static_cast<std::size_t> (m.bar_lower_bound (m.viewStart)); i < bars.size() && bars[i].start <= end; ++i)
    {
        // paintHitLanes applies the same test, so the bar lines of the bands and of the lanes fall
        // on the same bars.
        if (bars[i].pickup || ! onBarLabelStep (i, density))
            continue;
        g.fillRect (roundEven (m.x_of_time (bars[i].start)), band.getY() + 1, 1, band.getHeight() - 1);
    }
    return true;
}

void TimelineView::paintEnergyBand (juce::Graphics& g, const RowLayout& L, const velmora::LoadedSong& loaded,
                                    const velmora::GridDensity& density)
{
    const auto band = L.energy;
    if (band.getWidth() < 1 || band.getHeight() < 1)
        return;
    const auto& m = model();
    if (! paintCurveBand (g, band, m.showEnergy, density))
        return;
    const velmora::BeatMap* map = m.map != nullptr ? m.map.get() : loaded.map.get();
    // The map's own structure wins if its version is at least 1; otherwise the one detected for
    // the loaded song stands in, and it may be null.
    const velmora::Structure* structure = map != nullptr && map->structure != nullptr && map->structure->version >= 1
                                              ? map->structure.get()
                                              : loaded.detectedStructure.get();
    // Beats are required even when the structure came from the loaded song, so a map without beats
    // gets the message and not a curve.
    if (hasBeats (map) && structure != nullptr && ! structure->energy.t.empty())
    {
        counts.energyPoints = paintCurve (g, band, structure->energy.t, structure->energy.v.bytes, m.viewStart,
                                          m.viewStart + m.visibleSeconds, palette::accent);
        return;
    }
    if (hasBeats (map))
    {
        counts.energyReanalyse = true;
        paintBandMessage (g, band, "Re-analyse to see the energy");
    }
    else
    {
        counts.energyNoBeats = true;
        paintBandMessage (g, band, "No beats, so no energy");
    }
}

void TimelineView::paintVocalsBand (juce::Graphics& g, const RowLayout& L, const velmora::LoadedSong& loaded,
                                    const velmora::GridDensity& density)
{
    const auto band = L.vocals;
    if (band.getWidth() < 1 || band.getHeight() < 1)
        return;
    const auto& m = model();
    if (! paintCurveBand (g, band, m.showVocals, density))
        return;
    const velmora::BeatMap* map = m.map != nullptr ? m.map.get() : loaded.map.get();
    const juce::Rectangle<int> text (band.getX() + 10, band.getY() + 1, std::max (0, band.getWidth() - 10), std::max (0, band.getHeight() - 1));
    const velmora::Vocals* vocals = map != nullptr ? map->vocals.get() : nullptr;
    if (hasBeats (map) && vocals != nullptr && vocals->version >= 1 && ! vocals->singing.t.empty())
    {
        // Below 0.4 the curve is drawn faint, the passages are left out and the badge is added;
        // exactly 0.4 counts as certain.
        const bool uncertain = vocals->sure < 0.4;
        counts.vocalsUncertain = uncertain;
        const double start = m.viewStart;
        const double end = m.viewStart + m.visibleSeconds;
        if (! uncertain)
        {
            // The clip lasts until the end of this block, so paintCurve starts from the unclipped
            // state.
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (band.getX(), band.getY() + 1, band.getWidth(), band.getHeight() < 2 ? 0 : band.getHeight() - 1);
            g.setColour (colourAtAlpha (palette::accent, 0.1f));
            float from = 0.0f, to = 0.0f;
            bool open = false;
            // Fills the merged stretch collected so far. The fill is translucent, so overlapping
            // passages drawn one by one would look darker where they meet.
            const auto flush = [&]
            {
                if (open)
                    g.fillRect (from, static_cast<float> (band.getY() + 1), to - from, static_cast<float> (band.getHeight() - 1));
            };
            for (const auto& passage : vocals->passages)
            {
                if (passage.t1 < start)
                    continue;
                // Passages are expected in order of t0, so nothing after this one can be visible.
                if (passage.t0 > end)
                    break;
                const float a = std::max (static_cast<float> (band.getX()), static_cast<float> (m.x_of_time (passage.t0)));
                // Held to the band but at least 1 pixel wide, so a very short passage still shows:
                // 50.2 to 50.6 becomes 50.2 to 51.2.
                const float b = std::max (std::min (static_cast<float> (band.getRight()), static_cast<float> (m.x_of_time (passage.t1))), a + 1.0f);
                ++counts.passages;
                // Passages that overlap or lie at most a pixel apart become one. After 10 to 20, a
                // passage from 20.5 to 30 extends the stretch to 10 to 30; one starting at 21.5
                // begins a new stretch.
                if (open && a <= to + 1.0f)
                {
                    to = std::max (to, b);
                    continue;
                }
                flush();
                from = a;
                to = b;
                open = true;
            }
            // The last stretch has no successor to trigger its fill.
            flush();
        }
        counts.vocalsPoints = paintCurve (g, band, vocals->singing.t, vocals->singing.v.bytes, start, end,
                                          uncertain ? palette::textFaint : palette::accent);
        if (uncertain)
        {
            const juce::String badge ("Uncertain: may be an instrument, not a voice");
            const juce::Font font = Look::uiFont (11.0f, 0);
            // The box starts 6 left of the text, and the 12 adds the same margin on both sides.
            // The cap ends it at the band's right edge: in a band 200 wide the text has 190, so
            // the box is at most 196, from 4 to 200.
            const float w = std::max (std::min (font.getStringWidthFloat (badge) + 12.0f, static_cast<float> (text.getWidth() + 6)), 0.0f);
            g.setColour (colourAtAlpha (palette::panel, 0.9f));
            g.fillRoundedRectangle (static_cast<float> (band.getX() + 4), static_cast<float> (band.getY() + 5), w,
                                    static_cast<float> (std::max (0, text.getHeight() - 8)), 3.0f);
            g.setColour (palette::textDim);
            g.setFont (font);
            g.drawText (badge, text, juce::Justification::centredLeft, true);
        }
        return;
    }
    // The first cause that applies is the one named. Asking for a new analysis comes last, when
    // there are beats, the search is on and no notice was left.
    if (! hasBeats (map))
    {
        counts.vocalsNoBeats = true;
        paintBandMessage (g, band, "No beats, so no vocals");
    }
    else if (! processor.vocalsFound())
    {
        counts.vocalsOff = true;
        paintBandMessage (g, band, "Finding the vocals is off (Settings)");
    }
    else if (! loaded.vocalsNotice.empty())
    {
        counts.vocalsNotFound = true;
        paintBandMessage (g, band, "The vocals were not found: the vocal model is missing or failed");
    }
    else
    {
        counts.vocalsReanalyse = true;
        paintBandMessage (g, band, "Re-analyse to see the vocals");
    }
}

} // namespace vm_app
