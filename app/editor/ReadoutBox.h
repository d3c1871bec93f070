#pragma once

// The position readout of the top bar: the clock, the bar and beat, the tempo, the meter and,
// on a bar to check, a confidence chip. The editor's refresh hands it its data; the top bar
// asks for its widths and sets its compaction level.

#include "app/editor/EditorComponent.h"

namespace vm_app
{

class EditorComponent::ReadoutBox : public juce::Component
{
public:
    /** Everything the box shows, handed over as a whole. */
    struct Data
    {
        juce::String clock;       ///< the playhead time as the editor model formats it
        juce::String bar;         ///< empty outside a bar
        juce::String beat;        ///< the beat in the bar, empty when none
        juce::String tempo;       ///< one decimal, empty when none
        juce::String meter;       ///< may end with a part in parentheses
        juce::String message;     ///< "Analysing ..." or "No song is open" without a song
        juce::String position;    ///< shown instead of bar and beat outside a bar
        juce::String widestMeter; ///< the song's widest meter text, for a stable width
        bool veryUncertain = false;      ///< among the song's very uncertain bars (amber chip)
        bool toCheck = false;            ///< to check but not very uncertain (grey chip)
        bool songHasBarsToCheck = false; ///< the stable width keeps room for a chip
        // The bar's kinds, for the tooltip only.
        bool fitted = false;
        bool corrected = false;
        bool detectionKnown = false;
        bool detectedAtDouble = false;
        bool userTempo = false;
        bool tempoCommands = false;      ///< the tempo commands can run (the tooltip's last line)
        bool songPresent = false;
        double confidence = 0.0;         ///< 0..1

        bool operator== (const Data&) const = default;
    };

    ReadoutBox();

    /** Stores the data and the top bar's compact mode; repaints only when something differs. */
    void setData (const Data& newData, bool compact);
    /** The compaction level 0..3: short texts from 1, a number-only chip from 2, the smallest
        chip at 3. Repaints when it changes. */
    void setLevel (int level);

    [[nodiscard]] const Data& data() const noexcept { return shown; }
    [[nodiscard]] int level() const noexcept { return currentLevel; }

    //==============================================================================================
    // Widths in whole pixels; each part is its text's width plus 24.
    [[nodiscard]] int clockWidth() const;
    [[nodiscard]] int barPartWidth() const;
    [[nodiscard]] int tempoWidth() const;
    [[nodiscard]] int meterWidth() const;
    /** The chip at the current level. */
    [[nodiscard]] int chipWidth() const { return chipWidthAt (currentLevel); }
    [[nodiscard]] int chipWidthAt (int level) const;
    [[nodiscard]] int contentWidth() const;
    /** The content and, while a chip shows, the chip and 6. */
    [[nodiscard]] int currentWidth() const;
    /** Wide enough for the widest meter and a tempo, so the box keeps still while playing. */
    [[nodiscard]] int stableWidth() const;
    /** The stable width and room for a chip when one shows or the song has bars to check. */
    [[nodiscard]] int reservedWidth() const { return reservedWidthAt (currentLevel); }
    [[nodiscard]] int reservedWidthAt (int level) const;
    /** A chip shows: a clock, no message and a bar that is very uncertain or to check. */
    [[nodiscard]] bool chipShows() const noexcept;

    /** The lines of the bar's confidence and kinds, joined by line breaks, each only when its
        flag holds; empty when none does. */
    [[nodiscard]] juce::String tooltipText() const;

    /** @internal */
    void paint (juce::Graphics& g) override;

private:
    [[nodiscard]] bool hasClockOnly() const noexcept { return shown.clock.isNotEmpty() && shown.message.isEmpty(); }
    void paintBarPart (juce::Graphics& g, juce::Rectangle<int> part) const;
    void paintChip (juce::Graphics& g, juce::Rectangle<int> part) const;

    Data shown;
    bool compactShown = false;
    int currentLevel = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReadoutBox)
};

} // namespace vm_app
