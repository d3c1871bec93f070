/*
 * Writes rows of markers and regions as REAPER's CSV text and reads such text back. Writing turns
 * times into whole microseconds before formatting them, so that Start, End and Length agree in the
 * text itself. Reading goes from lines to fields to times, and is strict: the header must match,
 * and the first malformed row ends the whole read with std::invalid_argument, so no partial list
 * is returned. Both directions rely on the same six-field layout, so row_line and read_row must
 * change together.
 */
#include "core/export/reaper_csv.h"

#include "core/checks/hex_colour.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velmora
{

namespace
{
    constexpr std::int64_t micros_per_second = 1000000;
    constexpr double length_tolerance = 2e-6; // seconds: both times were rounded to microseconds
    // The letter and 18 digits, which keeps the number below the 64-bit limit of about 9.2e18.
    constexpr std::size_t longest_first_field = 19;

    // Times before 0 become 0, and ties round half to even.
    std::int64_t micros (double seconds)
    {
        return py_round (std::max (seconds, 0.0) * static_cast<double> (micros_per_second));
    }

    std::string two_digits (std::int64_t value)
    {
        return (value < 10 ? "0" : "") + std::to_string (value);
    }

    /** H:MM:SS.ffffff of whole microseconds; a negative count reads as 0. */
    std::string micros_text (std::int64_t us)
    {
        // Besides a length whose End lies before its Start, this guards the padding below: a
        // negative remainder could have more than six characters and wrap the unsigned
        // subtraction.
        us = std::max<std::int64_t> (us, 0);
        const std::int64_t seconds = us / micros_per_second;
        const std::string fraction = std::to_string (us % micros_per_second);
        // 3661500000 microseconds are 3661 s and a fraction of 500000, written 1:01:01.500000;
        // hours are neither padded nor limited.
        return std::to_string (seconds / 3600) + ":" + two_digits (seconds / 60 % 60) + ":" + two_digits (seconds % 60) + "."
               + std::string (6 - fraction.size(), '0') + fraction;
    }

    std::string row_line (const ReaperRow& row)
    {
        // A region without an end is written as a marker row, with End and Length left empty.
        std::string line = (row.isRegion && row.end ? "R" : "M") + std::to_string (row.number) + "," + csv_quote (row.name) + ","
                           + reaper_time_text (row.start) + ",";
        if (row.isRegion && row.end)
            line += reaper_time_text (*row.end) + "," + micros_text (micros (*row.end) - micros (row.start));
        else
            line += ",";
        return line + "," + row.colour + "\r\n";
    }

    /** One part of a time between colons, made readable by parse_double: no leading zeros
        beyond one, a "0" on either side of a bare '.'. Empty when the part is not digits with
        at most one '.'. */
    std::string time_part_digits (std::string_view part)
    {
        if (part.empty() || part == ".")
            return {};
        if (std::count (part.begin(), part.end(), '.') > 1
            || ! std::all_of (part.begin(), part.end(), [] (char c) { return (c >= '0' && c <= '9') || c == '.'; }))
            return {};
        std::string digits (part);
        // The last character always stays, so "000" becomes "0". "07" becomes "7", and "00.5"
        // becomes ".5", which then gets its zero back.
        const std::size_t keep = std::min (digits.find_first_not_of ('0'), digits.size() - 1);
        digits.erase (0, keep);
        if (digits.front() == '.')
            digits.insert (0, "0");
        if (digits.back() == '.')
            digits += "0";
        return digits;
    }

    // Only CR LF ends a line; a lone LF stays inside it. Empty lines are dropped, among them the
    // one after the final line end. The views point into text, which must outlive them.
    std::vector<std::string_view> crlf_lines (std::string_view text)
    {
        std::vector<std::string_view> lines;
        std::size_t from = 0;
        while (from <= text.size())
        {
            const std::size_t at = text.find ("\r\n", from);
            const std::string_view line = text.substr (from, at == std::string_view::npos ? std::string_view::npos : at - from);
            if (! line.empty())
                lines.push_back (line);
            if (at == std::string_view::npos)
                break;
            from = at + 2;
        }
        return lines;
    }

    [[noreturn]] void refuse (const std::string& start, std::string_view line)
    {
        throw std::invalid_argument (start + std::string (line));
    }

    ReaperRow read_row (std::string_view line)
    {
        const std::vector<std::string> fields = split_csv_line (line);
        if (fields.size() != 6)
            refuse ("Expected 6 fields, found " + std::to_string (fields.size()) + ": ", line);
        const std::string& first = fields[0];
        // The size check comes first because the digits are searched from the second character on,
        // and because it lets first[0] be read below.
        const bool digits_only = first.size() >= 2 && first.size() <= longest_first_field
                                 && std::all_of (first.begin() + 1, first.end(), [] (char c) { return c >= '0' && c <= '9'; });
        if (! digits_only || (first[0] != 'R' && first[0] != 'M'))
            refuse ("The first field must be R or M and a number: ", line);

        ReaperRow row;
        row.isRegion = first[0] == 'R';
        row.number = std::stoll (first.substr (1)); // at most 18 digits: always fits
        row.name = fields[1];
        row.start = parse_reaper_time (fields[2]);
        if (row.isRegion)
        {
            row.end = parse_reaper_time (fields[3]);
            const double length = parse_reaper_time (fields[4]);
            // Negated so that a NaN difference is refused as well. For markers, End and Length are
            // not looked at.
            if (! (std::fabs (length - (*row.end - row.start)) <= length_tolerance))
                refuse ("The Length field does not equal End minus Start: ", line);
        }
        row.colour = fields[5];
        return row;
    }
} // namespace

std::string reaper_time_text (double seconds)
{
    return micros_text (micros (seconds));
}

double parse_reaper_time (std::string_view text)
{
    double value = 0.0;
    std::size_t from = 0;
    while (true)
    {
        const std::size_t colon = text.find (':', from);
        const std::string digits = time_part_digits (text.substr (from, colon == std::string_view::npos ? std::string_view::npos : colon - from));
        const ParsedDouble part = parse_double (digits);
        // An empty result marks a part that time_part_digits refused, so "1:" and "1::2" are no
        // times.
        if (digits.empty() || ! part.ok)
            throw std::invalid_argument ("'" + std::string (text) + "' is not a time.");
        // Each colon moves the sum so far up by a factor of 60: "1:02:03.5" goes 1, 62, 3723.5.
        // The number of parts is free and none is held below 60, so "90" and "0:90" both give 90
        // s.
        value = value * 60.0 + part.value;
        if (colon == std::string_view::npos)
            return value;
        from = colon + 1;
    }
}

std::vector<std::string> split_csv_line (std::string_view line)
{
    // Starts with one empty field, so an empty line yields one field and a trailing comma yields
    // an empty last one.
    std::vector<std::string> fields (1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i)
    {
        const char c = line[i];
        if (quoted)
        {
            if (c != '"')
                fields.back() += c;
            else if (i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += line[++i];
            else
                quoted = false;
        }
        else if (c == '"')
            quoted = true;
        else if (c == ',')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

std::string csv_colour (const std::optional<std::string>& colour)
{
    if (! colour)
        return {};
    // The '#' is optional in the input: it is taken off here and put back for the check, so
    // "#ff8800" and "ff8800" both give FF8800. An absent or invalid colour leaves the field empty.
    std::string digits = colour->starts_with ('#') ? colour->substr (1) : *colour;
    if (! is_hex_colour ("#" + digits))
        return {};
    std::transform (digits.begin(), digits.end(), digits.begin(), [] (char c) { return c >= 'a' && c <= 'f' ? static_cast<char> (c - 'a' + 'A') : c; });
    return digits;
}

std::string reaper_csv_text (const std::vector<ReaperRow>& rows)
{
    std::string text = std::string (reaper_csv_header) + "\r\n";
    for (const ReaperRow& row : rows)
        text += row_line (row);
    return text;
}

std::vector<ReaperRow> read_reaper_csv (std::string_view text)
{
    const std::vector<std::string_view> lines = crlf_lines (text);
    if (lines.empty() || lines.front() != reaper_csv_header)
        throw std::invalid_argument ("The first line must be the header row: " + std::string (reaper_csv_header));
    std::vector<ReaperRow> rows;
    // The check above guarantees at least the header line, so the subtraction cannot wrap.
    rows.reserve (lines.size() - 1);
    for (std::size_t i = 1; i < lines.size(); ++i)
        rows.push_back (read_row (lines[i]));
    return rows;
}

} // namespace velmora
