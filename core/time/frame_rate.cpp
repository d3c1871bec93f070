/*
 * Looks frame rates up in one constant table and matches typed names against it. The row number is
 * the rate's identity, so names, exact rates and parsing all go through the same range-checked
 * lookup.
 */
#include "core/time/frame_rate.h"

#include "core/time/text_parts.h"

#include <array>
#include <stdexcept>

namespace velmora
{

namespace
{

// The two 29.97 rows share the exact rate 30000/1001 and count 30 labels a second; only the drop
// flag tells their counting apart.
constexpr std::array<FrameRate, frame_rate_count> frame_rates { {
    { "24",        "24",      24, 24,    1,    false },
    { "25",        "25",      25, 25,    1,    false },
    { "29.97 DF",  "29.97df", 30, 30000, 1001, true },
    { "29.97 NDF", "29.97",   30, 30000, 1001, false },
    { "30",        "30",      30, 30,    1,    false },
    { "50",        "50",      50, 50,    1,    false },
    { "60",        "60",      60, 60,    1,    false },
} };

} // namespace

const FrameRate& frame_rate_info (int index)
{
    if (index < 0 || index >= frame_rate_count)
        throw std::out_of_range ("The frame-rate index " + std::to_string (index)
                                 + " is not one of the table's rows 0 to 6.");
    return frame_rates[static_cast<std::size_t> (index)];
}

std::string frame_rate_name (int index)
{
    const auto& rate = frame_rate_info (index);
    // Both 29.97 labels end in DF or NDF, so appending " fps" would put it after that suffix.
    if (rate.numerator == 30000)
        return rate.drop ? "29.97 fps DF" : "29.97 fps NDF";
    return std::string (rate.label) + " fps";
}

double frame_rate_fps (int index)
{
    const auto& rate = frame_rate_info (index);
    return static_cast<double> (rate.numerator) / static_cast<double> (rate.denominator);
}

std::optional<int> parse_frame_rate (std::string_view text)
{
    const auto name = time_text::trim_blanks (text);
    for (int i = 0; i < frame_rate_count; ++i)
    {
        const auto& rate = frame_rate_info (i);
        if (name == rate.id || name == rate.label || name == frame_rate_name (i))
            return i;
    }
    // No row holds this spelling, so it is matched apart and gives the drop-frame row.
    if (name == "29.97 drop")
        return 2;
    return std::nullopt;
}

} // namespace velmora
