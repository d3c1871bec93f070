#pragma once

// Pieces shared by the frame-rate and timecode parsers; not part of the public surface.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora::time_text
{

/** The text without blanks and tabs (only these two) at either end. */
[[nodiscard]] std::string_view trim_blanks (std::string_view text) noexcept;

/** The text split at every ':' and every ';', empty parts kept. */
[[nodiscard]] std::vector<std::string_view> split_fields (std::string_view text);

/** The value of a part of 1 to 12 decimal digits and nothing else; nothing otherwise. */
[[nodiscard]] std::optional<std::int64_t> read_digits (std::string_view part) noexcept;

} // namespace velmora::time_text
