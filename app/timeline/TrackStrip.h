#pragma once

// The narrow column left of the timeline: labels for the timeline's bands at the heights the
// timeline gives them, the zoom and follow buttons at the overview band's height, and switches
// for the energy row, the vocals row and every hit lane, with the lane menu under "Hit detection".

#include "app/look/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vm_app
{

class Processor;
class TimelineView;

/** The sensitivity as shown: (1 - s) x 100 for s clamped to 0..1 (not finite: 1), rounded to the
    nearest whole number, halves to even. */
[[nodiscard]] int sensitivityPercent (double sensitivity);

class TrackStrip : public juce::Component, public juce::TooltipClient
{
public:
    /** One way to write a lane's count: level 0 "S of T", 1 "S/T", 2 "S". */
    struct CountForm
    {
        int level = 0;
        juce::String text;
        juce::Font font;
        bool condensedTitle = false;
    };

    /** One drawable lane row, made afresh for every paint. */
    struct LaneRow
    {
        std::size_t lane = 0;
        bool shown = true;
        juce::Rectangle<int> row, dot, title, count, eye;
        juce::String titleText, countText;
        juce::Font titleFont, countFont;
    };

    TrackStrip (Processor& processor, TimelineView& timeline);

    /** Empty until the editor sets it; called after a switch changed what the timeline lays out. */
    std::function<void()> onLayoutChange;

    /** Updates the buttons and, when what the strip shows changed, lays out and repaints. */
    void refresh();
    void showLaneMenu();
    void toggleLane (std::size_t lane);

    [[nodiscard]] std::vector<LaneRow> laneRows() const;
    [[nodiscard]] static std::vector<CountForm> countForms (std::int64_t shownHits, std::int64_t totalHits);
    [[nodiscard]] juce::String laneTooltip (std::size_t lane) const;
    [[nodiscard]] IconButton& zoomOutButton() noexcept { return zoomOut; }
    [[nodiscard]] IconButton& zoomInButton() noexcept { return zoomIn; }
    [[nodiscard]] IconButton& followButton() noexcept { return follow; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    juce::String getTooltip() override;

private:
    [[nodiscard]] int pad() const;
    [[nodiscard]] bool onRow (juce::Rectangle<int> row, juce::Point<int> point) const;
    /** What the strip's rows are laid out and painted from, compared at every refresh. */
    struct Key
    {
        bool hitsHidden = false;
        const void* view = nullptr;
        std::uint64_t lanes = 0; ///< the model's lane change count
        bool compact = false;
        int height = 0;
        std::uint64_t layout = 0;
        bool operator== (const Key&) const = default;
    };
    [[nodiscard]] Key key() const;
    void paintSwitchRow (juce::Graphics&, juce::Rectangle<int> row, bool shown, const juce::String& name) const;

    Processor& processor;
    TimelineView& timeline;
    IconButton zoomOut { "Zoom out", 21 };
    IconButton zoomIn { "Zoom in", 22 };
    IconButton follow { "Follow playback", 23 };
    std::optional<Key> stored;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackStrip)
};

} // namespace vm_app
