// Painting the timeline: the cached image of the static layers, rendered only when what it
// shows changed, then the live overlays (drags, the time selection, the playhead) on top.

#include "app/look/Look.h"
#include "app/look/ColourHelpers.h"
#include "app/look/Palette.h"
#include "app/timeline/TimelineDrawing.h"
#include "app/timeline/TimelineView.h"

#include "app/processor/Processor.h"
#include "core/editor/editor_model.h"
#include "core/song/loaded_song.h"
#include "core/waveform/waveform_mips.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace vm_app
{

namespace
{

// A band left out of the layout can have an empty rectangle, so both sides must be positive.
bool hasArea (const juce::Rectangle<int>& r) noexcept { return r.getWidth() > 0 && r.getHeight() > 0; }

// Returns the counts to their defaults but keeps the render time and the number of renders. Those
// two describe the cached image across paints, while the rest describe one rendering.
void resetCounts (TimelineView::PaintCounts& counts)
{
    TimelineView::PaintCounts fresh;
    fresh.layerMs = counts.layerMs;
    fresh.renders = counts.renders;
    counts = fresh;
}

} // namespace

// Gathers what the cached image depends on. A new input to renderLayers must be added here as
// well, or a change to it leaves the old image on screen. The playhead is absent on purpose: it is
// drawn live, and moving it must not force a full render.
TimelineView::ImageKey TimelineView::currentKey (const velmora::LoadedSong* loaded, float scale) const
{
    const auto& m = model();
    ImageKey key;
    key.song = loaded;
    key.start = m.viewStart;
    key.visible = m.visibleSeconds;
    key.sensitivity = m.hitSensitivity;
    // One bit per shown lane, so lanes 0 and 2 give 1 + 4 = 5. The limit of 32 matches the width
    // of the mask; a larger shift would be undefined.
    for (std::uint64_t lane = 0; lane < 32 && lane < m.shownLanes.size(); ++lane)
        if (m.lane_shown (lane))
            key.laneMask |= 1u << lane;
    key.selectionKind = m.gridSelectionKind;
    key.selectionIndex = m.gridSelectionIndex;
    // A change counter stands in for the markers themselves, which spares comparing the whole list
    // on each paint.
    key.revision = m.markerChangeCount;
    key.width = getWidth();
    key.height = getHeight();
    key.scale = scale;
    key.compact = compact;
    key.layoutRevision = layoutRevision();
    key.energy = m.showEnergy;
    key.vocals = m.showVocals;
    key.findVocals = processor.vocalsFound();
    return key;
}

void TimelineView::paint (juce::Graphics& g)
{
    // A rename opened on another song would land on an item of this one with the same id.
    if (nameEditor.isVisible() && renameSongRevision != processor.songNumber())
        cancelRename();

    // The pointer is kept in a local for the whole of paint, so the song stays alive while its raw
    // address is used in the key.
    const auto loaded = processor.currentSong().first;
    if (loaded == nullptr || model().view == nullptr)
    {
        paintEmpty (g);
        return;
    }

    // The image is kept in physical pixels so that it stays sharp on scaled displays: a view 800
    // wide at a scale of 1.5 gets an image 1200 wide.
    const auto S = static_cast<float> (g.getInternalContext().getPhysicalPixelScaleFactor());
    const ImageKey key = currentKey (loaded.get(), S);
    if (! image.isValid() || ! (key == imageKey))
    {
        const double began = juce::Time::getMillisecondCounterHiRes();
        const int w = std::max (roundEven (static_cast<float> (getWidth()) * S), 1);
        const int h = std::max (roundEven (static_cast<float> (getHeight()) * S), 1);
        // The pixel buffer is replaced only when its size changes. It is neither cleared on
        // creation nor between renders, so the layers have to cover it themselves.
        if (! image.isValid() || image.getWidth() != w || image.getHeight() != h)
            image = juce::Image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
        renderLayers (image, S);
        // Stored after rendering, so the key describes what the image now holds.
        imageKey = key;
        counts.layerMs = juce::Time::getMillisecondCounterHiRes() - began;
        ++counts.renders;
    }
    else
    {
        // With the key unchanged, the image is reused and only brought up to date for the played
        // part.
        updatePlayedColumns (S);
    }

    // At a scale of 1 the pixels are copied one to one; otherwise the larger image is fitted back
    // into the logical bounds.
    if (S == 1.0f)
        g.drawImageAt (image, 0, 0);
    else
        g.drawImage (image, getLocalBounds().toFloat());

    const RowLayout L = rowLayout();
    paintOverlays (g, L);

    const auto& m = model();
    counts.range = false;
    // The time range and the playhead run from the sections row down to the hits header, or, where
    // that has no area, to the lowest of the song, beat and energy bands.
    const int bottom = hasArea (L.hitsHeader) ? L.hitsHeader.getBottom()
                                              : std::max ({ L.song.getBottom(), L.beat.getBottom(), L.energy.getBottom() });
    const float top = static_cast<float> (L.sections.getY());
    const float height = static_cast<float> (bottom) - top;
    const float width = static_cast<float> (getWidth());
    if (m.timeSelection)
    {
        const float xs = static_cast<float> (m.x_of_time (m.timeSelection->start));
        const float xe = static_cast<float> (m.x_of_time (m.timeSelection->end));
        // The fill is clipped to the view, but an edge bar is drawn only where the real edge is
        // visible. A selection from -50 to 300 fills 0 to 300 and gets a bar at 298 on the right
        // and none on the left, which shows that it continues.
        const float from = std::max (xs, 0.0f);
        const float to = std::min (xe, width);
        if (from < to)
        {
            g.setColour (colourAtAlpha (palette::timeRange, 0.13f));
            g.fillRect (from, top, to - from, height);
            g.setColour (colourAtAlpha (palette::timeRange, 0.85f));
            if (xs >= 0.0f)
                g.fillRect (static_cast<float> (roundEven (from)), top, 2.0f, height);
            if (xe <= width)
                g.fillRect (static_cast<float> (roundEven (to) - 2), top, 2.0f, height);
            counts.range = true;
        }
    }

    g.setColour (palette::playhead);
    // The tall line and its pointed head appear only while the playhead is inside the visible
    // span. The mark in the overview below does not depend on that.
    if (m.playhead >= m.viewStart && m.playhead <= m.viewStart + m.visibleSeconds)
    {
        const float p = static_cast<float> (roundEven (m.x_of_time (m.playhead)));
        g.fillRect (p - 1.0f, top, 2.0f, height);
        juce::Path head;
        head.startNewSubPath (p - 5.0f, top);
        head.lineTo (p + 5.0f, top);
        head.lineTo (p + 5.0f, top + 5.0f);
        head.lineTo (p, top + 9.0f);
        head.lineTo (p - 5.0f, top + 5.0f);
        head.closeSubPath();
        g.fillPath (head);
    }
    // The test guards the division. At 30 seconds of 120 in a view 800 wide the mark is centred on
    // 200 and covers 199 to 201.
    if (m.view->durationSec > 0.0)
        g.fillRect (static_cast<float> (roundEven (m.playhead / m.view->durationSec * width) - 1), static_cast<float> (L.top.getY()),
                    2.0f, static_cast<float> (L.top.getHeight()));
}

void TimelineView::paintEmpty (juce::Graphics& g)
{
    // Without a song the view still shows its row lines, and the counts are reset so that they do
    // not report an earlier song.
    g.fillAll (palette::panel);
    const RowLayout L = rowLayout();
    g.setColour (palette::separator);
    const int rows[] = { L.top.getBottom() - 1, L.sections.getBottom() - 1, L.bar.getBottom() - 1, L.markers.getBottom() - 1,
                         L.beat.getY() - 1 };
    for (const int y : rows)
        g.fillRect (0, y, getWidth(), 1);
    resetCounts (counts);
}

void TimelineView::renderLayers (juce::Image& target, float S)
{
    renderScale = S;
    const auto loaded = processor.currentSong().first;
    const RowLayout L = rowLayout();
    resetCounts (counts);
    if (loaded == nullptr)
        return;
    const auto density = model().grid_density();
    // The frame is built in two steps, bars and beats first, then markers and sections, and is
    // passed on to the painters. Both steps must come before any painting.
    FrameData frame = buildBarsAndBeats (L, *loaded, density, S);
    buildMarkersAndSections (L, frame, S);
    {
        // The direct pixel access lives in its own scope so that it is released before a Graphics
        // is opened on the same image; the two must not overlap.
        juce::Image::BitmapData bitmap (target, juce::Image::BitmapData::readWrite);
        clearImageRows (bitmap, L.song, L.hitLanes, S);
        paintSongBand (bitmap, L.song, *loaded, frame, S);
        paintHitLanes (bitmap, L, *loaded, density, frame, S);
        paintMarkersBand (bitmap, L.markers, frame, S);
    }
    juce::Graphics g (target);
    // From here on drawing uses logical coordinates and the transform scales them. The pixel
    // routines above have no transform, which is why they are given S.
    g.addTransform (juce::AffineTransform::scale (S));
    paintOverview (g, L.top, *loaded);
    paintSongBands (g, L, *loaded, frame, S);
    if (hasArea (L.hitLanes))
        paintHitLaneOverlay (g, L, *loaded);
    paintEnergyBand (g, L, *loaded, density);
    paintVocalsBand (g, L, *loaded, density);
}

//==================================================================================================
void TimelineView::paintOverview (juce::Graphics& g, juce::Rectangle<int> T, const velmora::LoadedSong& loaded)
{
    const auto& m = model();
    // The tiny minimum keeps the divisions below defined when the song has no length.
    const double D = std::max (m.view != nullptr ? m.view->durationSec : 0.0, 1e-9);
    const auto X = [&] (double t) { return static_cast<float> (t / D * T.getWidth() + T.getX()); };
    const float bottom = static_cast<float> (T.getBottom());

    g.setColour (palette::panel);
    g.fillRect (T);
    paintWaveformColumns (g, { T.getX(), T.getY() + 6, std::max (T.getWidth(), 0), T.getHeight() < 13 ? 0 : T.getHeight() - 12 },
                          loaded, 0.0, D, palette::steel);

    for (const auto& s : m.sections)
    {
        // Half a pixel is taken off each end, which leaves a gap of one pixel between neighbours.
        // A section no wider than a pixel is left out.
        const float from = X (s.start) + 0.5f;
        const float to = X (s.end) - 0.5f;
        if (to > from)
        {
            g.setColour (colourAtAlpha (markerColour (s.colour), 0.85f));
            g.fillRoundedRectangle (from, bottom - 4.0f, to - from, 3.0f, 1.5f);
        }
    }

    // Ticks are gathered by colour so that each colour is set and filled once, however many
    // markers share it.
    std::map<juce::uint32, juce::RectangleList<int>> ticks;
    for (const auto& marker : m.markers)
        ticks[markerColour (marker.colour).getARGB()].addWithoutMerging ({ roundEven (X (marker.t)) - 1, T.getY() + 2, 2, 6 });
    for (const auto& [argb, list] : ticks)
    {
        g.setColour (juce::Colour (argb));
        g.fillRectList (list);
    }

    if (m.view != nullptr)
    {
        const auto& flags = processor.markerFlags();
        juce::RectangleList<int> ranges;
        int from = 0, to = 0;
        bool open = false;
        // Flagged bars that touch or overlap in pixels are joined into one strip. Bars at 10 to 14
        // and 14 to 20 become 10 to 20, and one at 22 to 25 starts a new strip. Each bar is at
        // least one pixel wide, so short bars in a long song stay visible. The loop stops at the
        // shorter of the two lists.
        for (std::size_t b = 0; b < m.view->bars.size() && b < flags.size(); ++b)
        {
            if (flags[b] == 0)
                continue;
            const int f = static_cast<int> (std::floor (X (m.view->bars[b].start)));
            const int e = std::max (static_cast<int> (std::ceil (X (m.view->bars[b].end))), f + 1);
            if (open && f <= to)
            {
                to = std::max (to, e);
                continue;
            }
            if (open)
                ranges.addWithoutMerging ({ from, T.getBottom() - 9, to - from, 3 });
            from = f;
            to = e;
            open = true;
        }
        // A strip is stored when the next one begins, so the last one is still open here and must
        // be added.
        if (open)
            ranges.addWithoutMerging ({ from, T.getBottom() - 9, to - from, 3 });
        g.setColour (palette::amber);
        g.fillRectList (ranges);
    }

    const float wx = X (m.viewStart);
    // The frame around the visible part is never narrower than 3 pixels, however far the view is
    // zoomed in.
    const float ww = std::max (static_cast<float> (m.visibleSeconds / D * T.getWidth()), 3.0f);
    const float wy = static_cast<float> (T.getY()) + 1.5f;
    const float wh = static_cast<float> (T.getHeight()) - 3.0f;
    g.setColour (colourAtAlpha (palette::text, 0.06f));
    g.fillRoundedRectangle (wx, wy, ww, wh, std::min (wh / 2.0f, 5.0f));
    g.setColour (colourAtAlpha (palette::text, 0.38f));
    g.drawRoundedRectangle (wx, wy, ww, wh, std::min (ww / 2.0f, 5.0f), 1.0f);
    g.setColour (palette::separator);
    g.fillRect (T.getX(), T.getBottom() - 1, T.getWidth(), 1);
}

void TimelineView::paintWaveformColumns (juce::Graphics& g, juce::Rectangle<int> A, const velmora::LoadedSong& loaded, double start,
                                         double span, juce::Colour colour)
{
    const int centre = A.getY() + A.getHeight() / 2;
    // A flat centre line stands in for a waveform that is absent, and the return keeps a width of
    // zero or less from sizing the vectors below.
    if (loaded.waveform == nullptr || A.getWidth() <= 0)
    {
        g.setColour (palette::line);
        g.fillRect (A.getX(), centre, A.getWidth(), 1);
        return;
    }
    const auto columns = static_cast<std::size_t> (A.getWidth());
    std::vector<std::int8_t> mins (columns), maxs (columns);
    loaded.waveform->column_range (start, span, A.getWidth(), mins, maxs);
    // Scales a sample of 127 to half the height less 2 pixels. For a height of 28 the factor is 12
    // / 127, so a full peak reaches 12 pixels from the centre.
    const double f = (A.getHeight() / 2.0 - 2.0) / 127.0;
    juce::RectangleList<int> list;
    // A column whose maximum lies below its minimum holds nothing to draw and is skipped. Silence,
    // where both are 0, still gets one pixel, so the line does not break.
    for (std::size_t i = 0; i < columns; ++i)
        if (maxs[i] >= mins[i])
            list.addWithoutMerging ({ A.getX() + static_cast<int> (i), roundEven (centre - maxs[i] * f), 1,
                                      std::max (roundEven (std::max ((maxs[i] - mins[i]) * f, 1.0)), 1) });
    g.setColour (colour);
    g.fillRectList (list);
}

//==================================================================================================
void TimelineView::paintOverlays (juce::Graphics& g, const RowLayout& L)
{
    const auto& m = model();
    const float left = static_cast<float> (L.song.getX());
    const float right = static_cast<float> (L.song.getRight());
    const float songBottom = static_cast<float> (L.song.getBottom());

    if (m.markerDrag.active)
    {
        const auto flags = m.flags_while_dragging();
        counts.markerNames = 0;
        const auto n = flags.size();
        // The target's x is rounded like the lines drawn here, because it is compared for equality
        // with each flag's x to find the one under the pointer.
        const float e = static_cast<float> (roundEven (m.x_of_time (m.markerDrag.target.time)));
        int shadows = 0;
        for (const auto& flag : flags)
        {
            if (flag.first >= m.shownMarkers.size())
                continue;
            const auto& marker = m.shownMarkers[flag.first];
            const bool selected = m.is_selected (marker.id);
            const float x = static_cast<float> (flag.x);
            const bool underPointer = selected && x == e;
            const juce::Colour colour = markerColour (marker.colour);
            const float width = flag.kind == 1 && flag.more == 0 ? std::min (10.0f, static_cast<float> (flag.width))
                                                                  : static_cast<float> (flag.width);
            const juce::Rectangle<float> area (flag.left ? x - width : x, static_cast<float> (L.markers.getY() + 3), width,
                                               static_cast<float> (L.markers.getHeight() - 5));
            // Keeps the line of a flag at the far right inside the song's area.
            const float a = std::min (right - 2.0f, x);
            // Selected flags get a line down through the song while dragging, up to 24 of them, to
            // bound the work of a large selection. The one under the pointer gets its line even
            // past that limit.
            const bool shadow = selected && (underPointer || shadows < 24);
            if (shadow)
            {
                ++shadows;
                g.setColour (palette::window);
                // A strip 5 pixels wide in the window colour goes under the line of 3, so the line
                // stands out against the cached waveform.
                g.fillRect (a - 2.0f, static_cast<float> (L.song.getY()), 5.0f, songBottom - static_cast<float> (L.song.getY()));
            }
            if (area.getWidth() >= 2.0f)
            {
                g.setColour (blendOverBase (colour, 0.26f));
                g.fillRect (area.toNearestInt());
            }
            g.setColour (colour);
            const float lineTop = static_cast<float> (roundEven (L.markers.getY() + 3));
            if (shadow)
                g.fillRect (static_cast<float> (roundEven (a - 1.0f)), lineTop, 3.0f, songBottom - lineTop);
            else
                g.fillRect (static_cast<float> (roundEven (a)), lineTop, 2.0f, static_cast<float> (L.markers.getBottom()) - lineTop);
            // Beyond 300 flags the outlines are dropped except under the pointer, and the labels
            // below are dropped altogether, which keeps a crowded drag quick.
            if (selected && (n <= 300 || underPointer))
                paintSelectionOutline (g, area);
            if (n <= 300 && flag.kind != 2)
            {
                const std::string more = velmora::more_label (flag.more);
                // Kind 0 shows its marker's name; another kind gets a label only when it stands
                // for further markers.
                if (flag.kind == 0 || ! more.empty())
                {
                    g.setColour (palette::text);
                    paintFlagLabel (g, area, flag.kind == 0 ? marker.name : std::string(), more, true, x > area.getCentreX());
                    ++counts.markerNames;
                }
            }
        }
        paintBubble (g, L, juce::String::fromUTF8 (m.markerDrag.text.c_str()), e);
    }

    if (m.sectionDrag.active)
    {
        const float f = static_cast<float> (roundEven (m.x_of_time (m.sectionDrag.target.time)));
        const float top = static_cast<float> (L.sections.getY());
        g.setColour (palette::text);
        // A line of 3 pixels with a core of 1 in the section's colour, which keeps it readable
        // over any background. If the section is no longer found, the default colour is used.
        g.fillRect (f - 1.0f, top, 3.0f, songBottom - top);
        juce::Colour colour = palette::sectionDefault;
        if (const auto index = m.section_index (m.sectionDrag.sectionId))
            colour = markerColour (m.sections[*index].colour);
        g.setColour (colour);
        g.fillRect (f, top, 1.0f, songBottom - top);
        paintBubble (g, L, juce::String::fromUTF8 (m.sectionDrag.text.c_str()), f);
    }

    if (m.bandShown)
    {
        // The band is cut to the song's area and stays at least one pixel wide, so a drag that has
        // barely begun is visible.
        const float from = std::max (static_cast<float> (m.x_of_time (m.bandStart)), left);
        const float width = std::max (std::min (static_cast<float> (m.x_of_time (m.bandEnd)), right) - from, 1.0f);
        const juce::Rectangle<float> area (from, static_cast<float> (L.markers.getY()), width,
                                           songBottom - static_cast<float> (L.markers.getY()));
        g.setColour (colourAtAlpha (palette::accent, 0.1f));
        g.fillRect (area);
        g.setColour (colourAtAlpha (palette::accent, 0.7f));
        g.drawRect (area, 1.0f);
    }
}

void TimelineView::paintBubble (juce::Graphics& g, const RowLayout& L, const juce::String& text, float x)
{
    const float left = static_cast<float> (L.song.getX());
    const float right = static_cast<float> (L.song.getRight());
    const juce::Font font = Look::uiFont (12.0f, 1);
    // The text gets 11 pixels on each side, but the bubble never grows past the song's width less
    // 8.
    const float a = std::min (right - left - 8.0f, font.getStringWidthFloat (text) + 22.0f);
    // The bubble sits 10 pixels right of the line and flips to the left where it would not fit.
    // With a right edge of 800, a width of 100 and x at 750, it would end at 860, so it starts at
    // 640 instead.
    float bx = x + 10.0f + a > right - 4.0f ? x - 10.0f - a : x + 10.0f;
    // The upper limit is raised to the lower one when space is short, because std::clamp needs its
    // limits in order.
    bx = std::clamp (bx, left + 4.0f, std::max (right - 4.0f - a, left + 4.0f));
    const float y = static_cast<float> (L.song.getY() + 10);
    g.setColour (palette::tooltip);
    g.fillRoundedRectangle (bx, y, a, 28.0f, 6.0f);
    g.setColour (palette::tooltipLine);
    g.drawRoundedRectangle (bx + 0.5f, y + 0.5f, std::max (a - 1.0f, 0.0f), 27.0f, 6.0f, 1.0f);
    g.setColour (palette::text);
    g.setFont (font);
    g.drawText (text, juce::Rectangle<float> (bx + 11.0f, y, std::max (a - 22.0f, 0.0f), 28.0f), juce::Justification::centredLeft, true);
}

} // namespace vm_app
