#pragma once

// The seven timecode frame rates. A rate is referred to everywhere by its index
// into the table (0 to 6); the export and the settings file depend on that order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora
{

/** One row of the frame-rate table. */
struct FrameRate
{
    std::string_view label;        ///< the display text, such as "29.97 DF"
    std::string_view id;           ///< the text stored in settings and accepted in commands
    std::int32_t nominal = 0;      ///< whole frames per second used to count frames in a timecode
    std::int64_t numerator = 0;    ///< exact rate = numerator / denominator frames per second
    std::int64_t denominator = 1;
    bool drop = false;             ///< drop-frame counting
};

/** How many rows the table has; valid indices are 0 to frame_rate_count - 1. */
inline constexpr int frame_rate_count = 7;

/** The table row of a frame-rate index.
    @throws std::out_of_range when the index is not 0 to 6. */
[[nodiscard]] const FrameRate& frame_rate_info (int index);

/** The name shown in lists: "29.97 fps DF", "29.97 fps NDF", otherwise the label and " fps".
    @throws std::out_of_range when the index is not 0 to 6. */
[[nodiscard]] std::string frame_rate_name (int index);

/** The exact rate of a row in frames per second (about 29.97003 for both 29.97 rows).
    @throws std::out_of_range when the index is not 0 to 6. */
[[nodiscard]] double frame_rate_fps (int index);

/** The index whose id, label or list name equals the text (case-sensitive, blanks and
    tabs at both ends ignored); "29.97 drop" names the drop-frame row. Nothing otherwise. */
[[nodiscard]] std::optional<int> parse_frame_rate (std::string_view text);

} // namespace velmora
