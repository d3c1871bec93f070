// The pixel layers of the cached image: background rows, the song band with its waveform and
// grid, the markers band and the hit lanes, written straight into the image's pixels column by
// column, never blended with what the image held.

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
#include <cstring>

namespace vm_app
{

namespace
{

/** Writes one pixel of the bitmap's own format, packed by JUCE's pixel types. */
void packPixel (std::uint8_t* dest, juce::PixelARGB p, juce::Image::PixelFormat format) noexcept
{
    // The bytes are written in the layout of the given format; a format other than RGB or ARGB is
    // taken as a single alpha byte.
    if (format == juce::Image::RGB)
        reinterpret_cast<juce::PixelRGB*> (dest)->set (p);
    else if (format == juce::Image::ARGB)
        reinterpret_cast<juce::PixelARGB*> (dest)->set (p);
    else
        reinterpret_cast<juce::PixelAlpha*> (dest)->set (p);
}

std::uint32_t packed (juce::PixelARGB p, const juce::Image::BitmapData& bitmap) noexcept
{
    // Starts at zero so that bytes the format does not use are equal in every packed value, which
    // lets updatePlayedColumns compare two of them as whole integers.
    std::uint32_t value = 0;
    packPixel (reinterpret_cast<std::uint8_t*> (&value), p, bitmap.pixelFormat);
    return value;
}

juce::PixelARGB pixelOf (juce::Colour c) noexcept { return c.getPixelARGB(); }

/** Columns floor(x0 * S) - origin up to ceil(x1 * S) - origin, held to 0..W. */
std::pair<int, int> columnsOf (const TimelineView::Span& span, float S, int origin, int W, bool atLeastOne)
{
    // With S 2 and origin 5, a span from 10.2 to 12.1 gives floor(20.4) - 5 = 15 and ceil(24.2) -
    // 5 = 20, that is columns 15 to 19. The second number is one past the last column.
    const int from = static_cast<int> (std::floor (span.from * S)) - origin;
    int to = static_cast<int> (std::ceil (span.to * S)) - origin;
    // Widened before clamping, so an empty span inside the area gets one column while a span
    // wholly outside still comes out empty.
    if (atLeastOne)
        to = std::max (to, from + 1);
    return { std::clamp (from, 0, W), std::clamp (to, 0, W) };
}

} // namespace

//==================================================================================================
TimelineView::ImageRect TimelineView::imageRect (juce::Rectangle<int> area, float scale, const juce::Image::BitmapData& bitmap)
{
    // Each edge is scaled and rounded by itself, not as a position plus a size, so two areas that
    // share an edge also share it in pixels. The lower bound on x2 and y2 keeps widths and heights
    // from going negative.
    ImageRect r;
    r.x1 = std::clamp (roundEven (static_cast<float> (area.getX()) * scale), 0, bitmap.width);
    r.x2 = std::clamp (roundEven (static_cast<float> (area.getRight()) * scale), r.x1, bitmap.width);
    r.y1 = std::clamp (roundEven (static_cast<float> (area.getY()) * scale), 0, bitmap.height);
    r.y2 = std::clamp (roundEven (static_cast<float> (area.getBottom()) * scale), r.y1, bitmap.height);
    return r;
}

// Each column is a background with at most one span of another colour. The caller fills spanStart,
// spanLength, background and spanColour with at least W entries, rows counted from y; if one is
// too short, nothing is painted. A single packed row is carried downwards and changed only where a
// span starts or ends, so each image row is one copy.
void TimelineView::paintColumns (juce::Image::BitmapData& bitmap, int x, int y, int W, int H)
{
    auto& b = buffers;
    if (W < 1 || H < 1 || b.spanStart.size() < static_cast<std::size_t> (W) || b.spanLength.size() < static_cast<std::size_t> (W)
        || b.background.size() < static_cast<std::size_t> (W) || b.spanColour.size() < static_cast<std::size_t> (W))
        return;
    const auto stride = static_cast<std::size_t> (bitmap.pixelStride);
    const auto columns = static_cast<std::size_t> (W);
    b.packedBackground.resize (columns * stride);
    b.packedSpan.resize (columns * stride);
    for (std::size_t i = 0; i < columns; ++i)
    {
        packPixel (b.packedBackground.data() + i * stride, b.background[i], bitmap.pixelFormat);
        packPixel (b.packedSpan.data() + i * stride, b.spanColour[i], bitmap.pixelFormat);
    }
    // Above the first event every column shows its background.
    b.packedRow = b.packedBackground;

    // Two events a column at most, bucketed by row: into the span at its first row, and back
    // to the background at its end row when that lies inside the band.
    b.eventCounts.assign (static_cast<std::size_t> (H) + 1, 0);
    const auto spanRows = [&] (std::size_t i)
    {
        // Clips the span to the band: start -2 with length 5 gives rows 0 to 2. The sum is made in
        // 64 bits so that it cannot overflow.
        const auto first = std::max<std::int64_t> (0, b.spanStart[i]);
        const auto end = std::min<std::int64_t> (static_cast<std::int64_t> (b.spanStart[i]) + b.spanLength[i], H);
        return std::pair<std::int64_t, std::int64_t> { first, end };
    };
    for (std::size_t i = 0; i < columns; ++i)
        if (const auto [first, end] = spanRows (i); first < end)
        {
            ++b.eventCounts[static_cast<std::size_t> (first) + 1];
            // A span that reaches the bottom has no row in which to switch back.
            if (end < H)
                ++b.eventCounts[static_cast<std::size_t> (end) + 1];
        }
    for (std::size_t r = 1; r < b.eventCounts.size(); ++r)
        b.eventCounts[r] += b.eventCounts[r - 1];
    b.events.resize (static_cast<std::size_t> (b.eventCounts.back()));
    // Write positions advance in a copy, because the drawing loop still needs eventCounts as the
    // bounds of each row.
    b.eventNext.assign (b.eventCounts.begin(), b.eventCounts.end() - 1);
    auto& next = b.eventNext;
    for (std::size_t i = 0; i < columns; ++i)
        if (const auto [first, end] = spanRows (i); first < end)
        {
            // A plain index switches a column to its span, and the complement switches it back.
            // Unlike a minus sign this works for column 0 too, since ~0 is -1.
            b.events[static_cast<std::size_t> (next[static_cast<std::size_t> (first)]++)] = static_cast<std::int32_t> (i);
            if (end < H)
                b.events[static_cast<std::size_t> (next[static_cast<std::size_t> (end)]++)] = ~static_cast<std::int32_t> (i);
        }

    // Only the part of the rectangle inside the bitmap is copied.
    const int cx0 = std::max (x, 0);
    const int cx1 = std::min (x + W, bitmap.width);
    for (int r = 0; r < H; ++r)
    {
        // Events are applied before the test for rows outside the image, because later rows build
        // on this one. Skipping them would leave spans that begin above the image undrawn.
        for (auto e = b.eventCounts[static_cast<std::size_t> (r)]; e < b.eventCounts[static_cast<std::size_t> (r) + 1]; ++e)
        {
            const auto event = b.events[static_cast<std::size_t> (e)];
            const auto column = static_cast<std::size_t> (event >= 0 ? event : ~event);
            const auto& source = event >= 0 ? b.packedSpan : b.packedBackground;
            std::memcpy (b.packedRow.data() + column * stride, source.data() + column * stride, stride);
        }
        const int row = y + r;
        if (row < 0 || row >= bitmap.height || cx0 >= cx1)
            continue;
        // When x is negative, the copy starts that many columns into the packed row, so the
        // visible part keeps its place.
        std::memcpy (bitmap.getPixelPointer (cx0, row), b.packedRow.data() + static_cast<std::size_t> (cx0 - x) * stride,
                     static_cast<std::size_t> (cx1 - cx0) * stride);
    }
}

// Resets to the panel colour the rows that neither area covers completely. It has to run before
// the bands are painted, since a row that an area covers only in part is overwritten over its full
// width.
void TimelineView::clearImageRows (juce::Image::BitmapData& bitmap, juce::Rectangle<int> songArea, juce::Rectangle<int> laneArea,
                                   float scale)
{
    const auto stride = static_cast<std::size_t> (bitmap.pixelStride);
    std::vector<std::uint8_t> row (static_cast<std::size_t> (bitmap.width) * stride);
    for (std::size_t i = 0; i < static_cast<std::size_t> (bitmap.width); ++i)
        packPixel (row.data() + i * stride, pixelOf (palette::panel), bitmap.pixelFormat);
    const auto covered = [&] (juce::Rectangle<int> area, int y)
    {
        const ImageRect r = imageRect (area, scale, bitmap);
        // The song and lane painters replace all the pixels of their rectangle, so a row may be
        // left alone only if that rectangle spans the whole image width.
        return r.x1 == 0 && r.x2 == bitmap.width && y >= r.y1 && y < r.y2;
    };
    for (int y = 0; y < bitmap.height; ++y)
        if (! covered (songArea, y) && ! covered (laneArea, y))
            std::memcpy (bitmap.getLinePointer (y), row.data(), row.size());
}

//==================================================================================================
void TimelineView::paintSongBand (juce::Image::BitmapData& bitmap, juce::Rectangle<int> area, const velmora::LoadedSong& loaded,
                                  const FrameData& frame, float S)
{
    auto& b = buffers;
    const ImageRect r = imageRect (area, S, bitmap);
    const int W = r.x2 - r.x1;
    const int H = r.y2 - r.y1;
    if (W < 1 || H < 1)
    {
        // An empty unplayed list makes updatePlayedColumns return at once, so it does not recolour
        // columns from an earlier, larger band.
        b.unplayed.clear();
        b.played.clear();
        b.firstRow.clear();
        b.endRow.clear();
        b.playedColumn = 0;
        return;
    }
    const auto columns = static_cast<std::size_t> (W);
    // Length 0 means that the column shows background only.
    b.spanStart.assign (columns, 0);
    b.spanLength.assign (columns, 0);
    b.background.assign (columns, pixelOf (palette::panel));
    b.flag.assign (columns, 0);
    const auto& m = model();

    std::vector<juce::Colour> span (columns), played (columns), background (columns, palette::panel);
    if (loaded.waveform == nullptr)
    {
        // Without a waveform a flat line marks the middle: with H 60 and S 2 it covers rows 30 and
        // 31. Played and unplayed use the same colour, so the playhead leaves it unchanged.
        const int start = std::clamp (roundEven (H * 0.5), 0, H - 1);
        const int length = std::min (std::max (1, roundEven (S)), H - start);
        std::fill (b.spanStart.begin(), b.spanStart.end(), start);
        std::fill (b.spanLength.begin(), b.spanLength.end(), length);
        std::fill (span.begin(), span.end(), palette::line);
        played = span;
    }
    else
    {
        std::vector<std::int8_t> mins (columns), maxs (columns);
        loaded.waveform->column_range (m.viewStart, m.visibleSeconds, W, mins, maxs);
        // Pixels per sample step, leaving 2 unscaled pixels free above and below. With H 100 and S
        // 1, k is 48/127, so a column from -127 to 127 starts at row 2 and is 96 rows long.
        const double k = (H * 0.5 - 2.0 * S) / 127.0;
        for (std::size_t i = 0; i < columns; ++i)
        {
            // A maximum below the minimum marks a column without samples; its span stays empty.
            if (maxs[i] < mins[i])
                continue;
            const int start = std::clamp (roundEven (H / 2.0 - maxs[i] * k), 0, H - 1);
            b.spanStart[i] = start;
            // A silent column still gets one row, so the waveform shows as an unbroken line; the
            // end is held to the band.
            b.spanLength[i] = std::min (start + std::max (1, roundEven ((maxs[i] - mins[i]) * k)), H) - start;
        }
        std::fill (span.begin(), span.end(), palette::waveform);
        std::fill (played.begin(), played.end(), palette::waveformLight);
    }

    const juce::Colour leastSure = palette::panel.overlaidWith (colourAtAlpha (palette::amberDark, 0.22f));
    for (const auto& range : frame.leastSure)
    {
        const auto [from, to] = columnsOf (range, S, r.x1, W, true);
        for (int i = from; i < to; ++i)
        {
            // Assigned and not blended, so ranges that overlap do not get darker.
            background[static_cast<std::size_t> (i)] = leastSure;
            b.flag[static_cast<std::size_t> (i)] = 1;
        }
    }
    if (frame.hasSelectedBar)
    {
        const auto [from, to] = columnsOf (frame.selectedBar, S, r.x1, W, true);
        // Blended over what is there, so the tint of a least sure range stays visible under the
        // selection. This is why it follows the loop above.
        for (int i = from; i < to; ++i)
            background[static_cast<std::size_t> (i)] = background[static_cast<std::size_t> (i)].overlaidWith (colourAtAlpha (palette::accent, 0.08f));
    }
    for (const auto& line : frame.lines)
    {
        const int from = std::clamp (line.x - r.x1, 0, W);
        const int to = std::clamp (line.x - r.x1 + line.width, 0, W);
        for (int i = from; i < to; ++i)
        {
            const auto c = static_cast<std::size_t> (i);
            // Lines are blended into the background and both waveform colours alike, so they stay
            // visible across the waveform before and after the playhead has passed.
            background[c] = background[c].overlaidWith (line.colour);
            span[c] = span[c].overlaidWith (line.colour);
            played[c] = played[c].overlaidWith (line.colour);
        }
    }

    // The first column not yet played: 0 while the playhead is at or before the view, W once it is
    // at or past its end. updatePlayedColumns uses the same rule, so the two agree on every
    // column.
    int boundary = 0;
    if (m.playhead > m.viewStart)
        boundary = m.playhead < m.viewStart + m.visibleSeconds ? std::clamp (roundEven (m.x_of_time (m.playhead) * S) - r.x1, 0, W) : W;

    b.originX = r.x1;
    b.originY = r.y1;
    b.unplayed.resize (columns);
    b.played.resize (columns);
    b.firstRow.resize (columns);
    b.endRow.resize (columns);
    b.spanColour.resize (columns);
    for (std::size_t i = 0; i < columns; ++i)
    {
        b.background[i] = pixelOf (background[i]);
        // Kept in the bitmap's own byte layout, so updatePlayedColumns can compare and copy pixels
        // without converting colours.
        b.unplayed[i] = packed (pixelOf (span[i]), bitmap);
        b.played[i] = packed (pixelOf (played[i]), bitmap);
        b.spanColour[i] = pixelOf (static_cast<int> (i) < boundary ? played[i] : span[i]);
        // Stored as rows of the image, not of the band, ready for use without the layout.
        b.firstRow[i] = r.y1 + b.spanStart[i];
        b.endRow[i] = r.y1 + b.spanStart[i] + b.spanLength[i];
    }
    // Records what the pixels now show; the next update recolours from here.
    b.playedColumn = boundary;
    paintColumns (bitmap, r.x1, r.y1, W, H);
}

// Moves the played edge by recolouring only the columns between the old and new positions. It
// relies on the buffers of the last paintSongBand, so the image and S must still be the ones used
// there.
void TimelineView::updatePlayedColumns (float S)
{
    auto& b = buffers;
    if (! image.isValid() || b.unplayed.empty())
        return;
    const auto& m = model();
    const int n = static_cast<int> (b.unplayed.size());
    int k = 0;
    if (m.playhead <= m.viewStart)
        k = 0;
    else if (m.playhead >= m.viewStart + m.visibleSeconds)
        k = n;
    else
        k = std::clamp (roundEven (m.x_of_time (m.playhead) * S) - b.originX, 0, n);
    // The playhead has not crossed a column edge, so the image need not be opened for writing.
    if (k == b.playedColumn)
        return;

    juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);
    // The packed colours hold 4 bytes, so no more than that may be compared or copied.
    const auto stride = static_cast<std::size_t> (std::min (bitmap.pixelStride, 4));
    // Serves both directions. From 790 to 800, columns 790 to 799 turn played; on a jump back from
    // 800 to 790 the same columns are not below k and turn unplayed.
    for (int j = std::min (k, b.playedColumn); j < std::max (k, b.playedColumn); ++j)
    {
        const auto c = static_cast<std::size_t> (j);
        const std::uint32_t wanted = j < k ? b.played[c] : b.unplayed[c];
        const std::uint32_t replaced = j < k ? b.unplayed[c] : b.played[c];
        const int x = b.originX + j;
        if (wanted == replaced || x < 0 || x >= bitmap.width)
            continue;
        for (int y = std::max (b.firstRow[c], 0); y < std::min (b.endRow[c], bitmap.height); ++y)
        {
            auto* pixel = bitmap.getPixelPointer (x, y);
            // Only a pixel that still has exactly the other waveform colour is changed, so
            // whatever else was drawn over the waveform stays as it is.
            if (std::memcmp (pixel, &replaced, stride) == 0)
                std::memcpy (pixel, &wanted, stride);
        }
    }
    b.playedColumn = k;
}

