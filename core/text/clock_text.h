#pragma once

#include <string>

namespace velmora
{

/** A time as minutes, a colon and two-digit seconds with the given decimals (0 to 9; others
    are clamped into that range): "1:15.3" for (75.25, 1), "62:05.500" for (3725.5, 3). The
    minutes are not limited to 59 (there is no hours field). The time is rounded to the last
    decimal with halves going up; a negative time, NaN or an infinity shows as zero ("0:00.0").
    The digits never depend on the locale. */
[[nodiscard]] std::string format_clock (double seconds, int decimals);

/** A time as hours, two-digit minutes and two-digit seconds with the given decimals (0 to 9;
    others are clamped into that range): "0:01:23.500" for (83.5, 3), "1:02:05.3" for
    (3725.25, 1). The magnitude is rounded to the last decimal with halves going up; "-" stands
    in front of a negative time that does not round to 0. The hours are not limited. NaN or an
    infinity shows as zero. The digits never depend on the locale. */
[[nodiscard]] std::string clock_text (double seconds, int decimals);

} // namespace velmora
