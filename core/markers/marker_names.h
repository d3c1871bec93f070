#pragma once

// The naming tools shared by the marker commands and the editor: name patterns with {key}
// fields, continuing numbered names, and the default name of a new section.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora
{

struct BeatMap;

/** One field of a name pattern: its key (without braces) and its value. */
using NameField = std::pair<std::string_view, std::string_view>;

/** The pattern with each {key} of the fields replaced by its value (keys compare exactly, the
    first field with the key counts); any other text in braces, and a "{" without a "}" after
    it, stay as written. Blanks are then tidied: no leading or trailing blank, runs of blanks
    become one, so a field with an empty value leaves no stray blank. */
[[nodiscard]] std::string expand_name_pattern (std::string_view pattern, const std::vector<NameField>& fields);

/** Whether the pattern holds "{" + key + "}" anywhere. */
[[nodiscard]] bool pattern_has (std::string_view pattern, std::string_view key);

/** The number the name carries in the place of the pattern's first {n}, read as
    next_name_number reads it; none where the name does not fit or the pattern holds no {n}. */
[[nodiscard]] std::optional<std::int64_t> name_number (std::string_view pattern, std::string_view name);

/** The number the pattern's first {n} takes next so new names continue the map's markers:
    one more than the largest number an existing name (of a marker whose id is not left out)
    carries in its place, read from 1 to 15 ASCII digits between the pattern's prefix and
    suffix; 1 when no name fits or the pattern holds no {n}. */
[[nodiscard]] std::int64_t next_name_number (const BeatMap& map, std::string_view pattern, const std::set<std::int64_t>& left_out = {});

/** The pattern with its first {n} replaced by next_name_number (nothing left out); the
    pattern itself when it holds no {n}. "M{n}" after M1, M2 and M10 gives M11. */
[[nodiscard]] std::string next_marker_name (const BeatMap& map, std::string_view pattern);

/** The pattern with its first {n} replaced by the number; the pattern itself when it holds no {n}. */
[[nodiscard]] std::string marker_name_with (std::string_view pattern, std::int64_t number);

/** "Section " and the number of sections plus one, counting up while a section already has
    exactly that name. */
[[nodiscard]] std::string next_section_name (const BeatMap& map);

} // namespace velmora
