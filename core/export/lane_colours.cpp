/*
 * Finds a lane's colour by a linear search of a fixed table and returns a copy of the text.
 */
#include "core/export/lane_colours.h"

#include <array>
#include <utility>

namespace velmora
{

std::string lane_colour_hex (std::string_view lane)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> colours { {
        { "kick", "E0533D" },
        { "snare", "3D8BFD" },
        { "hihat", "F0B429" },
        { "bass", "8BE05A" },
        { "all", "C792FF" },
    } };
    for (const auto& [name, colour] : colours)
        if (name == lane)
            return std::string (colour);
    // Reached by "Kick" too, since the comparison is case-sensitive.
    return {};
}

} // namespace velmora
