/*
 * Builds the sentences that tell the user what a marker or section operation did and how to undo
 * it. The functions work from counts alone and keep no state; the caller measures the counts
 * around its edit and shows the text. Parts whose count is zero are left out, and the sentence for
 * an empty detection is shared by two of the texts.
 */
#include "app/processor/ProcessorMarkerTexts.h"

#include "core/text/text_helpers.h"

namespace vm_app
{

namespace
{

constexpr const char* nothingDetected =
    "No section was detected: no change in the song's sound was clear enough to start one at.";

std::string sections (std::uint64_t count)
{
    return velmora::count_text (count, "section", "sections");
}

} // namespace

std::string deletedMarkersText (std::uint64_t deleted)
{
    return "Deleted " + velmora::count_text (deleted, "marker", "markers") + ". Ctrl+Z brings "
           + (deleted == 1 ? "it" : "them") + " back.";
}

std::string markedMatchesText (std::uint64_t added, std::uint64_t matches, std::uint64_t nearby, std::uint64_t outside)
{
    // The full stop belongs to the counted words, so the optional sentences below can each start
    // with a space.
    auto text = "Added " + velmora::count_text (added, "marker", "markers") + " to "
                + velmora::count_text (matches, "similar place.", "similar places.");
    if (nearby != 0)
        text += " " + velmora::count_text (nearby, "place had", "places had") + " a marker near it already.";
    if (outside != 0)
        text += " " + std::to_string (outside) + " would have fallen outside the song.";
    return text + " Ctrl+Z takes them all back.";
}

std::string keptSectionsText (std::uint64_t before)
{
    return std::string (nothingDetected) + " The " + sections (before) + " detected before stay as they were.";
}

std::string detectedSectionsText (std::uint64_t after, std::uint64_t before)
{
    if (after == 0)
        return std::string (nothingDetected) + " Press S to start one at the playhead.";
    auto text = "Detected " + sections (after);
    // With after 5 and before 3 the text reads "Detected 5 sections in place of the 3 detected
    // before. Ctrl+Z takes them back."; with before 0 the middle part is missing.
    if (before != 0)
        text += " in place of the " + std::to_string (before) + " detected before";
    return text + ". Ctrl+Z takes " + (after == 1 ? "it" : "them") + " back.";
}

} // namespace vm_app
