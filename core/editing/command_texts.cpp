/*
 * Pure helpers that format a time, pluralise a noun and raise colour letters; none keeps state or
 * changes its input.
 */
#include "core/editing/command_texts.h"

#include "core/numbers/reference_numbers.h"

namespace velmora
{

std::string seconds_text (double time_seconds)
{
    return py_fixed (time_seconds, 3) + " s";
}

std::string count_noun (std::uint64_t count, std::string_view noun)
{
    if (count == 1)
        return std::string (noun);
    return std::to_string (count) + " " + std::string (noun) + "s";
}

std::optional<std::string> upper_case_colour (const std::optional<std::string>& colour)
{
    if (! colour.has_value())
        return std::nullopt;
    std::string raised = *colour;
    // Digits and '#' fall outside a to f and stay: "#ff8a0c" becomes "#FF8A0C".
    for (auto& c : raised)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char> (c - 'a' + 'A');
    return raised;
}

} // namespace velmora
