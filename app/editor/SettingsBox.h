#pragma once

// The settings box: the arrow keys' step sizes, the snap radius, new markers' name pattern, the
// live marker offset, the timecode rounding, the show-mode pulse and the analysis switches, each
// applied at once by its key, and the Reset layout button.

#include "app/editor/EditorComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace vm_app
{

class EditorComponent::SettingsBox : public juce::Component
{
public:
    /** Builds the rows for the editor's deliverable and fills them from the settings. */
    explicit SettingsBox (EditorComponent& owner);

    /** Sets one setting from its text; a refused text changes nothing. A text taken is the
        user's choice, saved even when it equals the value held, as another program may have
        saved another value meanwhile. Afterwards every field shows the value in force. True
        when the text was taken. */
    bool applySetting (const juce::String& key, const juce::String& text);
    /** The setting's current text; empty for a key that is not a setting. */
    [[nodiscard]] juce::String settingText (const juce::String& key) const;
    /** Writes every setting's text into its field and sets the toggles. */
    void refreshValues();
    /** The audio device's output delay in seconds, shown beside the live marker offset;
        repaints when it changed. */
    void setDeviceLatency (double seconds);

    /** The field of a text row's key, or null. */
    [[nodiscard]] juce::TextEditor* fieldFor (const juce::String& key) const;
    /** The toggle of a toggle key, or null. */
    [[nodiscard]] juce::ToggleButton* toggleFor (const juce::String& key) const;

    /** @internal */
    void paint (juce::Graphics& g) override;

private:
    struct TextRow
    {
        juce::String key;
        juce::String label;
        juce::String unit;
        int y = 0;
        std::unique_ptr<juce::TextEditor> field;
        bool typed = false; ///< typed into since the field was last filled
    };
    struct ToggleRow
    {
        juce::String key;
        std::unique_ptr<juce::ToggleButton> toggle;
    };

    void addTextRows();
    void addToggles();
    [[nodiscard]] bool store (const juce::String& key, const juce::String& text);

    EditorComponent& editor;
    std::vector<TextRow> rows;
    std::vector<ToggleRow> toggles;
    juce::TextLayout paragraph;
    int paragraphY = 528;
    int resetY = 484;
    double deviceLatency = 0.0;
    juce::TextButton closeButton { "Close" };
    juce::TextButton resetButton { "Reset layout" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsBox)
};

} // namespace vm_app
