#pragma once

// Song times (seconds) as SMPTE-style timecodes at one of the seven frame rates,
// with a start timecode and a rounding rule chosen by the user. At 29.97 DF some
// labels are skipped, so a timecode is a label and differs from the frame count.

#include <cstdint>

namespace velmora
{

/** TimecodeSettings::rounding: a time goes to the nearest frame, halves up. */
inline constexpr std::int32_t timecode_rounding_nearest = 0;
/** TimecodeSettings::rounding (any value but 0): a time goes to the frame that has
    begun, with a tolerance of one millionth of a frame. */
inline constexpr std::int32_t timecode_rounding_down = 1;

/** How song times become timecodes. */
struct TimecodeSettings
{
    std::int32_t rate = 0;       ///< frame-rate index, 0 to 6
    double offset = 0.0;         ///< seconds added to a song time before counting frames
    std::int32_t rounding = timecode_rounding_nearest;
};

/** One timecode label; the fields hold the magnitude and `negative` the sign. */
struct Timecode
{
    bool negative = false;
    std::int64_t hours = 0;      ///< not wrapped at 24
    std::int32_t minutes = 0;    ///< 0 to 59
    std::int32_t seconds = 0;    ///< 0 to 59
    std::int32_t frames = 0;     ///< 0 to nominal - 1

    /** The signed frame count of this label at a rate; the labels that drop-frame
        counting skips count as frame 02 of their minute. A count beyond 64 bits
        (only from hand-made fields) saturates.
        @throws std::out_of_range for a rate index that is not 0 to 6. */
    [[nodiscard]] std::int64_t to_frames (int rate_index) const;

    /** The song time in seconds of this label under the settings.
        @throws std::out_of_range for a rate index that is not 0 to 6. */
    [[nodiscard]] double to_seconds (const TimecodeSettings& settings) const;

    bool operator== (const Timecode&) const = default;
};

/** floor (numerator * (time + offset) / denominator + b), b = 0.5 for nearest and
    0.000001 for down, clamped to +-9e15; NaN gives -9e15.
    @throws std::out_of_range for a rate index that is not 0 to 6. */
[[nodiscard]] std::int64_t seconds_to_frames (double time_seconds, const TimecodeSettings& settings);

/** The label of a signed frame count at a rate.
    @throws std::out_of_range for a rate index that is not 0 to 6. */
[[nodiscard]] Timecode frames_to_timecode (std::int64_t frames, int rate_index);

/** The label of a song time under the settings.
    @throws std::out_of_range for a rate index that is not 0 to 6. */
[[nodiscard]] Timecode time_to_timecode (double time_seconds, const TimecodeSettings& settings);

/** The label of song time 0 under the settings.
    @throws std::out_of_range for a rate index that is not 0 to 6. */
[[nodiscard]] Timecode start_timecode (const TimecodeSettings& settings);

/** The settings at another rate that keep the start timecode's hours, minutes and
    seconds, its frames moved to the same fraction of a second (truncated).
    @throws std::out_of_range for a rate index that is not 0 to 6. */
[[nodiscard]] TimecodeSettings change_frame_rate (const TimecodeSettings& settings, int new_rate_index);

} // namespace velmora
