/*
 * Fills in name patterns and reads numbers back out of names, so that new markers can continue a
 * numbered series. name_number and marker_name_with both work on the first {n} of a pattern, which
 * lets next_name_number recognise the names the other one makes. expand_name_pattern is the
 * general form: it replaces any known field wherever it occurs and tidies the blanks.
 */
#include "core/markers/marker_names.h"

#include "core/beatmap/beat_map.h"

#include <algorithm>

namespace velmora
{

namespace
{
    constexpr std::string_view number_field = "{n}";
    constexpr std::size_t most_number_digits = 15; // stays far inside 64 bits

    // A blank is kept only after a character that is not a blank, which removes leading blanks and
    // doubles in one pass. Tabs and other white space are left alone.
    std::string tidy_blanks (std::string_view text)
    {
        std::string tidy;
        tidy.reserve (text.size());
        for (const char c : text)
        {
            if (c == ' ' && (tidy.empty() || tidy.back() == ' '))
                continue;
            tidy += c;
        }
        while (! tidy.empty() && tidy.back() == ' ')
            tidy.pop_back();
        return tidy;
    }

    // True for empty text as well, so name_number has to rule out an empty middle itself.
    bool all_digits (std::string_view text)
    {
        return std::all_of (text.begin(), text.end(), [] (char c) { return c >= '0' && c <= '9'; });
    }
} // namespace

std::string expand_name_pattern (std::string_view pattern, const std::vector<NameField>& fields)
{
    std::string out;
    out.reserve (pattern.size());
    std::size_t i = 0;
    while (i < pattern.size())
    {
        const std::size_t open = pattern.find ('{', i);
        if (open == std::string_view::npos)
        {
            out += pattern.substr (i);
            break;
        }
        out += pattern.substr (i, open - i);
        const std::size_t close = pattern.find ('}', open + 1);
        if (close != std::string_view::npos)
        {
            const std::string_view key = pattern.substr (open + 1, close - open - 1);
            const auto field = std::find_if (fields.begin(), fields.end(), [key] (const NameField& f) { return f.first == key; });
            if (field != fields.end())
            {
                // The value goes straight to the output and is not scanned again, so braces inside
                // a marker's name stay as they are.
                out += field->second;
                i = close + 1;
                continue;
            }
        }
        // Only the brace is copied before the search resumes right after it, so a field further in
        // is still found. With n as 3, "{a{n}}" becomes "{a3}".
        out += '{';
        i = open + 1;
    }
    return tidy_blanks (out);
}

bool pattern_has (std::string_view pattern, std::string_view key)
{
    const std::string wrapped = "{" + std::string (key) + "}";
    return pattern.find (wrapped) != std::string_view::npos;
}

std::optional<std::int64_t> name_number (std::string_view pattern, std::string_view name)
{
    const std::size_t at = pattern.find (number_field);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string_view prefix = pattern.substr (0, at);
    const std::string_view suffix = pattern.substr (at + number_field.size());
    // The name must be longer than prefix and suffix together, so that they cannot overlap and at
    // least one character is left between them. For "M{n}", "M12" gives 12 and "M" gives none.
    if (name.size() <= prefix.size() + suffix.size() || ! name.starts_with (prefix) || ! name.ends_with (suffix))
        return std::nullopt;
    const std::string_view middle = name.substr (prefix.size(), name.size() - prefix.size() - suffix.size());
    // The digit limit is checked before the sum below, which keeps it from overflowing. Leading
    // zeros are accepted, so "M007" reads as 7.
    if (middle.size() > most_number_digits || ! all_digits (middle))
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : middle)
        value = value * 10 + (c - '0');
    return value;
}

std::int64_t next_name_number (const BeatMap& map, std::string_view pattern, const std::set<std::int64_t>& left_out)
{
    if (pattern.find (number_field) == std::string_view::npos)
        return 1;
    // Starting from 0 makes the first number 1 when no name fits. Gaps are not filled: 1, 2 and 10
    // lead to 11.
    std::int64_t highest = 0;
    for (const Cue& cue : map.cues)
        if (! left_out.contains (cue.id))
            highest = std::max (highest, name_number (pattern, cue.name).value_or (0));
    return highest + 1;
}

std::string marker_name_with (std::string_view pattern, std::int64_t number)
{
    const std::size_t at = pattern.find (number_field);
    if (at == std::string_view::npos)
        return std::string (pattern);
    std::string name (pattern);
    name.replace (at, number_field.size(), std::to_string (number));
    return name;
}

std::string next_marker_name (const BeatMap& map, std::string_view pattern)
{
    return marker_name_with (pattern, next_name_number (map, pattern));
}

std::string next_section_name (const BeatMap& map)
{
    auto taken = [&map] (const std::string& name) {
        return std::any_of (map.sections.begin(), map.sections.end(), [&name] (const Section& s) { return s.name == name; });
    };
    // Starting past the section count usually avoids a clash, but renamed or removed sections can
    // leave one. With "Section 1" and "Section 3", k starts at 3, which is taken, and ends at 4.
    auto k = static_cast<std::int64_t> (map.sections.size()) + 1;
    while (taken ("Section " + std::to_string (k)))
        ++k;
    return "Section " + std::to_string (k);
}

} // namespace velmora
