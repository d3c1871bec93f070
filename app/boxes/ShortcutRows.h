#pragma once

// The rows of the keyboard shortcuts card.

#include <string>
#include <utility>
#include <vector>

namespace vm_app
{

/** One shortcut row: the keys and what they do. */
using ShortcutRow = std::pair<std::string, std::string>;

/** The nudge sizes of the arrow keys, in seconds. */
struct NudgeSizes
{
    double normal = 0.01;
    double large = 0.1;
    double fine = 0.001;
};

/** seconds x 1000 as text: the whole number when within 1e-6 of one, else exactly two
    decimals ("10", "1.50"); never depends on the locale. */
[[nodiscard]] std::string millisecondsText (double seconds);

/** The 30 rows of the card, top to bottom; row 8 names the nudge sizes. */
[[nodiscard]] std::vector<ShortcutRow> makeShortcutRows (const NudgeSizes& nudge);

} // namespace vm_app