//==================================================================================================
void TimelineView::paintMarkersBand (juce::Image::BitmapData& bitmap, juce::Rectangle<int> area, const FrameData& frame, float S)
{
    auto& b = buffers;
    const ImageRect r = imageRect (area, S, bitmap);
    const int W = r.x2 - r.x1;
    const int H = r.y2 - r.y1;
    if (W < 1 || H < 1)
        return;
    const auto columns = static_cast<std::size_t> (W);
    const auto base = pixelOf (palette::panel);
    // Reuses the column buffers of the song band, but leaves unplayed, played, firstRow, endRow,
    // the origin and playedColumn alone, since updatePlayedColumns still needs those.
    b.spanStart.assign (columns, 0);
    b.spanLength.assign (columns, 0);
    b.background.assign (columns, base);
    b.spanColour.assign (columns, base);

    for (const auto& tick : frame.barTicks)
        for (int i = std::clamp (tick.x - r.x1, 0, W); i < std::clamp (tick.x - r.x1 + tick.width, 0, W); ++i)
            b.background[static_cast<std::size_t> (i)] = pixelOf (palette::panel.overlaidWith (tick.colour));

    for (const auto& flag : frame.flags)
    {
        const int y0 = std::clamp (roundEven (flag.area.getY() * S) - r.y1, 0, H);
        const int y1 = std::clamp (roundEven (flag.area.getBottom() * S) - r.y1, y0, H);
        const int bx0 = roundEven (flag.area.getX() * S) - r.x1;
        // A flag scaled down to nothing still gets one column.
        const int bx1 = std::max (bx0 + 1, roundEven (flag.area.getRight() * S) - r.x1);
        const int lx0 = flag.line.x - r.x1;
        const int lx1 = lx0 + flag.line.width;
        // A column holds a single span, so where flags overlap the later one replaces the earlier.
        for (int i = std::max (std::min (bx0, lx0), 0); i < std::min (std::max (bx1, lx1), W); ++i)
        {
            const auto c = static_cast<std::size_t> (i);
            const bool onLine = i >= lx0 && i < lx1;
            b.spanStart[c] = y0;
            // The flag's line runs on to the bottom of the band while its box ends at y1. With H
            // 40, y0 4 and y1 18, box columns are 14 rows long and line columns 36.
            b.spanLength[c] = (onLine ? H : y1) - y0;
            b.spanColour[c] = pixelOf (onLine ? flag.colour : flag.fill);
        }
    }
    paintColumns (bitmap, r.x1, r.y1, W, H);
}

