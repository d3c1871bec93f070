/*
 * Writes timecodes as text and reads typed times back. Parsing trims, then splits at the
 * separators, and the number of parts decides the reading: four make a timecode, one to three a
 * plain time. Bad text gives an empty optional, while a bad rate index throws whatever the text.
 * The start timecode goes through the same parsers with the offset set to zero.
 */
#include "core/time/timecode_text.h"

#include "core/numbers/reference_numbers.h"
#include "core/time/frame_rate.h"
#include "core/time/text_parts.h"

#include <cmath>
#include <string>

namespace velmora
{

namespace
{

constexpr double start_limit_seconds = 360000.0; // 100 hours
constexpr std::size_t seconds_text_limit = 24;

void append_two_digits (std::string& text, std::int64_t value)
{
    // Pads 5 to "05"; a larger value such as 120 hours is written whole.
    if (value >= 0 && value < 10)
        text += '0';
    text += std::to_string (value);
}

// The seconds part of a typed time: digits with at most one '.' or ',', read as the
// nearest double.
std::optional<double> read_seconds (std::string_view part)
{
    std::string text (part);
    std::size_t points = 0;
    for (auto& c : text)
    {
        if (c == ',')
            c = '.';
        if (c == '.')
            ++points;
        else if (c < '0' || c > '9')
            return std::nullopt;
    }
    // The length is checked before leading zeros are stripped, so they count towards the limit.
    if (text.empty() || text == "." || points > 1 || text.size() > seconds_text_limit)
        return std::nullopt;

    // Strips needless leading zeros, then gives a point a digit on both sides: "007," becomes
    // "7.0" and ".5" becomes "0.5".
    while (text.size() >= 2 && text[0] == '0' && text[1] != '.')
        text.erase (0, 1);
    if (text.front() == '.')
        text.insert (0, 1, '0');
    if (text.back() == '.')
        text += '0';

    const auto parsed = parse_double (text);
    if (! parsed.ok || ! std::isfinite (parsed.value))
        return std::nullopt;
    return parsed.value;
}

} // namespace

std::string format_timecode (const Timecode& timecode, int rate_index)
{
    const bool drop = frame_rate_info (rate_index).drop;

    std::string text;
    if (timecode.negative)
        text += '-';
    append_two_digits (text, timecode.hours);
    text += ':';
    append_two_digits (text, timecode.minutes);
    text += ':';
    append_two_digits (text, timecode.seconds);
    text += drop ? ';' : ':';
    append_two_digits (text, timecode.frames);
    return text;
}

std::string format_time_as_timecode (double time_seconds, const TimecodeSettings& settings)
{
    return format_timecode (time_to_timecode (time_seconds, settings), settings.rate);
}

std::optional<Timecode> parse_timecode (std::string_view text, int rate_index)
{
    const auto nominal = frame_rate_info (rate_index).nominal;

    auto rest = time_text::trim_blanks (text);
    bool negative = false;
    if (! rest.empty() && (rest.front() == '-' || rest.front() == '+'))
    {
        negative = rest.front() == '-';
        rest.remove_prefix (1);
    }

    const auto parts = time_text::split_fields (rest);
    if (parts.size() != 4)
        return std::nullopt;

    const auto hours = time_text::read_digits (parts[0]);
    const auto minutes = time_text::read_digits (parts[1]);
    const auto seconds = time_text::read_digits (parts[2]);
    const auto frames = time_text::read_digits (parts[3]);
    if (! hours || ! minutes || ! seconds || ! frames)
        return std::nullopt;
    // Checked on the 64-bit values, before the casts below narrow them.
    if (*minutes > 59 || *seconds > 59 || *frames >= nominal)
        return std::nullopt;

    Timecode tc;
    tc.hours = *hours;
    tc.minutes = static_cast<std::int32_t> (*minutes);
    tc.seconds = static_cast<std::int32_t> (*seconds);
    tc.frames = static_cast<std::int32_t> (*frames);
    // Equality compares the sign too, so "-00:00:00:00" must drop it to equal plain zero.
    tc.negative = negative && (tc.hours != 0 || tc.minutes != 0 || tc.seconds != 0 || tc.frames != 0);
    return tc;
}

std::optional<double> parse_time_text (std::string_view text, const TimecodeSettings& settings)
{
    (void) frame_rate_info (settings.rate); // the same refusal whatever the text

    const auto trimmed = time_text::trim_blanks (text);
    if (trimmed.empty())
        return std::nullopt;

    const auto parts = time_text::split_fields (trimmed);
    if (parts.size() == 4)
    {
        const auto tc = parse_timecode (trimmed, settings.rate);
        if (! tc)
            return std::nullopt;
        // The offset is subtracted here: at 25 fps with an offset of 3600, "01:00:10:00" gives 10
        // seconds.
        return tc->to_seconds (settings);
    }
    // A ';' belongs to timecodes alone, so "1;23" is refused rather than read as minutes and
    // seconds.
    if (parts.size() > 4 || trimmed.find (';') != std::string_view::npos)
        return std::nullopt;

    double whole = 0.0;
    // Gathers the parts before the last as minutes: "1:00:00" makes 1, then 60, and the return
    // gives 60 * 60 + 0 = 3600. These parts are not held to 59, so "90:00" is 5400.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
    {
        const auto value = time_text::read_digits (parts[i]);
        if (! value)
            return std::nullopt;
        whole = whole * 60.0 + static_cast<double> (*value);
    }

    const auto seconds = read_seconds (parts.back());
    // Seconds must stay below 60 only behind a minutes part; "83.5" alone is accepted.
    if (! seconds || (parts.size() > 1 && ! (*seconds < 60.0)))
        return std::nullopt;
    return whole * 60.0 + *seconds;
}

std::optional<TimecodeSettings> parse_start_timecode (const TimecodeSettings& settings, std::string_view text)
{
    const auto trimmed = time_text::trim_blanks (text);
    TimecodeSettings unshifted = settings;
    // The typed start is measured from zero, so the old offset must not be subtracted from it.
    unshifted.offset = 0.0;

    std::optional<double> start;
    // A timecode reads its own sign, so it is tried first. A plain time refuses '-', so the sign
    // is taken off and the result negated: "-1:30" gives -90.
    if (const auto tc = parse_timecode (trimmed, settings.rate))
        start = tc->to_seconds (unshifted);
    else if (! trimmed.empty() && trimmed.front() == '-')
    {
        if (const auto magnitude = parse_time_text (trimmed.substr (1), unshifted))
            start = -*magnitude;
    }
    else
        start = parse_time_text (trimmed, unshifted);

    if (! start || ! std::isfinite (*start) || std::fabs (*start) > start_limit_seconds)
        return std::nullopt;

    // Snap to a whole frame so that the start timecode shown is exactly the one kept.
    TimecodeSettings shifted = settings;
    shifted.offset = *start;
    TimecodeSettings result = settings;
    // At 24 fps to nearest, a typed 0.51 is 12.24 frames, so song time 0 gets frame 12 and the
    // offset kept is 0.5.
    result.offset = start_timecode (shifted).to_seconds (unshifted);
    return result;
}

} // namespace velmora
