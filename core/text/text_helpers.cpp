/*
 * Builds short display strings from a letter case change, a position, a count, a long text or a
 * time. The functions share no state and can be called in any order. elide_middle alone depends on
 * UTF-8 structure: utf8_length decides whether to cut, and a list of code point starts places the
 * cuts.
 */
#include "core/text/text_helpers.h"

#include "core/text/utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace velmora
{

std::string ascii_lower (std::string text)
{
    for (char& c : text)
        c = ascii_lower (c);
    return text;
}

std::string bar_beat_text (const std::optional<BarBeat>& position)
{
    if (! position)
        return "no beat";
    return "bar " + std::to_string (position->bar) + " beat " + std::to_string (position->beat);
}

std::string count_text (std::uint64_t count, std::string_view singular, std::string_view plural)
{
    std::string text = std::to_string (count);
    text += ' ';
    text += count == 1 ? singular : plural;
    return text;
}

std::string elide_middle (std::string_view text, std::size_t max_characters)
{
    const std::size_t limit = std::max<std::size_t> (max_characters, 12);
    if (utf8_length (text) <= limit)
        return std::string (text);

    std::vector<std::size_t> starts; // byte position of each code point
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char> (text[i]) & 0xC0u) != 0x80u)
            starts.push_back (i);

    // At the smallest limit, 12, head is 3 and tail is 6, which with the three dots makes 12. That
    // minimum also keeps the unsigned limit - 3 from wrapping.
    const std::size_t head = (limit - 3) / 3;
    const std::size_t tail = limit - 3 - head;

    // The starts are found with the same test as utf8_length, so there are more than limit of them
    // here and both indexes stay in range.
    std::string shortened (text.substr (0, starts[head]));
    shortened += "...";
    shortened += text.substr (starts[starts.size() - tail]);
    return shortened;
}

std::string format_clock_time (double time_seconds)
{
    // std::round rounds halves away from zero. A NaN or a magnitude past 64 bits of
    // milliseconds would make the conversion undefined, so those are pinned first.
    const double rounded = std::round (std::fabs (time_seconds) * 1000.0);
    long long ms = 0;
    // As a double this constant is 2^63, the first value too large for long long, hence >=. NaN
    // fails both comparisons and leaves ms at 0.
    if (rounded >= 9223372036854775807.0)
        ms = std::numeric_limits<long long>::max();
    else if (rounded > 0.0)
        ms = static_cast<long long> (rounded);

    const long long hours = ms / 3600000;
    // For 3725.5 s, ms is 3725500: hours 1, minutes 62 - 60 = 2, seconds 5, millis 500.
    const long long minutes = ms / 60000 - hours * 60;
    const long long seconds = (ms / 1000) % 60;
    const long long millis = ms % 1000;
    const char* const sign = time_seconds < 0.0 ? "-" : "";

    char buffer[64];
    if (hours > 0)
        std::snprintf (buffer, sizeof buffer, "%s%lld:%02lld:%02lld.%03lld", sign, hours, minutes, seconds, millis);
    else
        std::snprintf (buffer, sizeof buffer, "%s%lld:%02lld.%03lld", sign, minutes, seconds, millis);
    return buffer;
}

} // namespace velmora
