/*
 * Turns label and value pairs into a column of wrapped rows, sizes the panel to them and answers
 * tooltips by height. setRows stores the facts and goes through layoutRows, which fills laid by
 * way of layOut; paint and tooltipAt then work from laid alone for positions. Entry i of laid
 * belongs to entry i of source, so the two have to change together. The viewport at the end
 * scrolls such a panel and passes its movements on.
 */
#include "app/editor/FactsPanel.h"

#include "app/feedback/LayoutText.h"
#include "app/look/Palette.h"

#include <cmath>

namespace vm_app
{

EditorComponent::FactsPanel::FactsPanel (bool compactForm) : compact (compactForm)
{
}

void EditorComponent::FactsPanel::setRows (std::vector<FactRow> rows, std::map<std::string, std::string> tooltips)
{
    source = std::move (rows);
    tooltipByLabel = std::move (tooltips);
    layoutRows (getWidth());
}

std::vector<EditorComponent::FactsPanel::Laid> EditorComponent::FactsPanel::layOut (int w, float& end) const
{
    std::vector<Laid> rows;
    float y = compact ? 10.0f : 4.0f;
    const auto font = Look::uiFont (compact ? 11.0f : 12.0f, 0);
    const auto colour = compact ? palette::textFaint : palette::text;
    for (const auto& row : source)
    {
        Laid line;
        line.label = juce::String::fromUTF8 (row.label.c_str());
        // The 24 pixels are the margins of 12 on both sides that paint leaves as well.
        line.value = layoutText (juce::String::fromUTF8 (row.value.c_str()), font, colour,
                                 static_cast<float> (w - 24));
        line.top = y;
        // The value starts 17 below the label's top, then a gap follows. In the full form a value
        // 15 high puts the second row at 4 + 15 + 17 + 12 = 48.
        y += line.value.getHeight() + 17.0f + (compact ? 6.0f : 12.0f);
        rows.push_back (std::move (line));
    }
    end = y;
    return rows;
}

int EditorComponent::FactsPanel::heightFor (int w) const
{
    if (source.empty())
        return 0;
    float end = 0.0f;
    (void) layOut (w, end);
    // This sum has to stay equal to the one in layoutRows, or a caller reserves a height the panel
    // does not take.
    return static_cast<int> (std::ceil (end)) + (compact ? 2 : 4);
}

void EditorComponent::FactsPanel::layoutRows (int w)
{
    float end = 0.0f;
    laid = layOut (w, end);
    setSize (w, source.empty() ? 0 : static_cast<int> (std::ceil (end)) + (compact ? 2 : 4));
    repaint();
}

juce::String EditorComponent::FactsPanel::tooltipAt (int y) const
{
    for (std::size_t i = 0; i < laid.size(); ++i)
    {
        // A band runs to the top of the next row, gap included, and the last one to the panel's
        // bottom edge.
        const float end = i + 1 < laid.size() ? laid[i + 1].top : static_cast<float> (getHeight());
        if (static_cast<float> (y) >= laid[i].top && static_cast<float> (y) < end)
        {
            const auto found = tooltipByLabel.find (source[i].label);
            return found == tooltipByLabel.end() ? juce::String() : juce::String::fromUTF8 (found->second.c_str());
        }
    }
    return {};
}

juce::String EditorComponent::FactsPanel::getTooltip()
{
    return tooltipAt (getMouseXYRelative().y);
}

void EditorComponent::FactsPanel::paint (juce::Graphics& g)
{
    if (laid.empty())
        return;
    const float w = static_cast<float> (getWidth());
    if (compact)
    {
        g.setColour (palette::separator);
        g.fillRect (12.0f, 0.0f, w - 24.0f, 1.0f);
    }
    g.setFont (Look::uiFont (11.0f, 0));
    for (const auto& row : laid)
    {
        g.setColour (palette::textFaint);
        g.drawText (row.label, juce::Rectangle<float> (12.0f, row.top, w - 24.0f, 15.0f),
                    juce::Justification::centredLeft, true);
        row.value.draw (g, { 12.0f, row.top + 17.0f, w - 24.0f, row.value.getHeight() });
    }
}

//==================================================================================================
EditorComponent::FactsView::FactsView (FactsPanel& panel)
{
    // The false keeps the viewport from deleting the panel, which belongs to someone else.
    setViewedComponent (&panel, false);
    setScrollBarsShown (true, false);
    setScrollBarThickness (10);
}

void EditorComponent::FactsView::visibleAreaChanged (const juce::Rectangle<int>&)
{
    if (onScrolled)
        onScrolled();
}

} // namespace vm_app
