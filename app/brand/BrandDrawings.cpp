/*
 * Parses the built-in SVG texts once into a shared Drawings object and paints them from there.
 * drawMark and drawWordmark work in physical pixels: they choose a size, snap it to the pixel grid
 * of the top-level component, convert back to logical units and leave the painting to drawBrand.
 * The instance pointer lives in drawingsHolder and is reached through atomic operations, with the
 * holder's lock guarding construction.
 */
#include "app/brand/BrandDrawings.h"

#include "app/look/DrawingsHolder.h"

#include <VelmoraBrand.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace vm_app::brand
{

namespace
{

// The holder stores a plain pointer, so reads and writes of it here must go through this atomic
// view; a direct access could race with the unlocked read in getInstance.
std::atomic_ref<Drawings*> instancePointer()
{
    return std::atomic_ref<Drawings*> (drawingsHolder.instance);
}

float physicalScale (const juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The callers divide by this scale, so a value of zero or less is replaced by 1.
    return scale > 0.0f ? scale : 1.0f;
}

/** Where component lies inside its top-level component; (0, 0) when it is the top level. */
juce::Point<float> offsetInTopLevel (const juce::Component& component)
{
    const auto* top = component.getTopLevelComponent();
    if (top == nullptr || top == &component)
        return {};
    return top->getLocalPoint (&component, juce::Point<int>()).toFloat();
}

// Ties go to even, as every rounding to device pixels does.
float roundToPixel (float value)
{
    // This relies on the default rounding mode of the floating-point environment, where 2.5 gives
    // 2 and 3.5 gives 4.
    return std::nearbyint (value);
}

} // namespace

DrawingSource drawingSource (int index)
{
    switch (index)
    {
        case 0: return { VelmoraBrand::icon24_svg, VelmoraBrand::icon24_svgSize, 24.0f, 24.0f };
        case 1: return { VelmoraBrand::icon20_svg, VelmoraBrand::icon20_svgSize, 20.0f, 20.0f };
        case 2: return { VelmoraBrand::mark16_svg, VelmoraBrand::mark16_svgSize, 16.0f, 16.0f };
        case 3: return { VelmoraBrand::mark14_svg, VelmoraBrand::mark14_svgSize, 14.0f, 14.0f };
        case 4: return { VelmoraBrand::mark12_svg, VelmoraBrand::mark12_svgSize, 12.0f, 12.0f };
        case 5: return { VelmoraBrand::wordmark_svg, VelmoraBrand::wordmark_svgSize, 191.0f, 34.0f };
        default: return {};
    }
}

std::unique_ptr<juce::Drawable> parseDrawing (const DrawingSource& source)
{
    if (source.text == nullptr || source.size == 0)
        return nullptr;
    const auto svg = juce::parseXML (juce::String::fromUTF8 (source.text, static_cast<int> (source.size)));
    if (svg == nullptr || ! svg->hasTagName ("svg"))
        return nullptr;
    return juce::Drawable::createFromSVG (*svg);
}

Drawings::Drawings()
{
    // A text that fails to parse leaves null in its own slot and does not stop the others.
    for (int index = 0; index < drawingCount; ++index)
        drawables[static_cast<std::size_t> (index)] = parseDrawing (drawingSource (index));
}

Drawings::~Drawings()
{
    auto* self = this;
    // The pointer is cleared only if it still names this object. A failed exchange writes the
    // current value into its first argument, hence the local copy of this.
    instancePointer().compare_exchange_strong (self, nullptr);
}

Drawings* Drawings::getInstance()
{
    // The usual case takes no lock. The second look, under the lock, serves a thread that waited
    // while another one built the instance.
    if (auto* existing = instancePointer().load (std::memory_order_acquire))
        return existing;
    const juce::ScopedLock guard (drawingsHolder.lock);
    if (auto* existing = instancePointer().load (std::memory_order_acquire))
        return existing;
    // The lock lets its own thread in again: a call from inside the construction gets nothing.
    static bool constructing = false;
    if (constructing)
        return nullptr;
    constructing = true;
    auto* made = new Drawings();
    constructing = false;
    // The pointer is published only after the constructor has returned. The release order pairs
    // with the acquire loads above, so a thread that sees the pointer also sees the filled array.
    instancePointer().exchange (made, std::memory_order_acq_rel);
    return made;
}

const juce::Drawable* Drawings::drawable (int index) const noexcept
{
    if (index < 0 || index >= drawingCount)
        return nullptr;
    return drawables[static_cast<std::size_t> (index)].get();
}

SizeChoice nearestSize (float wanted, std::span<const int> candidates)
{
    jassert (! candidates.empty());
    SizeChoice best { candidates.front(), drawingSource (candidates.front()).width };
    auto bestDistance = std::numeric_limits<float>::infinity();
    for (const auto candidate : candidates)
        for (int n = 1; n <= 8; ++n)
        {
            const auto size = static_cast<float> (n) * drawingSource (candidate).width;
            const auto distance = std::abs (size - wanted);
            // The smaller size wins a tie in whatever order the candidates come. With wanted 22
            // and widths 24 and 20, both are 2 away: 24 is taken first, then 20 replaces it.
            if (distance < bestDistance - 0.001f || (distance <= bestDistance + 0.001f && size < best.size))
            {
                best = { candidate, size };
                bestDistance = distance;
            }
        }
    return best;
}

void recolour (juce::Drawable& drawable, juce::Colour colour)
{
    // A group is not a shape, so it gets no fill itself and only passes the colour on to its
    // children. Strokes keep their own colour.
    if (auto* shape = dynamic_cast<juce::DrawableShape*> (&drawable))
        shape->setFill (colour);
    for (auto* child : drawable.getChildren())
        if (auto* childDrawable = dynamic_cast<juce::Drawable*> (child))
            recolour (*childDrawable, colour);
}

void drawBrand (juce::Graphics& g, int index, juce::Rectangle<float> area, std::optional<juce::Colour> colour)
{
    auto* drawings = Drawings::getInstance();
    const auto* drawable = drawings != nullptr ? drawings->drawable (index) : nullptr;
    if (drawable == nullptr)
        return;
    const auto source = drawingSource (index);
    // The division is sound because a non-null drawable implies an index from 0 to 5, and those
    // have non-zero sizes.
    const auto transform = juce::AffineTransform::scale (area.getWidth() / source.width, area.getHeight() / source.height)
                               .translated (area.getX(), area.getY());
    if (! colour.has_value())
    {
        drawable->draw (g, 1.0f, transform);
        return;
    }
    // recolour works in place, so it gets a copy; the shared drawable would otherwise keep the
    // colour for later calls.
    const auto copy = drawable->createCopy();
    recolour (*copy, *colour);
    copy->draw (g, 1.0f, transform);
}

void drawMark (juce::Graphics& g, const juce::Component& component, int kind, juce::Rectangle<int> area,
               juce::Colour colour)
{
    static constexpr std::array<int, 2> icons { 0, 1 };
    static constexpr std::array<int, 3> marks { 2, 3, 4 };
    const auto s = physicalScale (g);
    const auto box = area.toFloat();
    const auto choice = kind == 0 ? nearestSize (box.getWidth() * s, icons) : nearestSize (box.getWidth() * s, marks);
    const auto o = offsetInTopLevel (component);
    const auto side = choice.size / s;
    // The edge is rounded in the top-level component's physical pixels, then taken back to local
    // units. At scale 1.5, a 24-wide box of kind 0 wants 36 and gets 40; with centre 50 and offset
    // 10 the left edge is 60 x 1.5 - 20 = 70 physical, which is 70 / 1.5 - 10 = 36.67 local.
    const auto left = roundToPixel ((box.getCentreX() + o.x) * s - choice.size / 2.0f) / s - o.x;
    const auto top = roundToPixel ((box.getCentreY() + o.y) * s - choice.size / 2.0f) / s - o.y;
    drawBrand (g, choice.index, { left, top, side, side }, kind == 1 ? std::optional (colour) : std::nullopt);
}

void drawWordmark (juce::Graphics& g, const juce::Component& component, juce::Point<int> position)
{
    const auto s = physicalScale (g);
    // The scale is rounded down to a half step, at least 0.5: 1.25 gives 1 and 1.5 gives 1.5. The
    // added 0.001 keeps a scale just under a step, such as 1.4999, from dropping a whole half.
    const auto k = std::max (0.5f, std::floor (2.0f * s + 0.001f) / 2.0f);
    const auto o = offsetInTopLevel (component);
    const auto height = 34.0f * k / s;
    const auto width = 191.0f * k / s;
    const auto at = position.toFloat();
    const auto left = roundToPixel ((at.x + o.x) * s) / s - o.x;
    // The drawing is centred in its 34-unit band and the baseline, not the top, is put on a whole
    // pixel. At scale 1.25, k is 1 and the height 27.2; for y = 10 and no offset, 13.4 x 1.25 + 33
    // = 49.75 goes down to 49, so the top is (49 - 33) / 1.25 = 12.8.
    const auto baseline = std::floor ((at.y + o.y + (34.0f - height) / 2.0f) * s + 33.0f * k + 0.001f);
    const auto top = (baseline - 33.0f * k) / s - o.y;
    drawBrand (g, 5, { left, top, width, height });
}

} // namespace vm_app::brand
