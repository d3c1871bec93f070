#pragma once

// Timecodes and typed times as text: what the marker list shows and accepts, and
// what the settings keep as the start timecode.

#include "core/time/timecode.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmora
{

/** "HH:MM:SS:FF" with at least two digits a number ("-" in front when negative; hours
    are not limited); ';' before the frames at a drop-frame rate. The rate index only
    picks the separator.
    @throws std::out_of_range for a rate index that is not 0 to 6. */
[[nodiscard]] std::string format_timecode (const Timecode& timecode, int rate_index);

/** The timecode text of a song time under the settings.
    @throws std::out_of_range for a rate index that is not 0 to 6. */
[[nodiscard]] std::string format_time_as_timecode (double time_seconds, const TimecodeSettings& settings);

/** A typed timecode: blanks and tabs around it ignored, an optional '-' or '+', then four
    parts of 1 to 12 digits separated by ':' or ';' in any mix, minutes and seconds at most
    59, frames below the rate's nominal frames per second. All zeros is never negative.
    Nothing for any other text.
    @throws std::out_of_range for a rate index that is not 0 to 6. */
[[nodiscard]] std::optional<Timecode> parse_timecode (std::string_view text, int rate_index);

/** A typed song time in seconds: "83.5", "1:23.5", "1:00:00" (',' works as '.'), or a
    timecode measured from the settings' start timecode. Nothing for any other text,
    including a leading '-' on a time that is not a timecode.
    @throws std::out_of_range for a rate index that is not 0 to 6. */
[[nodiscard]] std::optional<double> parse_time_text (std::string_view text, const TimecodeSettings& settings);

/** The settings with the typed start timecode (a timecode, or a typed time that may be
    negative), snapped to a whole frame; rate and rounding kept. Nothing when the text
    does not parse or the start lies more than 100 hours from zero.
    @throws std::out_of_range for a rate index that is not 0 to 6. */
[[nodiscard]] std::optional<TimecodeSettings> parse_start_timecode (const TimecodeSettings& settings,
                                                                    std::string_view text);

} // namespace velmora
