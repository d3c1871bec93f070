#pragma once

#include <string>
#include <string_view>

namespace velmora
{

/** The name without its repeat number: the text before the last blank when what follows it
    is one or more digits 0 to 9 ("Verse 2" gives "Verse"); otherwise the name itself. */
[[nodiscard]] std::string_view base_section_name (std::string_view name);

/** The default colour "#RRGGBB" of a section name, by its base name compared exactly
    ("Chorus 3" is "#E69F00"); "#BBBBBB" for any other name. */
[[nodiscard]] std::string section_colour (std::string_view name);

} // namespace velmora
