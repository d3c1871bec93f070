/*
 * Turns the editor's values, file names and titles into the strings its bars show. The functions
 * keep no state, so each result depends only on the arguments; splitTitle also measures with the
 * font it is given.
 */
#include "app/editor/EditorTexts.h"

#include <algorithm>
#include <cmath>

namespace vm_app
{

juce::String snapCaption (bool altHeld, int mode, bool shortForm)
{
    static const char* const names[] = { "Off", "Beats", "Beats + subdivisions", "Hits", "Beats + hits" };
    const int known = (mode >= 0 && mode < 5) ? mode : 0;
    juce::String name;
    if (altHeld)
        name = "Off (Alt)";
    else if (shortForm && known == 2)
        name = "Beats + subdiv.";
    else
        name = names[known];
    return shortForm ? name : "Snap: " + name;
}

int confidencePercent (double confidence)
{
    // A NaN confidence reads as 0 rather than as an undefined conversion.
    const double clamped = std::isnan (confidence) ? 0.0 : std::clamp (confidence, 0.0, 1.0);
    // With the default rounding mode 0.125 gives 12 and 0.375 gives 38.
    return static_cast<int> (std::nearbyint (clamped * 100.0));
}

juce::String confidenceText (double confidence)
{
    return juce::String (confidencePercent (confidence)) + " %";
}

juce::String beatFitText (const juce::String& bar, bool detectionKnown, bool detectedAtDouble)
{
    juce::String text = "Bar " + bar + ": half/double tempo corrected";
    if (detectionKnown)
        text << ", " << (detectedAtDouble ? "detected at double tempo" : "detected at half tempo");
    return text + "; beats fitted to the song's tempo";
}

juce::String trackAudioBaseName (const juce::String& fileName)
{
    // For "Song.from-Guitar bus.wav" p is 4 and the track part runs from 10 to 20. The last marker
    // counts, so an earlier ".from-" stays in the song's name. A marker at the very start is
    // refused, as it would leave an empty name.
    const int p = fileName.lastIndexOf (".from-");
    if (p <= 0 || ! fileName.endsWithIgnoreCase (".wav"))
        return fileName;
    const int trackStart = p + 6;
    const int trackEnd = fileName.length() - 4;
    if (trackEnd < trackStart || fileName.substring (trackStart, trackEnd).containsChar ('.'))
        return fileName;
    return fileName.substring (0, p);
}

TitleSplit splitTitle (const juce::String& text, const juce::Font& font, float width, float indent)
{
    const auto fits = [&font] (const juce::String& s, float room) { return font.getStringWidthFloat (s) <= room; };
    TitleSplit one { text, {}, false, false };
    if (fits (text, width))
        return one;
    // Runs from the right, so the first cut that passes leaves the longest first line. The
    // separator stays on that line unless it is a space: "Artist - Song" can become "Artist -" and
    // "Song".
    for (int cut = text.length() - 1; cut > 0; --cut)
    {
        const auto c = text[cut - 1];
        if (c != ' ' && c != '-' && c != '.' && c != '_')
            continue;
        const auto first = text.substring (0, cut).trimEnd();
        const auto second = text.substring (cut).trimStart();
        if (first.isEmpty() || second.isEmpty() || ! fits (first, width) || ! fits (second, width))
            continue;
        const bool firstNarrow = fits (first, width - indent);
        const bool secondNarrow = fits (second, width - indent);
        if (firstNarrow || secondNarrow)
            return { first, second, true, ! secondNarrow };
    }
    // The text returned here is wider than width, so the caller has to shorten or clip it.
    return one;
}

juce::String mixerPercentText (double proportion)
{
    // Not clamped, unlike the confidence: 1.25 reads as "125 %".
    return juce::String (static_cast<int> (std::nearbyint (proportion * 100.0))) + " %";
}

juce::String fileNameText (const std::filesystem::path& path)
{
    const auto name = path.filename().u8string();
    // The size is passed in bytes, not characters.
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (name.data()), static_cast<int> (name.size()));
}

} // namespace vm_app
