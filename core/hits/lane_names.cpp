/*
 * Matches lane names exactly, case included, against the standard list.
 */
#include "core/hits/lane_names.h"

#include <algorithm>

namespace velmora
{

bool is_standard_lane (std::string_view name) noexcept
{
    return std::find (standard_lane_names.begin(), standard_lane_names.end(), name) != standard_lane_names.end();
}

std::string hit_lane_name (std::string_view name)
{
    // Entry i labels standard_lane_names[i], so both lists must keep the same order and length:
    // "hihat" at 2 gives "Hi-hat".
    constexpr std::array<std::string_view, 5> shown { "Kick", "Snare", "Hi-hat", "Bass", "Hit" };
    for (std::size_t i = 0; i < standard_lane_names.size(); ++i)
        if (standard_lane_names[i] == name)
            return std::string (shown[i]);
    return std::string (name);
}

} // namespace velmora
