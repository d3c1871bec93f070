#pragma once

// Small texts and values that the command checks build their sentences from.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora
{

/** A time with exactly three decimals and " s": "12.500 s" (ties to even, "-" for a set sign
    bit). @throws std::runtime_error only for a magnitude whose text would exceed 512 bytes. */
[[nodiscard]] std::string seconds_text (double time_seconds);

/** The bare noun for a count of exactly 1, else the count, a blank, the noun and "s":
    "marker", "0 markers", "3 markers". */
[[nodiscard]] std::string count_noun (std::uint64_t count, std::string_view noun);

/** The colour with the letters a to f raised to A to F (nothing else changes); none stays
    none. Every colour a command stores goes through it. */
[[nodiscard]] std::optional<std::string> upper_case_colour (const std::optional<std::string>& colour);

} // namespace velmora
