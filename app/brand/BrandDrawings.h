#pragma once

// The product's mark and wordmark: six SVG drawings built into the program, parsed once and
// drawn so that they stay sharp at any display scale.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>

namespace vm_app::brand
{

/** One drawing's SVG text and its size in SVG units. */
struct DrawingSource
{
    const char* text = nullptr; ///< not null-terminated; size bytes long
    std::size_t size = 0;
    float width = 0.0f;
    float height = 0.0f;
};

/** The drawings: 0 the icon at 24 units, 1 the icon at 20, 2 to 4 the one-colour mark at 16, 14
    and 12, 5 the wordmark (191 x 34 units, baseline at 33). */
inline constexpr int drawingCount = 6;

/** Drawing 0 to 5; any other index gives an empty record (no text, sizes 0). */
[[nodiscard]] DrawingSource drawingSource (int index);

/** The drawable of an SVG text; null when the text does not parse as SVG. */
[[nodiscard]] std::unique_ptr<juce::Drawable> parseDrawing (const DrawingSource& source);

/** The six parsed drawables (each may be null), made once a process and deleted at shutdown. */
class Drawings : public juce::DeletedAtShutdown
{
public:
    /** The instance, made on first use; safe from any thread. Null only when asked from inside
        its own construction. */
    [[nodiscard]] static Drawings* getInstance();

    ~Drawings() override;

    /** The drawable of drawing index; null when there is none or it did not parse. */
    [[nodiscard]] const juce::Drawable* drawable (int index) const noexcept;

private:
    Drawings();

    std::array<std::unique_ptr<juce::Drawable>, drawingCount> drawables;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Drawings)
};

/** The drawing chosen for a wanted size, and its size, both in physical pixels. */
struct SizeChoice
{
    int index = 0;
    float size = 0.0f;
};

/** Among whole multiples (1 to 8) of the candidates' widths, the size nearest to wanted; ties
    within 0.001 go to the smaller size. candidates must not be empty. */
[[nodiscard]] SizeChoice nearestSize (float wanted, std::span<const int> candidates);

/** Sets the fill of every shape of the drawable, through groups, to colour. */
void recolour (juce::Drawable& drawable, juce::Colour colour);

/** Draws drawing index scaled into area; with a colour, a recoloured copy (the shared drawable
    never changes). Nothing when the drawing is missing. */
void drawBrand (juce::Graphics& g, int index, juce::Rectangle<float> area,
                std::optional<juce::Colour> colour = std::nullopt);

/** The mark centred in area (square, as wide as area) at the nearest hand-drawn size, edges on
    whole physical pixels: kind 0 the coloured icon in its own colours, kind 1 the one-colour
    mark in colour, any other kind the one-colour mark as drawn. component is the one being
    painted, which places the drawing on the top-level component's pixel grid. */
void drawMark (juce::Graphics& g, const juce::Component& component, int kind, juce::Rectangle<int> area,
               juce::Colour colour);

/** The wordmark with its 34-unit band from position, at a whole multiple of half its size, its
    left edge and baseline on whole physical pixels. */
void drawWordmark (juce::Graphics& g, const juce::Component& component, juce::Point<int> position);

} // namespace vm_app::brand
