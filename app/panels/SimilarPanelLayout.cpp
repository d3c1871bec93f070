/*
 * Sizes and draws the panel for finding similar passages. resized() settles on a row height, and
 * layoutFor() turns it into stored rectangles and control bounds; paint() later draws the texts,
 * the card and the match list into those rectangles. Both wrap texts with the same font sizes, so
 * a size changed in one must change in the other, or text outgrows its area. The list's row height
 * of 22 pixels is shared in the same way and does not follow the chosen row height.
 */
#include "app/panels/SimilarPanel.h"

#include "app/feedback/LayoutText.h"
#include "app/look/Cards.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"
#include "app/panels/PanelTitle.h"
#include "core/numbers/reference_numbers.h"

#include <cmath>

namespace vm_app
{

namespace
{

// Rounds the wrapped height up, so that a fraction of a pixel is not cut off the whole-pixel area
// made from it.
int textHeight (const juce::String& text, float size, int width)
{
    const auto layout = layoutText (text, Look::uiFont (size), palette::text, static_cast<float> (width));
    return static_cast<int> (std::ceil (layout.getHeight()));
}

void drawWrapped (juce::Graphics& g, const juce::String& text, float size, juce::Colour colour, juce::Rectangle<int> area)
{
    layoutText (text, Look::uiFont (size), colour, static_cast<float> (area.getWidth())).draw (g, area.toFloat());
}

} // namespace

void SimilarPanel::resized()
{
    rowHeight = 26;
    // The needed height depends on the width and the texts, not on the panel's height, so the two
    // can be compared. Each pass overwrites the stored areas, which is why the last call must use
    // the chosen rowHeight.
    needed = layoutFor (26, false);
    if (getHeight() < needed)
    {
        rowHeight = 22;
        needed = layoutFor (22, false);
    }
    layoutFor (rowHeight, true);
}

// Stacks the rows downwards from y = 32 and returns the least height that holds them, counting the
// list at its minimum of 66 pixels. Without apply the controls stay where they are, but the area
// members still change.
int SimilarPanel::layoutFor (int a, bool apply)
{
    const int W = getWidth();
    int y = 32;
    selectionArea = { 0, y, W, std::min (3968, std::max (a - 4, textHeight (selection, 12.0f, W) + 2)) };
    y = selectionArea.getBottom() + 6;

    modeCard = { 0, y, W, a + 2 };
    y += a + 2 + 6;
    const auto inner = modeCard.reduced (2);
    const int half = std::min (inner.getWidth(), (inner.getWidth() - 2) / 2);

    const juce::Rectangle<int> searchRow (0, y, W, a + 4);
    y += a + 4;
    resultArea = { 0, y, W, resultLine.isEmpty() ? 2 : std::max (a - 6, textHeight (resultLine, 11.0f, W) + 2) };
    y = resultArea.getBottom();
    const juce::Rectangle<int> sensitivityRow (0, y, W, a);
    // The 108 pixels are split by paint() into 66 for the label, a gap of 2 and 40 for the value.
    sensitivityArea = sensitivityRow.withWidth (std::min (W, 108));
    y += a;
    statusArea = { 0, y, W, statusLine.isEmpty() ? 2 : textHeight (statusLine, 12.0f, W) + 4 };
    y = statusArea.getBottom() + 4;

    const int listTop = y;
    // The rows below the list take 4 * a + 12 pixels with their gaps, so this leaves 8 free at the
    // bottom. The list is cut to whole rows: a room of 150 gives 132, six rows. A small or
    // negative room still gives three rows, and the controls below may then pass the panel's
    // bottom edge.
    const int room = getHeight() - (4 * a + 20) - listTop;
    list = { 0, listTop, W, std::max (66, room / 22 * 22) };
    y = list.getBottom() + 4;

    const juce::Rectangle<int> stepRow (0, y, W, a + 2);
    y += a + 2 + 4;
    const juce::Rectangle<int> alternateRow (0, y, W, a - 4);
    y += a - 4;
    const juce::Rectangle<int> copyRow (0, y, W, a - 4);
    y += a - 4 + 6;
    const juce::Rectangle<int> addRow (0, y, W, a + 4);

    if (apply)
    {
        rhythm.setBounds (inner.getX(), inner.getY(), half, modeCard.getHeight() - 4);
        // The second button takes what is left, odd pixel included: an inner width of 201 gives
        // 99, a gap of 2 and 100.
        const int soundX = inner.getX() + half + 2;
        sound.setBounds (soundX, inner.getY(), std::max (0, inner.getRight() - soundX), modeCard.getHeight() - 4);
        find.setBounds (0, searchRow.getY() + 1, W, searchRow.getHeight() - 2);
        const int sliderX = sensitivityArea.getRight() + 8;
        sensitivity.setBounds (sliderX, sensitivityRow.getY(), std::max (0, W - 8 - sliderX), a);

        const int buttonY = stepRow.getY() + 1, buttonH = stepRow.getHeight() - 2;
        // The 8 stands for two gaps of 4. At W = 300 the widths come to 107, 93 and 92, the last
        // being the remainder. On a narrow panel the limits shrink gaps and widths to zero rather
        // than below it.
        const int w1 = std::min (W, (W - 8) / 3 + 10);
        previous.setBounds (0, buttonY, w1, buttonH);
        int x = w1 + std::min (4, W - w1);
        const int w2 = std::max (0, std::min (W - x, (W - 8) / 3 - 4));
        next.setBounds (x, buttonY, w2, buttonH);
        x += w2;
        x += std::min (4, W - x);
        play.setBounds (x, buttonY, std::max (0, W - x), buttonH);

        alternate.setBounds (alternateRow);
        copy.setBounds (copyRow);
        const int tickedWidth = std::min (W, 3 * W / 5);
        addTicked.setBounds (0, addRow.getY() + 1, tickedWidth, addRow.getHeight() - 2);
        const int allX = tickedWidth + std::min (4, W - tickedWidth);
        addAll.setBounds (allX, addRow.getY() + 1, std::max (0, W - allX), addRow.getHeight() - 2);
    }
    return listTop + 66 + 4 * a + 20;
}

void SimilarPanel::paint (juce::Graphics& g)
{
    const int W = getWidth();
    paintPanelTitle (g, W, "Find similar", "Ctrl F");

    paintPanelBackground (g, modeCard);
    drawWrapped (g, selection, 12.0f, palette::textDim, selectionArea);
    if (resultLine.isNotEmpty())
        drawWrapped (g, resultLine, 11.0f, palette::textFaint, resultArea);

    g.setColour (palette::textFaint);
    g.setFont (Look::uiFont (11.0f));
    g.drawText ("Sensitivity", sensitivityArea.withWidth (66), juce::Justification::centredLeft, true);
    g.setColour (palette::text);
    g.setFont (Look::uiFont (11.0f, 1));
    g.drawText (velmora::py_fixed (processor.similarSession().sensitivity, 2),
                juce::Rectangle<int> (sensitivityArea.getX() + 68, sensitivityArea.getY(),
                                      std::max (0, sensitivityArea.getWidth() - 68), sensitivityArea.getHeight()),
                juce::Justification::centredLeft, true);

    if (statusLine.isNotEmpty())
        drawWrapped (g, statusLine, 12.0f, rows.empty() ? palette::amber : palette::text, statusArea);

    g.setColour (palette::window);
    g.fillRoundedRectangle (list.toFloat(), 6.0f);
    g.setColour (palette::separator);
    g.drawRoundedRectangle (list.toFloat().translated (0.5f, 0.5f).withSizeKeepingCentre (list.getWidth() - 1.0f, list.getHeight() - 1.0f),
                            6.0f, 1.0f);

    if (rows.empty())
    {
        g.setColour (palette::textFaint);
        g.setFont (Look::uiFont (12.0f));
        g.drawText (searching ? "Searching..." : "No matches yet", list, juce::Justification::centred, true);
        return;
    }

    const int visible = visibleRows();
    // The content is inset by 6 pixels on each side, and up to 14 of the rest hold the tick box.
    // In a list 20 wide only 8 remain, so shortfall is 3 and moves the box's centre from 13 to 10,
    // the middle of the list.
    const int C = std::max (0, list.getWidth() - 12);
    const int b = std::min (C, 14);
    const int D = list.getX() + 6 + b;
    const int E = C - b;
    const float shortfall = C < 14 ? static_cast<float> (14 - C) / 2.0f : 0.0f;
    for (std::size_t k = firstRow; k < rows.size() && static_cast<int> (k - firstRow) < visible; ++k)
    {
        const auto& row = rows[k];
        const int rowY = list.getY() + 22 * static_cast<int> (k - firstRow);
        if (row.current)
        {
            g.setColour (colourAtAlpha (palette::match, 0.22f));
            g.fillRect (list.getX(), rowY, list.getWidth(), 22);
        }
        if (row.ticked)
        {
            g.setColour (palette::match);
            g.fillRoundedRectangle (static_cast<float> (list.getX()) + 6.5f - shortfall, static_cast<float> (rowY) + 4.5f, 13.0f, 13.0f, 4.0f);
        }
        else
        {
            // The outline has the same centre as the filled box, so ticking a row does not shift
            // it.
            g.setColour (palette::textDisabled);
            g.drawRoundedRectangle (static_cast<float> (list.getX()) + 7.0f - shortfall, static_cast<float> (rowY) + 5.0f, 12.0f, 12.0f, 4.0f, 1.5f);
        }
        // In a list 300 wide at x = 0 the time covers 28 to 98, the score 254 to 294, and the bar
        // text gets the 156 pixels between.
        const int timeX = D + std::min (8, E);
        const int K = std::min (70, E - std::min (8, E));
        g.setColour (palette::text);
        g.setFont (Look::uiFont (12.0f));
        g.drawText (row.time_text, juce::Rectangle<int> (timeX, rowY, K, 22), juce::Justification::centredLeft, true);
        const int barX = timeX + K;
        const int scoreWidth = std::min (40, std::max (0, D + E - barX));
        g.setColour (row.current ? palette::textDim : palette::textFaint);
        g.drawText (row.bar_text, juce::Rectangle<int> (barX, rowY, std::max (0, D + E - scoreWidth - barX), 22),
                    juce::Justification::centredLeft, true);
        g.setColour (palette::match);
        g.setFont (Look::uiFont (12.0f, 1));
        g.drawText (row.score_text, juce::Rectangle<int> (D + E - scoreWidth, rowY, scoreWidth, 22), juce::Justification::centredRight, true);
    }

    // Not zero here, as an empty list has already returned. With 10 of 40 rows visible in 220
    // pixels the scroll thumb is 55 high, and firstRow 20 puts it 110 down.
    const auto count = static_cast<float> (rows.size());
    if (static_cast<int> (rows.size()) > visible)
    {
        const float height = static_cast<float> (list.getHeight());
        g.setColour (palette::line);
        g.fillRoundedRectangle (static_cast<float> (list.getRight() - 5), static_cast<float> (list.getY()) + static_cast<float> (firstRow) / count * height,
                                3.0f, std::max (12.0f, static_cast<float> (visible) / count * height), 1.5f);
    }
}

} // namespace vm_app
