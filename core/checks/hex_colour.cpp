#include "core/checks/hex_colour.h"

#include <algorithm>

namespace velmora
{

bool is_hex_colour (std::string_view text) noexcept
{
    // ASCII digits only, whatever the locale says is a digit.
    const auto is_hex_digit = [] (char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    return text.size() == 7 && text.front() == '#' && std::all_of (text.begin() + 1, text.end(), is_hex_digit);
}

} // namespace velmora
