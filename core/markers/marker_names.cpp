#include "core/markers/marker_names.h"

#include "core/beatmap/beat_map.h"

#include <algorithm>

namespace velmora
{

namespace
{
    constexpr std::string_view number_field = "{n}";
    constexpr std::size_t most_number_digits = 15; // stays far inside 64 bits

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
                out += field->second;
                i = close + 1;
                continue;
            }
        }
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

std::int64_t next_name_number (const BeatMap& map, std::string_view pattern, const std::set<std::int64_t>& left_out)
{
    const std::size_t at = pattern.find (number_field);
    if (at == std::string_view::npos)
        return 1;
    const std::string_view prefix = pattern.substr (0, at);
    const std::string_view suffix = pattern.substr (at + number_field.size());

    std::int64_t highest = 0;
    for (const Cue& cue : map.cues)
    {
        const std::string_view name = cue.name;
        if (left_out.contains (cue.id) || name.size() <= prefix.size() + suffix.size() || ! name.starts_with (prefix)
            || ! name.ends_with (suffix))
            continue;
        const std::string_view middle = name.substr (prefix.size(), name.size() - prefix.size() - suffix.size());
        if (middle.size() > most_number_digits || ! all_digits (middle))
            continue;
        std::int64_t value = 0;
        for (const char c : middle)
            value = value * 10 + (c - '0');
        highest = std::max (highest, value);
    }
    return highest + 1;
}

std::string next_marker_name (const BeatMap& map, std::string_view pattern)
{
    const std::size_t at = pattern.find (number_field);
    if (at == std::string_view::npos)
        return std::string (pattern);
    std::string name (pattern);
    name.replace (at, number_field.size(), std::to_string (next_name_number (map, pattern)));
    return name;
}

std::string next_section_name (const BeatMap& map)
{
    auto taken = [&map] (const std::string& name) {
        return std::any_of (map.sections.begin(), map.sections.end(), [&name] (const Section& s) { return s.name == name; });
    };
    auto k = static_cast<std::int64_t> (map.sections.size()) + 1;
    while (taken ("Section " + std::to_string (k)))
        ++k;
    return "Section " + std::to_string (k);
}

} // namespace velmora
