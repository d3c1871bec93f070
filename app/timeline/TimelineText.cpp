// The timeline's text: one font for flags and section names, laid out once per text (and
// width or font) and kept in three bounded caches, so repeated renders do no text layout.

#include "app/look/ColourHelpers.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"
#include "app/timeline/TimelineDrawing.h"
#include "app/timeline/TimelineView.h"

namespace vm_app
{

namespace
{

/** Each cache is emptied before it grows past this many entries. */
constexpr std::size_t cacheLimit = 8192;

template <typename Map>
void keepBounded (Map& map)
{
    // Has to run before the new entry is inserted, because clear() drops every entry and would
    // leave an iterator to a fresh one dangling. The whole map goes at once, so texts still in use
    // are simply laid out again on their next draw.
    if (map.size() > cacheLimit)
        map.clear();
}

const juce::Font& flagFont()
{
    // A function-local static is built on the first call, not during static initialisation.
    static const juce::Font font = Look::uiFont (11.5f, 1);
    return font;
}

} // namespace

juce::Font timelineFont (float height, int weight) { return Look::uiFont (height, weight); }

juce::Colour markerColour (const std::string& text)
{
    return colourFromHex (juce::String::fromUTF8 (text.c_str()), palette::markerDefault);
}

float TimelineView::textWidth (const std::string& text)
{
    // The text alone is a sufficient key because every width is measured with flagFont().
    if (const auto found = textWidths.find (text); found != textWidths.end())
        return found->second;
    keepBounded (textWidths);
    const float width = flagFont().getStringWidthFloat (juce::String::fromUTF8 (text.c_str()));
    textWidths.emplace (text, width);
    return width;
}

void TimelineView::drawCachedText (juce::Graphics& g, const std::string& text, juce::Rectangle<float> area, bool whole)
{
    static const float fontHeight = flagFont().getHeight();
    std::string key = text;
    key += '\x1f';
    // The separator keeps text and width apart: without it "A1" at width 20 and "A" at width 120
    // would both become "A120". Widths are floored here and in the layout below, so areas 80.2 and
    // 80.6 wide share one run.
    key += whole ? std::string ("whole") : std::to_string (static_cast<int> (std::floor (area.getWidth())));
    auto found = glyphRuns.find (key);
    if (found == glyphRuns.end())
    {
        keepBounded (glyphRuns);
        juce::GlyphArrangement glyphs;
        const juce::String s = juce::String::fromUTF8 (text.c_str());
        if (whole)
            glyphs.addLineOfText (flagFont(), s, 0.0f, 0.0f);
        else
            glyphs.addCurtailedLineOfText (flagFont(), s, 0.0f, 0.0f, std::floor (area.getWidth()), true);
        found = glyphRuns.emplace (std::move (key), std::move (glyphs)).first;
    }
    // Only y is rounded; x keeps its fraction. The run carries no colour, so the caller sets it on
    // g first.
    const float y = static_cast<float> (roundEven ((area.getHeight() - fontHeight) / 2.0f + area.getY()));
    // Glyphs are laid out on their baseline; the run sits with its top at y.
    found->second.draw (g, juce::AffineTransform::translation (area.getX(), y + flagFont().getAscent()));
}

void TimelineView::drawLabels (juce::Graphics& g, const std::vector<TimelineLabel>& labels, const juce::Font& regular,
                               const juce::Font& bold, char mode, float left, float right)
{
    for (const auto& label : labels)
    {
        if (! label.background.isTransparent())
        {
            g.setColour (label.background);
            g.fillRoundedRectangle (label.area, 4.0f);
        }
        const juce::Font& font = label.bold ? bold : regular;
        // The mode and weight take one character each, so bold "12" in mode 'c' gives "cb12" with
        // no separator needed. The fonts are not part of the key, so calls with the same mode must
        // pass the same pair.
        std::string key (1, mode);
        key += label.bold ? 'b' : 'r';
        key += label.text.toStdString();
        auto found = labelRuns.find (key);
        if (found == labelRuns.end())
        {
            keepBounded (labelRuns);
            CachedRun run;
            run.glyphs.addLineOfText (font, label.text, 0.0f, 0.0f);
            // A count of -1 takes in all glyphs, and true includes white space.
            run.width = run.glyphs.getBoundingBox (0, -1, true).getWidth();
            run.height = font.getHeight();
            run.ascent = font.getAscent();
            found = labelRuns.emplace (std::move (key), std::move (run)).first;
        }
        const CachedRun& run = found->second;
        float x = label.area.getX();
        // Any other justification starts at the area's left edge.
        if (label.justification == juce::Justification::centred)
            x = label.area.getX() + label.area.getWidth() / 2.0f - run.width / 2.0f;
        // The inner max keeps the upper bound from dropping below left, which std::clamp does not
        // allow. With left 0 and right 100, a run 30 wide stays within 0..70, and one 120 wide
        // starts at 0.
        if (mode == 'c')
            x = std::clamp (x, left, std::max (right - run.width, left));
        const float y = static_cast<float> (roundEven ((label.area.getHeight() - run.height) / 2.0f + label.area.getY()));
        g.setColour (label.colour);
        run.glyphs.draw (g, juce::AffineTransform::translation (static_cast<float> (roundEven (x)), y + run.ascent));
    }
}

} // namespace vm_app
