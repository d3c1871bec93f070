#pragma once

#include <string_view>

namespace velmora
{

/** Whether the text is a colour "#RRGGBB": exactly 7 characters, "#" and six hexadecimal
    digits of either case. */
[[nodiscard]] bool is_hex_colour (std::string_view text) noexcept;

} // namespace velmora