void TimelineView::paintHitLanes (juce::Image::BitmapData& bitmap, const RowLayout& L, const velmora::LoadedSong& loaded,
                                  const velmora::GridDensity& density, const FrameData& frame, float S)
{
    auto& b = buffers;
    const ImageRect R = imageRect (L.hitLanes, S, bitmap);
    const int W = R.x2 - R.x1;
    if (W < 1 || L.lanes.empty())
        return;
    const auto& m = model();
    const auto view = m.view != nullptr ? m.view : loaded.view;
    if (view == nullptr)
        return;
    const auto columns = static_cast<std::size_t> (W);

    // The background is the same for all shown lanes, so it is built once here and copied into
    // each.
    std::vector<juce::Colour> row (columns, palette::panel);
    for (const auto& range : frame.leastSure)
    {
        // Unlike the song band, a range of no width is not widened to a column here.
        const auto [from, to] = columnsOf (range, S, R.x1, W, false);
        for (int i = from; i < to; ++i)
            row[static_cast<std::size_t> (i)] = palette::panel.overlaidWith (colourAtAlpha (palette::amber, 0.05f));
    }
    const double end = m.viewStart + m.visibleSeconds;
    for (auto i = static_cast<std::size_t> (m.bar_lower_bound (m.viewStart)); i < view->bars.size() && view->bars[i].start <= end; ++i)
    {
        if (view->bars[i].pickup || ! onBarLabelStep (i, density))
            continue;
        const int c = roundEven (m.x_of_time (view->bars[i].start) * S) - R.x1;
        // One image pixel wide at any scale, blended so that the tint beneath stays visible.
        if (c >= 0 && c < W)
            row[static_cast<std::size_t> (c)] = row[static_cast<std::size_t> (c)].overlaidWith (palette::textHaze);
    }

    // The width of a hit: 2 unscaled pixels, so 3 columns at S 1.5, and at least one at a small
    // scale.
    const int t = std::max (1, roundEven (2.0 * S));
    int previousEnd = R.y1;
    for (const auto& lane : L.lanes)
    {
        // The rows left over are filled with the panel colour after the loop.
        if (lane.index >= view->lanes.size())
            break;
        const auto& viewLane = view->lanes[lane.index];
        // Starts no higher than the end of the last painted lane, so lanes cannot overwrite each
        // other's rows after rounding.
        const int y0 = std::clamp (roundEven (static_cast<float> (lane.area.getY()) * S), previousEnd, R.y2);
        const int y1 = std::clamp (roundEven (static_cast<float> (lane.area.getBottom()) * S), y0, R.y2);
        const int h = y1 - y0;
        // Hits stand on a base 2 unscaled pixels above the lane's lower edge, counted from y0: a
        // lane 40 high at S 1 has its base at row 38.
        const int base = std::clamp (roundEven ((static_cast<float> (lane.area.getBottom()) - 2.0f) * S) - y0, 0, h);
        const bool shown = m.lane_shown (lane.index);
        b.spanStart.assign (columns, base);
        b.spanLength.assign (columns, 0);
        b.background.resize (columns);
        // A hidden lane is still painted, with the window colour behind and its hits in the line
        // colour, but without tints or bar lines.
        for (std::size_t i = 0; i < columns; ++i)
            b.background[i] = pixelOf (shown ? row[i] : palette::window);
        b.spanColour.assign (columns, pixelOf (shown ? laneColour (juce::String::fromUTF8 (viewLane.name.c_str())) : palette::line));
        if (! shown)
            ++counts.hiddenLaneRows;

        if (lane.index < m.laneHitIndices.size())
        {
            const auto& indices = m.laneHitIndices[lane.index];
            // The entries are positions in viewLane.times and must be ordered by time, both for
            // this search and for stopping at the first hit past the view.
            auto it = std::lower_bound (indices.begin(), indices.end(), m.viewStart,
                                        [&] (std::uint64_t k, double t0) { return viewLane.times[k] < t0; });
            for (; it != indices.end() && viewLane.times[*it] <= end; ++it)
            {
                // A hit without a stored strength counts as 0 and is drawn at the minimum height.
                const double strength = *it < viewLane.strengths.size() ? viewLane.strengths[*it] : 0.0;
                // In a lane 40 high, strength 1 gives 31, strength 0.5 gives 15.5, and anything
                // under about 0.1 is raised to 3.
                const double height = std::max (3.0, strength * (lane.area.getHeight() - 9));
                // Held to base, so the hit does not reach above the lane's first row even when the
                // lane is very low.
                const int p = std::min (base, std::max (1, roundEven (height * S)));
                // Rounded in view pixels before scaling, so hits stay on whole view pixels at any
                // scale, then moved left by one to centre the mark. At S 2 a hit at 100.3 becomes
                // (100 - 1) * 2 = 198 and covers columns 198 to 201.
                const int c = roundEven ((roundEven (m.x_of_time (viewLane.times[*it])) - 1) * S) - R.x1;
                for (int i = std::max (c, 0); i < std::min (c + t, W); ++i)
                {
                    const auto k = static_cast<std::size_t> (i);
                    // Where hits share a column the tallest one stays, whatever their order.
                    if (b.spanLength[k] < p)
                    {
                        b.spanLength[k] = p;
                        b.spanStart[k] = base - p;
                    }
                }
                ++(shown ? counts.hits : counts.hiddenHits);
            }
        }
        // A lane rounded down to no rows is not painted or counted as a row, although its hits
        // were counted above.
        if (h > 0)
        {
            paintColumns (bitmap, R.x1, y0, W, h);
            previousEnd = y1;
            if (shown)
                ++counts.laneRows;
        }
    }

    // Fills what remains under the last painted lane, so no old pixels show there. With all
    // lengths 0, the span starts and colours left from that lane have no effect.
    if (previousEnd < R.y2)
    {
        b.spanLength.assign (columns, 0);
        b.background.assign (columns, pixelOf (palette::panel));
        paintColumns (bitmap, R.x1, previousEnd, W, R.y2 - previousEnd);
    }
}

} // namespace vm_app
