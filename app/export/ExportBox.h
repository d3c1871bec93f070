#pragma once

// The overlay that chooses what to export for the open song and starts the export. It keeps no
// choices of its own: every control writes the processor's export settings and refresh reads
// them back.

#include "app/processor/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vm_app
{

class ExportBox : public juce::Component
{
public:
    explicit ExportBox (Processor& processor);
    ~ExportBox() override;

    std::function<void()> onClose;
    std::function<void()> onChooseFolder;
    std::function<void()> returnFocus;

    void refresh();
    void layout();
    void paint (juce::Graphics& g) override;

    /** Takes the pre-roll (level false) or level field's text. */
    void commitNumberField (juce::TextEditor& field, bool level);
    /** Takes the start field's text when it differs from the start shown, or when returned (the
        user pressed Return) even when it does not. */
    void commitStartTimecode (bool returned = false);
    /** One decimal, without a trailing ".0". */
    [[nodiscard]] static juce::String numberText (double value);
    /** Lays buttons of the given widths out as a segmented row at (x, y). */
    void placeSegments (int x, int y, const std::vector<std::pair<juce::Component*, int>>& buttons);
    [[nodiscard]] juce::TextLayout buildReaperNote (bool withDescription) const;
    static void styleField (juce::TextEditor& field);

    [[nodiscard]] const std::vector<juce::Rectangle<int>>& segmentBackgrounds() const noexcept { return segments; }
    [[nodiscard]] int noteLinesShown() const noexcept { return noteLines; }
    [[nodiscard]] const juce::String& statusText() const noexcept { return status; }
    [[nodiscard]] const juce::String& fileListText() const noexcept { return files; }
    [[nodiscard]] juce::Rectangle<int> progressBar() const noexcept { return progressArea; }
    [[nodiscard]] juce::Rectangle<int> statusBounds() const noexcept { return statusArea; }
    [[nodiscard]] juce::TextEditor& preRollField() noexcept { return preRoll; }
    [[nodiscard]] juce::TextEditor& levelField() noexcept { return level; }

private:
    struct Description
    {
        juce::String text;
        juce::Rectangle<int> area;
    };

    /** The settings changed by a control, which sets the setting `key`. */
    void edited (const char* key);
    void setUp (juce::Button& button, const juce::String& tip = {});
    void setUpSlider (juce::Slider& slider, double& field, const char* key);
    void setUpNumberField (juce::TextEditor& field, bool isLevel);
    juce::String placementText (const velmora::ExportSettings& settings) const;

    Processor& processor;

    juce::ToggleButton markers { "My markers" }, regions { "with the sections as regions" };
    juce::ToggleButton bars { "Bars and sections  (REAPER marker CSV)" }, hits { "Hits as detected" };
    juce::ToggleButton midi { "Tempo map  (MIDI file)" }, midiMarkers { "with my markers" };
    juce::ToggleButton semicolons { "semicolons and decimal commas" }, numbering { "numbered 1, 2, 3 in time order" };
    juce::ToggleButton bom { "with a byte order mark, for a spreadsheet" };
    juce::ToggleButton ltc { "Timecode (LTC) WAV" }, click { "Click track WAV" };
    juce::ToggleButton clickMarkers { "Markers" }, clickSong { "Song" };
    juce::TextButton reaperFormat { "REAPER marker CSV" }, cueFormat { "Plain cue list CSV" }, magicqFormat { "MagicQ CSV" };
    juce::TextButton choose { "Choose..." }, exportButton { "Export" }, close { "Close" }, cancel { "Cancel" };
    juce::TextButton reaperProfile { "REAPER" }, otherProfile { "Other DAW" };
    juce::TextButton mono { "Mono" }, stereo { "Stereo: song left, timecode right" };
    juce::TextButton rate44 { "44.1 kHz" }, rate48 { "48 kHz" }, bits16 { "16-bit" }, bits24 { "24-bit" };
    juce::Slider beatLevel, barLevel, markerLevel, songLevel;
    juce::ComboBox frameRate;
    juce::TextEditor start, preRoll, level;
    juce::TextButton apply { "Apply to REAPER project" }, checkGrid { "Check REAPER's grid" };

    juce::String status, notes, files, folderLine, startText;
    int shownRate = -1; ///< the frame-rate index last put into the frame-rate box
    std::vector<Description> descriptions;
    bool reaperShown = false;
    juce::String reaperKey, reaperDescription, reaperPlacement, reaperResultText;
    bool reaperFailed = false;

    // Layout results.
    std::vector<juce::Rectangle<int>> segments;
    juce::TextLayout fileLayout, notesLayout, reaperLayout, statusLayout;
    juce::Rectangle<int> fileArea, notesArea, reaperHeading, reaperArea, statusArea, progressArea;
    int noteLines = 4;
    bool notesCut = false;

    /** What the box's own painting shows besides its laid-out texts. */
    struct PaintKey
    {
        bool markers = false, bars = false, hits = false, midi = false, ltc = false, click = false;
        long long beatPercent = -1, barPercent = -1;
        int markersFormat = -1;
        double progress = -1.0;
        bool operator== (const PaintKey&) const = default;
    };
    PaintKey painted;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportBox)
};

} // namespace vm_app
