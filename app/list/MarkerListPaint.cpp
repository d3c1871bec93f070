/*
 * Draws the panel from the model on each paint: surface, heading line, column titles, then the
 * rows in view. Titles and rows both take their columns from columnsFor with the same width, so
 * they line up, and a span's index doubles as its Column value. Cell texts come from cellText and
 * are shaped through a cache in cellLayout. The cell being edited is left out, since the text
 * field lies over it.
 */
#include "app/list/MarkerListPanel.h"

#include "app/look/Cards.h"
#include "app/look/ColourHelpers.h"
#include "app/look/Icons.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"
#include "app/look/TextMeasures.h"
#include "app/processor/Processor.h"
#include "core/markerlist/marker_list_model.h"

#include <cmath>
#include <unordered_map>

namespace vm_app
{

namespace
{

// Serves both as the fallback for a colour text that cannot be read and as the swatch of a marker
// without a colour.
const juce::Colour noColour (0xffb8bfcbu);

/** One line of a cell, cut with an ellipsis to its width. */
struct CellLine
{
    juce::GlyphArrangement glyphs;
    bool truncated = false;
};

/** Cell texts laid out once per text, width and weight; message thread only (paint), so no lock. */
const CellLine& cellLayout (const juce::String& text, int width, bool nameCell)
{
    static std::unordered_map<juce::String, CellLine> cache;
    // The control character keeps text and width apart. Without it "Bar 1" at width 20 and "Bar "
    // at width 120 would both give "Bar 120" and share a layout.
    const auto key = text + juce::String::charToString (static_cast<juce::juce_wchar> (0x1f)) + juce::String (width)
                     + (nameCell ? "b" : "r");
    if (const auto found = cache.find (key); found != cache.end())
        return found->second;
    // Dropping everything bounds the memory when many texts or column widths pass through. It also
    // ends references returned earlier, so a caller must finish with one line before asking for
    // the next.
    if (cache.size() > 16384)
        cache.clear();
    const auto font = nameCell ? Look::uiFont (13.0f, 1) : Look::uiFont (12.0f, 0);
    CellLine line;
    line.truncated = font.getStringWidthFloat (text) > static_cast<float> (width);
    if (line.truncated)
        line.glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, static_cast<float> (width), true);
    else
        line.glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return cache.emplace (key, std::move (line)).first->second;
}

} // namespace

void MarkerListPanel::paint (juce::Graphics& g)
{
    paintSurface (g, getLocalBounds().toFloat());
    const auto& model = processor.markerListModel();
    const int tw = titleWidth();
    g.setColour (palette::text);
    g.setFont (Look::uiFont (13.0f, 2));
    g.drawText ("Marker list", 14, 0, tw, 40, juce::Justification::centredLeft, true);
    g.setColour (palette::textFaint);
    g.setFont (Look::uiFont (12.0f, 0));
    // The title starts at 14, so the summary follows it after a gap of 8 pixels.
    g.drawText (utf8Text (model.summary()), tw + 22, 0, 104, 40, juce::Justification::centredLeft, true);
    g.drawText ("Start TC", startLabel, juce::Justification::centredLeft, true);
    paintTitles (g);
    paintRows (g);
}

void MarkerListPanel::paintTitles (juce::Graphics& g)
{
    const int W = getWidth();
    const int y = titleRowY();
    g.setColour (palette::separator);
    g.fillRect (1, y, W - 2, 1);
    g.fillRect (1, y + 25, W - 2, 1);
    // Indexed by span, so the order must match the Column values and there must be a title for
    // each span.
    static const char* const titles[] = { "#", "Name", "Time", "Timecode", "Bar.Beat.100ths", "Section", "Colour", "Note", "Source" };
    const auto& model = processor.markerListModel();
    // Only these two columns can carry the triangle: whatever is not sorted by time is marked at
    // the name.
    const auto sorted = model.sortColumn == velmora::MarkerListColumn::byTime ? time : name;
    const auto font = Look::uiFont (11.0f, 1);
    g.setFont (font);
    const auto spans = columnsFor (W);
    for (std::size_t i = 0; i < spans.size(); ++i)
    {
        // A column without width is hidden; paintRows skips it in the same way.
        if (spans[i].width <= 0)
            continue;
        const bool isSorted = static_cast<int> (i) == sorted;
        g.setColour (isSorted ? palette::text : palette::textFaint);
        g.drawText (titles[i], spans[i].x + 4, y, spans[i].width - 8, 26, juce::Justification::centredLeft, true);
        if (! isSorted)
            continue;
        const float left = static_cast<float> (spans[i].x + 4) + font.getStringWidthFloat (titles[i]) + 8.0f;
        const float cy = static_cast<float> (y + 13);
        juce::Path triangle;
        // y grows downwards, so the tip at cy - 3 points up for ascending order.
        if (model.ascending)
            triangle.addTriangle (left, cy + 3.0f, left + 8.0f, cy + 3.0f, left + 4.0f, cy - 3.0f);
        else
            triangle.addTriangle (left, cy - 3.0f, left + 8.0f, cy - 3.0f, left + 4.0f, cy + 3.0f);
        g.fillPath (triangle);
    }
}

