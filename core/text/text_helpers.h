#pragma once

// Small texts for the user that several layers build the same way.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora
{

/** A bar number and a beat number, as re-analysis messages name a position. */
struct BarBeat
{
    std::int64_t bar = 0;
    std::int64_t beat = 0;
};

/** "bar 12 beat 3" in plain decimal, or "no beat" when there is no position. */
[[nodiscard]] std::string bar_beat_text (const std::optional<BarBeat>& position);

/** "1 marker", "0 markers", "2 markers": the count, a blank, and the singular noun only
    when the count is exactly 1. */
[[nodiscard]] std::string count_text (std::uint64_t count, std::string_view singular, std::string_view plural);

/** The UTF-8 text unchanged when it has at most max_characters code points (a maximum
    below 12 counts as 12), otherwise exactly that many: its first (max - 3) / 3, "...",
    and its last ones. Cuts fall between code points, never inside one. */
[[nodiscard]] std::string elide_middle (std::string_view text, std::size_t max_characters);

/** A time in seconds as "M:SS.mmm", or "H:MM:SS.mmm" from one hour on, rounded to the
    millisecond with halves away from zero; "-" in front when the time is below zero, even
    when it rounds to 0. A magnitude beyond the 64-bit millisecond range is shown as the
    largest one; NaN shows as 0:00.000. */
[[nodiscard]] std::string format_clock_time (double time_seconds);

/** The ASCII letters A-Z lowered; every other byte, UTF-8 included, unchanged. */
[[nodiscard]] constexpr char ascii_lower (char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c;
}

/** The text with ascii_lower applied to each byte. */
[[nodiscard]] std::string ascii_lower (std::string text);

} // namespace velmora
