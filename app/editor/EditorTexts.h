#pragma once

// The small texts and text measures of the editor's bars: the snap caption, the confidence
// percent, the corrected-bar sentence, the title split and the base name of track audio.

#include "app/look/TextMeasures.h"

#include <juce_graphics/juce_graphics.h>

#include <filesystem>
#include <string>

namespace vm_app
{

/** "Off (Alt)" while Alt bypasses snapping, else the snap mode's name (0 "Off", 1 "Beats",
    2 "Beats + subdivisions", 3 "Hits", 4 "Beats + hits"; another mode reads as 0); the short
    form shortens mode 2 to "Beats + subdiv.", the long form puts "Snap: " in front. */
[[nodiscard]] juce::String snapCaption (bool altHeld, int mode, bool shortForm);

/** The confidence clamped to 0..1 as a whole percent (half to even) followed by " %". */
[[nodiscard]] juce::String confidenceText (double confidence);

/** The whole percent of confidenceText without its " %". */
[[nodiscard]] int confidencePercent (double confidence);

/** The sentence of a bar whose half or double tempo was corrected. */
[[nodiscard]] juce::String beatFitText (const juce::String& bar, bool detectionKnown, bool detectedAtDouble);

/** The audio file name without the track part that taking audio from a REAPER track adds
    ("Song.from-Guitar bus.wav" gives "Song"); any other name unchanged. */
[[nodiscard]] juce::String trackAudioBaseName (const juce::String& fileName);

/** A title in one line or split in two. */
struct TitleSplit
{
    juce::String first;
    juce::String second;          ///< empty for one line
    bool twoLines = false;
    bool secondIsWide = false;    ///< the second line is the one that does not fit width - indent
};

/** One line when the text fits the width; otherwise the split after the last space, "-", "."
    or "_" that leaves two non-empty lines that each fit the width, one of them also the width
    less the indent; one line again when there is none. */
[[nodiscard]] TitleSplit splitTitle (const juce::String& text, const juce::Font& font, float width, float indent);


/** A mixer level as its bar shows it: whole percent, halves to even, with " %". */
[[nodiscard]] juce::String mixerPercentText (double proportion);
/** The last component of the path, in UTF-8. */
[[nodiscard]] juce::String fileNameText (const std::filesystem::path& path);

} // namespace vm_app
