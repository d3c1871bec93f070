#pragma once

// How the rule checks write values into their messages, so that every group words them alike.

#include "core/beatmap/grid_position.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velmora
{

/** The value with exactly 6 decimals ("30.000000"): how messages write times in seconds (they
    add " s" themselves), beat fractions and the vocals' sure. */
[[nodiscard]] std::string six_decimals (double value);

/** "bar 12, beat 3, fraction 0.250000", or "none (on no beat)" without a position. */
[[nodiscard]] std::string position_text (const std::optional<GridPosition>& position);

/** "[-2.5, 1.0]": each number in its shortest round-trip form; "[]" when empty. */
[[nodiscard]] std::string number_list_text (std::span<const double> values);

/** "[3, 3, 2]" in decimal; "[]" when empty. */
[[nodiscard]] std::string whole_list_text (std::span<const std::int64_t> values);

} // namespace velmora
