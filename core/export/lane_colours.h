#pragma once

#include <string>
#include <string_view>

namespace velmora
{

/** The colour of a standard hit lane as six upper-case hexadecimal digits without "#"
    ("E0533D" for "kick"); the empty text for any other name. Names compare exactly. */
[[nodiscard]] std::string lane_colour_hex (std::string_view lane);

} // namespace velmora
