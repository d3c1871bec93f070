#pragma once

// The side panel of find similar: the time selection, the search and its progress, the matches
// to step through, audition and tick, and the markers put on them as one step.

#include "app/processor/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace vm_app
{

class SimilarPanel : public juce::Component
{
public:
    explicit SimilarPanel (Processor& processor);
    ~SimilarPanel() override;

    /** The panel has handled a user action. */
    std::function<void()> onDone;

    void refresh();
    void refreshAfterAction();
    /** The rectangles for one row height, and the controls' bounds when apply; the height needed. */
    int layoutFor (int rowHeight, bool apply);

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    [[nodiscard]] const juce::String& selectionText() const noexcept { return selection; }
    [[nodiscard]] const juce::String& resultText() const noexcept { return resultLine; }
    [[nodiscard]] const juce::String& statusText() const noexcept { return statusLine; }
    [[nodiscard]] juce::Rectangle<int> listArea() const noexcept { return list; }

    std::vector<velmora::SimilarRow> rows;
    std::size_t firstRow = 0;

private:
    struct Key
    {
        std::int64_t generation = -1;
        int mode = 0;
        double sensitivity = 0.5;
        bool alternate = false;
        bool copy = false;
        bool selected = false;
        double t0 = 0.0;
        double t1 = 0.0;
        std::size_t ticked = 0;
        std::optional<std::size_t> current;
        bool running = false;
        int percent = -1;
        std::string stage;
        std::size_t markers = 0;
        const void* map = nullptr;

        bool operator== (const Key&) const = default;
    };

    void setUp (juce::Button& button, const juce::String& tip);
    [[nodiscard]] int visibleRows() const noexcept { return list.getHeight() / 22; }

    Processor& processor;
    juce::TextButton find { "Find similar" }, rhythm { "Rhythm" }, sound { "Whole sound" };
    juce::TextButton previous { "Previous" }, next { "Next" }, play { "Play" };
    juce::TextButton addTicked { "Add markers to ticked" }, addAll { "Add to all" };
    juce::ToggleButton alternate { "Play the time selection first" }, copy { "Copy its markers to each match" };
    juce::Slider sensitivity;

    juce::String selection, statusLine, resultLine;
    juce::Rectangle<int> selectionArea, modeCard, resultArea, sensitivityArea, statusArea, list;
    int rowHeight = 26;
    int needed = 0;
    std::optional<Key> key;
    bool searching = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimilarPanel)
};

} // namespace vm_app
