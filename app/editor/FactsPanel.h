#pragma once

// The song facts of the side panel: a panel of label and value rows, and the viewport that
// scrolls it.

#include "app/editor/EditorComponent.h"

#include <map>
#include <string>
#include <vector>

namespace vm_app
{

/** One fact: its label, value and detail, in UTF-8. */
struct FactRow
{
    std::string label;
    std::string value;
    std::string detail;
};

/** The facts as rows of a label over a wrapped value. The compact form (the notes block) is
    smaller, fainter and opens with a line. */
class EditorComponent::FactsPanel : public juce::Component,
                                    public juce::TooltipClient
{
public:
    explicit FactsPanel (bool compactForm);

    /** Stores the rows and the tooltips by label and lays the panel out at its width. */
    void setRows (std::vector<FactRow> rows, std::map<std::string, std::string> tooltips);
    /** Lays every row out for width w and sizes the panel (w, its height: 0 without rows). */
    void layoutRows (int w);
    /** The height the rows take at width w, without changing the panel. */
    [[nodiscard]] int heightFor (int w) const;
    /** The tooltip of the row whose band holds y; empty outside every band. */
    [[nodiscard]] juce::String tooltipAt (int y) const;
    [[nodiscard]] const std::vector<FactRow>& rows() const noexcept { return source; }
    [[nodiscard]] const std::map<std::string, std::string>& tooltips() const noexcept { return tooltipByLabel; }

    //==============================================================================================
    /** @internal */
    juce::String getTooltip() override;
    /** @internal */
    void paint (juce::Graphics& g) override;

private:
    struct Laid
    {
        juce::String label;
        juce::TextLayout value;
        float top = 0.0f;
    };

    [[nodiscard]] std::vector<Laid> layOut (int w, float& end) const;

    const bool compact;
    std::vector<FactRow> source;
    std::map<std::string, std::string> tooltipByLabel;
    std::vector<Laid> laid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FactsPanel)
};

/** Shows a facts panel it does not own, with a 10-px vertical scroll bar only; tells its
    scrolled action when the visible area moves. */
class EditorComponent::FactsView : public juce::Viewport
{
public:
    explicit FactsView (FactsPanel& panel);

    std::function<void()> onScrolled;

    /** @internal */
    void visibleAreaChanged (const juce::Rectangle<int>& area) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FactsView)
};

} // namespace vm_app
