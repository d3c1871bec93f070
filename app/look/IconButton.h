#pragma once

// A tool button: an icon with an optional caption and key hint, a held look for functions that
// are on without being toggles, and an optional accent dot.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vm_app
{

/** Takes no keyboard focus, so the editor keeps the keyboard. Setters repaint but never lay
    out: the owner lays out again after changing texts or flags. */
class IconButton : public juce::Button // JUCE 7's Button is already a SettableTooltipClient
{
public:
    /** name is the button's name; icon an index into the icon table. */
    IconButton (const juce::String& name, int icon, const juce::String& caption = {}, const juce::String& shortcut = {});

    /** 28 with neither a shown caption nor a shown shortcut (a text counts only when its flag is
        on and it is not empty); else 30 + the caption's width in medium 12 + the shortcut's in
        regular 11 (+ 5 when both show) + 9, each width rounded to whole pixels. */
    [[nodiscard]] int idealWidth() const;

    void setIcon (int index);
    void setCaption (const juce::String& text);
    void setCaptionShown (bool shown);
    void setShortcutShown (bool shown);
    void setDotShown (bool shown);
    /** Stores the held look and repaints, also when unchanged. */
    void setActive (bool isActive);

    [[nodiscard]] int getIcon() const noexcept { return icon; }
    [[nodiscard]] const juce::String& getCaption() const noexcept { return caption; }
    [[nodiscard]] const juce::String& getShortcut() const noexcept { return shortcut; }
    [[nodiscard]] bool isActive() const noexcept { return active; }
    [[nodiscard]] bool isCaptionShown() const noexcept { return captionShown; }
    [[nodiscard]] bool isShortcutShown() const noexcept { return shortcutShown; }
    [[nodiscard]] bool isDotShown() const noexcept { return dotShown; }

private:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    [[nodiscard]] bool showsCaption() const noexcept { return captionShown && caption.isNotEmpty(); }
    [[nodiscard]] bool showsShortcut() const noexcept { return shortcutShown && shortcut.isNotEmpty(); }

    int icon;
    juce::String caption;
    juce::String shortcut;
    bool active = false;
    bool captionShown = true;
    bool shortcutShown = true;
    bool dotShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};

} // namespace vm_app
