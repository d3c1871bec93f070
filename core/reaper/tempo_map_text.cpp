/*
 * Turns a project's tempo markers into one line of text, reads such text back, and tells whether
 * two texts describe the same map. Each marker becomes five values parted by spaces and closed by
 * a semicolon: time, bpm, numerator, denominator and the linear flag. Comparing goes by value with
 * a small tolerance, not by characters. The writer, the parser and the comparison must keep the
 * same order of fields.
 */
#include "core/reaper/apply_record.h"

#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace velmora::reaper
{
namespace
{

bool is_space (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// from_chars, so that the reading never depends on the locale.
/** Reads one whitespace-led value from the front of text and drops it; false when unreadable. */
template <typename Value>
bool read_value (std::string_view& text, Value& value)
{
    // from_chars does not skip leading whitespace, so that is done first.
    std::size_t start = 0;
    while (start < text.size() && is_space (text[start]))
        ++start;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    const auto result = std::from_chars (first, last, value);
    // The value must end at whitespace or at the end of the text: reading "4.5" as an integer
    // stops at the point and is refused. On failure the text is left as it was.
    if (result.ec != std::errc() || (result.ptr != last && ! is_space (*result.ptr)))
        return false;
    text.remove_prefix (static_cast<std::size_t> (result.ptr - text.data()));
    return true;
}

// True for an empty piece too, such as the one after the last semicolon.
bool only_spaces (std::string_view text)
{
    for (const char c : text)
        if (c != ' ')
            return false;
    return true;
}

} // namespace

// A marker at 2 s with 96.5 bpm in 3/4, not linear, gives "2.000000000 96.500000000 3 4 0;". Its
// measure and beat are not written.
std::string tempo_map_text (Project& project)
{
    std::string text;
    const int count = project.count_tempo_markers();
    for (int index = 0; index < count; ++index)
    {
        const auto marker = project.tempo_marker (index);
        text += py_fixed (marker.time, 9);
        text += ' ';
        text += py_fixed (marker.bpm, 9);
        text += ' ';
        text += std::to_string (marker.numerator);
        text += ' ';
        text += std::to_string (marker.denominator);
        text += ' ';
        text += marker.linear ? '1' : '0';
        text += ';';
    }
    return text;
}

ParsedTempoMap parse_tempo_map_text (std::string_view text)
{
    ParsedTempoMap parsed;
    for (const auto& piece : split_text (text, ';'))
    {
        if (only_spaces (piece))
            continue;
        TempoMapPoint point;
        std::string_view rest = piece;
        const bool read = read_value (rest, point.time) && read_value (rest, point.bpm)
                          && read_value (rest, point.numerator) && read_value (rest, point.denominator)
                          && read_value (rest, point.linear);
        if (! read)
            parsed.valid = false;
        // An unreadable piece still adds its point, with whatever was read before the failure, so
        // the points are to be trusted only while valid holds.
        parsed.points.push_back (point);
    }
    return parsed;
}

bool same_tempo_map (std::string_view a, std::string_view b)
{
    return same_tempo_map (a, parse_tempo_map_text (b));
}

// Walks the first text piece by piece against the parsed points, so one parsed map can be compared
// with many texts. A map marked invalid equals nothing.
bool same_tempo_map (std::string_view a, const ParsedTempoMap& b)
{
    if (! b.valid)
        return false;
    std::size_t count = 0;
    for (std::size_t start = 0; start < a.size();)
    {
        // Without a further semicolon find gives npos, and min turns that into the end of the
        // text; the last piece needs no closing mark.
        const auto end = std::min (a.find (';', start), a.size());
        std::string_view rest = a.substr (start, end - start);
        start = end + 1;
        if (only_spaces (rest))
            continue;
        // Checked before the point is fetched, since a longer first text would index past the end.
        if (count == b.points.size())
            return false;
        TempoMapPoint p;
        if (! (read_value (rest, p.time) && read_value (rest, p.bpm) && read_value (rest, p.numerator)
               && read_value (rest, p.denominator) && read_value (rest, p.linear)))
            return false;
        const auto& q = b.points[count++];
        // Times and tempos may differ by up to 1e-6: 120.0000005 matches 120, 120.00001 does not.
        if (std::abs (p.time - q.time) > 1e-6 || std::abs (p.bpm - q.bpm) > 1e-6 || p.numerator != q.numerator
            || p.denominator != q.denominator || p.linear != q.linear)
            return false;
    }
    // Catches a first text that ends early, when every piece so far matched.
    return count == b.points.size();
}

} // namespace velmora::reaper
