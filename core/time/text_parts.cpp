/*
 * Cuts typed times into parts without copying them: the views handed back point into the caller's
 * text, which must outlive them.
 */
#include "core/time/text_parts.h"

namespace velmora::time_text
{

std::string_view trim_blanks (std::string_view text) noexcept
{
    const auto first = text.find_first_not_of (" \t");
    // Text that is empty or all blanks has no first character to keep.
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of (" \t");
    return text.substr (first, last - first + 1);
}

std::vector<std::string_view> split_fields (std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;)
    {
        const auto cut = text.find_first_of (":;", start);
        if (cut == std::string_view::npos)
        {
            // The rest after the last separator is a part even when empty, so "1:" gives "1" and
            // an empty part, and empty text gives one empty part.
            parts.push_back (text.substr (start));
            return parts;
        }
        parts.push_back (text.substr (start, cut - start));
        start = cut + 1;
    }
}

std::optional<std::int64_t> read_digits (std::string_view part) noexcept
{
    // Twelve digits keep every value, and hours times 3600 times 60 frames, well
    // inside 64 bits.
    if (part.empty() || part.size() > 12)
        return std::nullopt;

    std::int64_t value = 0;
    for (const char c : part)
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace velmora::time_text
