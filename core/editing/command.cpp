/*
 * Compares two DetectSections commands and builds the undo label of any command. The label comes
 * from a visitor that picks its text by the exact type of the alternative held, and commands with
 * a list of ids put the length of that list in the text. Neither function looks at a map or judges
 * a command's values.
 */
#include "core/editing/command.h"

#include "core/editing/command_texts.h"

#include <type_traits>

namespace velmora
{
namespace
{

// clang 14 does not count a use inside a discarded branch and would call it unused.
template <typename>
[[maybe_unused]] inline constexpr bool always_false = false;

} // namespace

// The first ids are compared first, so no JSON is built when they already differ. With equal ids
// both structures are turned into documents, and a difference that to_json does not write out does
// not count.
bool operator== (const DetectSections& a, const DetectSections& b)
{
    return a.firstId == b.firstId && a.structure.to_json() == b.structure.to_json();
}

std::string command_label (const Command& command)
{
    return std::visit (
        [] (const auto& c) -> std::string {
            using T = std::decay_t<decltype (c)>;
            // Branches match by type, not by place in the variant. A new alternative without a
            // branch reaches the static_assert, which depends on T and so stops the build only in
            // that case. An id listed twice in DeleteMarkers counts twice in the label.
            if constexpr (std::is_same_v<T, AddMarker>) return "Add marker";
            else if constexpr (std::is_same_v<T, MoveMarker>) return "Move marker";
            else if constexpr (std::is_same_v<T, MoveMarkers>) return "Move " + count_noun (c.ids.size(), "marker");
            else if constexpr (std::is_same_v<T, RenameMarker>) return "Rename marker";
            else if constexpr (std::is_same_v<T, RecolourMarkers>) return "Colour " + count_noun (c.ids.size(), "marker");
            else if constexpr (std::is_same_v<T, SetMarkerNote>) return "Note on marker";
            else if constexpr (std::is_same_v<T, DeleteMarkers>) return "Delete " + count_noun (c.ids.size(), "marker");
            else if constexpr (std::is_same_v<T, AddSection>) return "Add section";
            else if constexpr (std::is_same_v<T, MoveSection>) return "Move section start";
            else if constexpr (std::is_same_v<T, RenameSection>) return "Rename section";
            else if constexpr (std::is_same_v<T, RecolourSection>) return "Colour section";
            else if constexpr (std::is_same_v<T, DeleteSection>) return "Delete section";
            else if constexpr (std::is_same_v<T, RenameMarkers>) return "Rename " + count_noun (c.ids.size(), "marker");
            else if constexpr (std::is_same_v<T, AddMarkersFromHits>) return "Add markers from hits";
            else if constexpr (std::is_same_v<T, AddMarkersFromBars>) return "Add markers from bars";
            else if constexpr (std::is_same_v<T, AddMarkersFromSections>) return "Add markers from sections";
            else if constexpr (std::is_same_v<T, AddMarkersFromMatches>) return "Add markers to similar places";
            else if constexpr (std::is_same_v<T, DetectSections>) return "Detect sections";
            else if constexpr (std::is_same_v<T, SuggestCues>) return "Suggest cues";
            else if constexpr (std::is_same_v<T, DoubleTempo>) return "Double the tempo";
            else if constexpr (std::is_same_v<T, HalveTempo>) return "Halve the tempo";
            else static_assert (always_false<T>, "every kind has a label");
        },
        command);
}

} // namespace velmora
