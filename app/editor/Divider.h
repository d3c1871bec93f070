#pragma once

// A splitter bar between two regions of the editor. It only reports the gesture; the editor
// decides what the distance means.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vm_app
{

/** A draggable bar: vertical ones lie between a left and a right region and are dragged
    sideways. It never takes the keyboard focus. */
class Divider : public juce::Component,
                public juce::SettableTooltipClient
{
public:
    Divider (const juce::String& name, bool vertical);

    std::function<void()> onDragStart;
    /** The distance in pixels from where the drag started, along the divider's drag axis. */
    std::function<void (int)> onDrag;
    std::function<void()> onDragEnd;
    std::function<void()> onDoubleClick;

    [[nodiscard]] bool isVertical() const noexcept { return vertical; }
    [[nodiscard]] bool isDragging() const noexcept { return dragging; }

    //==============================================================================================
    /** @internal */
    void paint (juce::Graphics& g) override;
    /** @internal */
    void mouseEnter (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseExit (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseDown (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseDrag (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseUp (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    void endDrag();

    const bool vertical;
    bool dragging = false;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Divider)
};

} // namespace vm_app
