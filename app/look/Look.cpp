/*
 * Sets the colours that JUCE's widgets look up by id and supplies the fonts for painting. uiFont
 * and condensedFont choose a face from typefaces(), and cachedFont combines it with a height and
 * keeps the result in a static map. The face's position in the array is also its cache key, so the
 * array order, the weights and the keys must change together. The map has no lock, so fonts must
 * not be asked for on several threads at once.
 */
#include "app/look/Look.h"

#include "app/look/Palette.h"

#include "VelmoraFonts.h"

#include <cmath>
#include <map>
#include <utility>

namespace vm_app
{

namespace
{

// Makes a face from font data held in memory, so the font need not be installed on the machine.
juce::Typeface::Ptr faceFromMemory (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

} // namespace

// These are defaults: a colour that a component sets for the same id on itself takes precedence in
// JUCE's lookup.
Look::Look()
{
    namespace p = palette;
    const std::pair<int, juce::Colour> colours[] = {
        { juce::ResizableWindow::backgroundColourId, p::window },
        { juce::DocumentWindow::textColourId, p::text },
        { juce::Label::textColourId, p::text },
        { juce::TextButton::buttonColourId, p::raised },
        { juce::TextButton::buttonOnColourId, p::accentSoft },
        { juce::TextButton::textColourOffId, p::text },
        { juce::TextButton::textColourOnId, p::text },
        { juce::ToggleButton::textColourId, p::textDim },
        { juce::ToggleButton::tickColourId, p::accent },
        { juce::ToggleButton::tickDisabledColourId, p::textDisabled },
        { juce::Slider::trackColourId, p::textDim },
        { juce::Slider::backgroundColourId, p::hover },
        { juce::Slider::thumbColourId, p::text },
        // JUCE frames a bar without a value box in this colour; the level bars are rounded and unframed.
        { juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack },
        { juce::ScrollBar::thumbColourId, p::line },
        { juce::TextEditor::backgroundColourId, p::window },
        { juce::TextEditor::textColourId, p::text },
        { juce::TextEditor::outlineColourId, p::line },
        { juce::TextEditor::focusedOutlineColourId, p::accent },
        { juce::TextEditor::highlightColourId, p::accentSelect },
        { juce::TextEditor::highlightedTextColourId, p::text },
        { juce::CaretComponent::caretColourId, p::text },
        { juce::PopupMenu::backgroundColourId, p::raised },
        { juce::PopupMenu::textColourId, p::text },
        { juce::PopupMenu::highlightedBackgroundColourId, p::hover },
        { juce::PopupMenu::highlightedTextColourId, p::text },
        { juce::ComboBox::backgroundColourId, p::raised },
        { juce::ComboBox::textColourId, p::text },
        { juce::ComboBox::outlineColourId, p::line },
        { juce::ComboBox::arrowColourId, p::textFaint },
        { juce::ListBox::backgroundColourId, p::panel },
        { juce::ListBox::textColourId, p::text },
        { juce::TooltipWindow::backgroundColourId, p::tooltip },
        { juce::TooltipWindow::textColourId, p::text },
        { juce::TooltipWindow::outlineColourId, p::tooltipLine },
    };
    // Runs after the base class is constructed, so these values replace its own for the listed
    // ids; other ids keep what the base gave them.
    for (const auto& [id, colour] : colours)
        setColour (id, colour);
}

//==============================================================================
const std::array<juce::Typeface::Ptr, 4>& Look::typefaces()
{
    // Built once, on the first call. The order matters: uiFont uses its weight 0, 1 or 2 as the
    // position, and condensedFont takes position 3. The array holds a reference to each face, so
    // the faces stay loaded between uses.
    static const std::array<juce::Typeface::Ptr, 4> faces {
        faceFromMemory (VelmoraFonts::IBMPlexSansRegular_ttf, VelmoraFonts::IBMPlexSansRegular_ttfSize),
        faceFromMemory (VelmoraFonts::IBMPlexSansMedium_ttf, VelmoraFonts::IBMPlexSansMedium_ttfSize),
        faceFromMemory (VelmoraFonts::IBMPlexSansSemiBold_ttf, VelmoraFonts::IBMPlexSansSemiBold_ttfSize),
        faceFromMemory (VelmoraFonts::IBMPlexSansCondensedMedium_ttf, VelmoraFonts::IBMPlexSansCondensedMedium_ttfSize),
    };
    return faces;
}

// Looks up the face and height and builds the font only on a miss. keyIndex must stand for the
// same typeface at every call, because a hit returns the stored font without looking at typeface.
juce::Font Look::cachedFont (const juce::Typeface::Ptr& typeface, float height, int keyIndex)
{
    // Fonts are asked for in every paint, also while following playback at 30 frames a
    // second: one map search instead of building a font from the typeface each time.
    static std::map<std::pair<int, long>, juce::Font> cache;
    // Heights are compared in whole hundredths rather than as floats: 12.0 and 12.004 both give
    // 1200 and share the font of whichever came first.
    const auto key = std::make_pair (keyIndex, std::lrint ((double) height * 100.0));
    if (const auto found = cache.find (key); found != cache.end())
        return found->second;

    // An empty name counts as a failed load just as a null pointer does.
    const bool loaded = typeface != nullptr && typeface->getName().isNotEmpty();
    // A face that failed to load falls back to DejaVu Sans rather than leaving text undrawn.
    jassert (loaded);
    // A font made from a typeface starts at JUCE's default height, so the height is set
    // separately.
    const auto font = loaded ? juce::Font (typeface).withHeight (height)
                             : juce::Font ("DejaVu Sans", height, juce::Font::plain);
    // The fallback is stored too, so a failed face is tested once per height. Entries are not
    // removed, so the map grows with each new height asked for.
    cache.emplace (key, font);
    return font;
}

juce::Font Look::uiFont (float height, int weight)
{
    // Any other weight gives the regular face. That includes 3, which would otherwise pick the
    // condensed one.
    const int index = (weight == 1 || weight == 2) ? weight : 0;
    return cachedFont (typefaces()[(size_t) index], height, index);
}

juce::Font Look::condensedFont (float height)
{
    return cachedFont (typefaces()[3], height, 3);
}

} // namespace vm_app
