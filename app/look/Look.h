#pragma once

// The application's one look-and-feel. The editor owns one and installs it on itself, so every
// component of the editor, its boxes, panels and popup menus draw through it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace vm_app
{

/** The dark theme: JUCE's colour ids set from the palette, the embedded IBM Plex Sans faces
    behind one font cache, and the drawing of JUCE's standard controls in the styles chosen by
    the component properties "primary", "segment", "ghost", "swatch", "condensed", "chevron",
    "dot" and "off". Every method that is not overridden stays LookAndFeel_V4's. */
class Look : public juce::LookAndFeel_V4
{
public:
    /** Sets the 34 colour ids of the theme over LookAndFeel_V4's. */
    Look();

    //==============================================================================
    /** The UI font of the given height in pixels, in weight 0 regular, 1 medium or 2 semibold
        (any other weight gives regular). Message thread only: the cache is not locked. */
    [[nodiscard]] static juce::Font uiFont (float height, int weight = 0);

    /** The condensed medium face at the given height in pixels. Message thread only. */
    [[nodiscard]] static juce::Font condensedFont (float height);

    /** The four embedded faces, made from memory on the first call: 0 Regular, 1 Medium,
        2 SemiBold, 3 Condensed Medium. An entry is null only if its data failed to load. */
    [[nodiscard]] static const std::array<juce::Typeface::Ptr, 4>& typefaces();

    /** The cache behind uiFont and condensedFont, keyed by (keyIndex, height x 100 rounded,
        ties to even): heights that round alike share one entry. On a miss the font is built
        from typeface at height and kept. A null or unloaded face gives DejaVu Sans instead.
        Message thread only. */
    [[nodiscard]] static juce::Font cachedFont (const juce::Typeface::Ptr& typeface, float height, int keyIndex);

    //==============================================================================
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    /** JUCE's caret blinks on a timer that runs on after its field lost the keys; this one
        blinks the same way while its field has them and stops with them. */
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    /** Wide enough for the item as drawPopupMenuItem lays it out: the tick column, room for a
        colour swatch (JUCE does not say whether an item carries one), the name and any shortcut. */
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Look)
};

} // namespace vm_app
