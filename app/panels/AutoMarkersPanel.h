#pragma once

// The side panel that makes many markers at once: an editor of the processor's automatic-marker
// form, with its preview summary and the one "Add" step.

#include "app/processor/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vm_app
{

class AutoMarkersPanel : public juce::Component
{
public:
    /** A hit lane's pill: on while the lane is shown. */
    class Chip : public juce::Button
    {
    public:
        Chip (const juce::String& title, juce::Colour laneColour);
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        juce::Colour colour;
        bool condensed = false;
    };

    explicit AutoMarkersPanel (Processor& processor);
    ~AutoMarkersPanel() override;

    /** A text field was finished with Return or Escape. */
    std::function<void()> onDone;

    void refresh();
    void makeChips();
    void pickColour();
    void commitField (const juce::String& key, const juce::String& text);
    /** Places every control for one step of compactness; the height the content needs. */
    int layoutFor (int rowHeight, int availableHeight);
    void fitLabels();

    void resized() override;
    void paint (juce::Graphics& g) override;

    [[nodiscard]] const std::vector<std::unique_ptr<Chip>>& laneChips() const noexcept { return chips; }
    /** The step the last search chose, 1 to 5. */
    [[nodiscard]] int layoutStep() const noexcept { return step; }
    [[nodiscard]] juce::Rectangle<int> summaryBox() const noexcept { return summaryArea; }
    [[nodiscard]] const juce::String& shownSummary() const noexcept { return summary; }
    /** The hit sensitivity slider, 0 to 100; the script runner reads it. */
    [[nodiscard]] const juce::Slider& sensitivitySlider() const noexcept { return sensitivity; }

private:

    void changed();
    void searchSteps();
    void setUp (juce::Button& button, const juce::String& name, const juce::String& tip);
    void setUpField (juce::TextEditor& field, const juce::String& key, bool rightAligned);
    juce::Rectangle<int> caption (int& y, int height, int rowHeight, juce::Rectangle<int>& row);
    void segmentRow (juce::Rectangle<int> row, const std::vector<juce::Button*>& buttons);
    int placeChips (int x, int y, int width);
    void placePair (int& y, int width, int rowHeight, juce::ToggleButton& first, juce::ToggleButton& second,
                    const juce::String& shortFirst);

    Processor& processor;

    juce::TextButton add { "Add" };
    juce::TextButton suggested { "Suggested" }, hits { "Hits" }, bars { "Bars" }, sections { "Sections" };
    juce::TextButton whole { "Whole song" }, section { "Section" }, selected { "Selected markers" };
    juce::TextButton source { "By section" }, one { "One" }, none { "None" }, swatch;
    juce::ToggleButton perHit { "One marker per hit of a fill" }, signatureOnly { "Only where the signature changes" };
    juce::ToggleButton skip { "Skip if a marker is within" }, previewFirst { "Preview on the timeline first" };
    juce::ToggleButton sectionStarts { "Section starts" }, fills { "Fills into a section" };
    juce::ToggleButton bigHits { "Big hits" }, vocals { "Vocals in / out" };
    juce::TextButton few { "Few" }, normal { "Normal" }, many { "Many" }, detect { "Detect sections" };
    std::vector<std::unique_ptr<Chip>> chips;
    std::shared_ptr<const velmora::SongView> chipsView;
    juce::TextEditor pattern, every, near;
    juce::Slider sensitivity;

    // Layout results.
    juce::Rectangle<int> kindCaption, rangeCaption, densityCaption, lanesCaption, nameCaption, colourCaption;
    juce::Rectangle<int> sensitivityLabel, sensitivityValue, everyRow, msArea, summaryArea;
    std::vector<juce::Rectangle<int>> cards;
    juce::TextLayout summaryText;
    int needed = 0;
    int step = 1;
    bool shortCaptions = false;
    bool laneChipsShown = true;
    juce::String summary;
    bool summaryReady = false;

    /** What the panel's own painting shows besides its laid-out texts. */
    struct PaintKey
    {
        int kind = -1;
        bool sensitivityOn = false;
        std::int64_t hitPercent = -1;
        bool signatureChangesOnly = false;
        std::int64_t every = -1;
        bool skipNear = false;
        bool operator== (const PaintKey&) const = default;
    };
    PaintKey painted;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoMarkersPanel)
};

} // namespace vm_app
