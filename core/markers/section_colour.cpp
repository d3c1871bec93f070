/*
 * Strips a trailing repeat number from a section name and looks the rest up in a small fixed table
 * of colours, falling back to grey.
 */
#include "core/markers/section_colour.h"

#include <algorithm>
#include <array>
#include <utility>

namespace velmora
{

std::string_view base_section_name (std::string_view name)
{
    const std::size_t blank = name.rfind (' ');
    if (blank == std::string_view::npos)
        return name;
    const std::string_view number = name.substr (blank + 1);
    // all_of is true for an empty range, so the separate test for empty is what leaves "Verse "
    // unchanged.
    if (number.empty() || ! std::all_of (number.begin(), number.end(), [] (char c) { return c >= '0' && c <= '9'; }))
        return name;
    // The result is a view of the caller's characters and must not outlive them.
    return name.substr (0, blank);
}

std::string section_colour (std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> colours { {
        { "Intro", "#56B4E9" },
        { "Verse", "#009E73" },
        { "Chorus", "#E69F00" },
        { "Build", "#F0E442" },
        { "Drop", "#D55E00" },
        { "Breakdown", "#CC79A7" },
        { "Outro", "#0072B2" },
    } };
    const std::string_view base = base_section_name (name);
    for (const auto& [known, colour] : colours)
        if (known == base)
            return std::string (colour);
    return "#BBBBBB";
}

} // namespace velmora