void MarkerListPanel::paintRows (juce::Graphics& g)
{
    const int W = getWidth();
    const int H = getHeight();
    const int T = rowsTop();
    const auto& model = processor.markerListModel();
    g.saveState();
    // Keeps a row that is cut off at the bottom from painting outside the list area.
    g.reduceClipRegion (0, T, W, std::max (0, H - T));
    const auto spans = columnsFor (W);
    const int v = visibleRowCount();
    // Goes one row past visibleRowCount so that a partly visible last row is drawn too; the second
    // test stops at the end of the list.
    for (int i = 0; i <= v && firstRow + i < static_cast<int> (model.visible.size()); ++i)
    {
        const int row = firstRow + i;
        const int y = T + 26 * i;
        const auto index = model.visible[static_cast<std::size_t> (row)];
        const auto& r = model.rows[index];
        // Ticks are indexed like model.rows, not by visible row, so a tick stays with its marker
        // when the filter or the order changes.
        if (model.ticks[index] != 0)
        {
            g.setColour (juce::Colour (0x178c9effu));
            g.fillRect (1, y, W - 13, 26);
            g.setColour (palette::accent);
            g.fillRect (1, y, 2, 26);
        }
        g.setColour (colourAtAlpha (palette::separator, 0.6f));
        g.fillRect (1, y + 25, W - 13, 1);
        for (std::size_t c = 0; c < spans.size(); ++c)
        {
            if (spans[c].width <= 0)
                continue;
            const auto column = static_cast<Column> (c);
            if (isEditing() && editRow == row && editColumn == column)
                continue;
            juce::Rectangle<int> box (spans[c].x + 4, y, spans[c].width - 8, 26);
            const auto text = cellText (row, column);
            if (column == colour)
            {
                const juce::Rectangle<float> swatch (static_cast<float> (spans[c].x + 6), static_cast<float> (y + 8), 10.0f, 10.0f);
                if (! r.colour.empty())
                {
                    g.setColour (colourFromHex (utf8Text (r.colour), noColour));
                    g.fillRoundedRectangle (swatch, 2.0f);
                }
                else
                    paintSwatch (g, swatch, noColour, 2.0f);
                // The label starts right of the swatch and ends 4 pixels before the column's edge,
                // like the other cells.
                box = { spans[c].x + 22, y, std::max (0, spans[c].width - 26), 26 };
                const auto font = Look::uiFont (12.0f, 0);
                // A colour name is shown whole or not at all, since the swatch already tells the
                // colour. A column of 100 leaves 74 pixels, so a name of 80 is dropped.
                if (spans[c].width < 92 || text.isEmpty() || font.getStringWidthFloat (text) > static_cast<float> (box.getWidth()))
                    continue;
            }
            if (text.isEmpty())
                continue;
            const bool nameCell = column == name;
            // The box width is part of the cache key, so resizing a column lays its texts out
            // anew.
            const auto& line = cellLayout (text, box.getWidth(), nameCell);
            const auto font = nameCell ? Look::uiFont (13.0f, 1) : Look::uiFont (12.0f, 0);
            g.setColour (nameCell ? palette::text : column == number ? palette::textFaint : palette::textDim);
            // Centres the line in the 26 pixel row, rounded to whole pixels to keep the text
            // sharp. A font 16 high in the row at y = 52 gets its top at 57. The ascent is added
            // because the cached glyphs sit on a baseline at 0.
            const float top = std::round ((26.0f - font.getHeight()) / 2.0f + static_cast<float> (y));
            line.glyphs.draw (g, juce::AffineTransform::translation (static_cast<float> (box.getX()), top + font.getAscent()));
        }
    }
    g.restoreState();
    // Drawn after the clip is lifted. An empty list invites the user to add markers, while a list
    // emptied by the filter says so.
    if (model.visible.empty())
    {
        g.setColour (palette::textFaint);
        g.setFont (Look::uiFont (12.0f, 0));
        const auto text = model.rows.empty() ? "No markers yet. Press M to add one at the playhead, or make some with Automatic."
                                             : "No marker matches the filter.";
        g.drawText (text, 14, T, std::max (0, std::max (0, W - 12) - 28), std::min (std::max (0, H - T - 2), 52),
                    juce::Justification::centredLeft, true);
    }
}

// Child components paint after paint(), so an icon drawn there would be covered by the filter
// field.
void MarkerListPanel::paintOverChildren (juce::Graphics& g)
{
    const auto f = filterField.getBounds().toFloat();
    drawIcon (g, 24, { f.getX() + 8.0f, f.getY(), 14.0f, f.getHeight() }, palette::textFaint);
}

} // namespace vm_app
