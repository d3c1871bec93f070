/*
 * Converts between seconds, signed frame counts and labels, with the frame count as the middle
 * step in both directions. Seconds use the exact rate fraction; labels use the nominal whole rate,
 * corrected at drop frame. The offset is added on the way from song time to frames and subtracted
 * on the way back.
 */
#include "core/time/timecode.h"

#include "core/time/frame_rate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora
{

namespace
{

// Ten minutes at 29.97 DF hold 17982 frames; each of their minutes but the first
// skips the labels 00 and 01, so 18 labels in all.
constexpr std::uint64_t drop_frames_per_ten_minutes = 17982;
// A minute that skips two labels holds 1800 - 2 frames.
constexpr std::uint64_t drop_frames_per_minute = 1798;

// This lies below 2^53, so whole counts up to here are exact as doubles.
constexpr double frame_count_limit = 9'000'000'000'000'000.0;

} // namespace

std::int64_t Timecode::to_frames (int rate_index) const
{
    const auto& rate = frame_rate_info (rate_index);

    // Parsed labels stay far inside 64 bits, but the fields are public: 128 bits and
    // saturation keep any hand-made value from overflowing.
    __extension__ typedef __int128 Wide;

    const Wide total_minutes = static_cast<Wide> (hours) * 60 + minutes;
    Wide frame = frames;
    // Without the move to 02, the skipped label 00:01:00;00 would count as 1798, a frame of the
    // minute before.
    if (rate.drop && seconds == 0 && total_minutes % 10 != 0 && frame < 2)
        frame = 2;

    Wide count = (total_minutes * 60 + seconds) * rate.nominal + frame;
    // Two labels go for each minute but every tenth: 00:10:00;00 is 18000 - 2 * (10 - 1) = 17982.
    if (rate.drop)
        count -= 2 * (total_minutes - total_minutes / 10);
    if (negative)
        count = -count;

    const Wide lowest = std::numeric_limits<std::int64_t>::min();
    const Wide highest = std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t> (std::clamp (count, lowest, highest));
}

double Timecode::to_seconds (const TimecodeSettings& settings) const
{
    const auto& rate = frame_rate_info (settings.rate);
    return static_cast<double> (to_frames (settings.rate)) * static_cast<double> (rate.denominator)
               / static_cast<double> (rate.numerator)
           - settings.offset;
}

std::int64_t seconds_to_frames (double time_seconds, const TimecodeSettings& settings)
{
    const auto& rate = frame_rate_info (settings.rate);
    // Added before the floor: 2.5 frames gives 3 to nearest and 2 down, while the small bias keeps
    // a quotient of 2.9999999 from falling to 2.
    const double bias = settings.rounding == timecode_rounding_nearest ? 0.5 : 0.000001;
    const double frames = std::floor (static_cast<double> (rate.numerator) * (time_seconds + settings.offset)
                                          / static_cast<double> (rate.denominator)
                                      + bias);

    // Both bounds come before the cast, which is undefined for a double outside the integer's
    // range.
    if (! (frames > -frame_count_limit)) // also NaN
        return -static_cast<std::int64_t> (frame_count_limit);
    if (frames > frame_count_limit)
        return static_cast<std::int64_t> (frame_count_limit);
    return static_cast<std::int64_t> (frames);
}

Timecode frames_to_timecode (std::int64_t frames, int rate_index)
{
    const auto& rate = frame_rate_info (rate_index);

    // Unsigned, so that the magnitude of the lowest 64-bit value and the labels added
    // at drop frame (about 0.1 %) cannot overflow.
    Timecode tc;
    tc.negative = frames < 0;
    std::uint64_t n = tc.negative ? std::uint64_t { 0 } - static_cast<std::uint64_t> (frames)
                                  : static_cast<std::uint64_t> (frames);

    if (rate.drop)
    {
        // Puts the skipped labels back: 18 for each full ten minutes, then 2 for each 1798 frames
        // past the first two. Frame 1800 gives (1800 - 2) / 1798 = 1, so n becomes 1802, label
        // 00:01:00;02. The test on rest keeps the unsigned subtraction from wrapping.
        const std::uint64_t tens = n / drop_frames_per_ten_minutes;
        const std::uint64_t rest = n % drop_frames_per_ten_minutes;
        n += 18 * tens;
        if (rest > 1)
            n += 2 * ((rest - 2) / drop_frames_per_minute);
    }

    const auto nominal = static_cast<std::uint64_t> (rate.nominal);
    const std::uint64_t total_seconds = n / nominal;
    tc.frames = static_cast<std::int32_t> (n % nominal);
    tc.seconds = static_cast<std::int32_t> (total_seconds % 60);
    tc.hours = static_cast<std::int64_t> (total_seconds / 3600);
    tc.minutes = static_cast<std::int32_t> (total_seconds / 60 - static_cast<std::uint64_t> (tc.hours) * 60);
    return tc;
}

Timecode time_to_timecode (double time_seconds, const TimecodeSettings& settings)
{
    return frames_to_timecode (seconds_to_frames (time_seconds, settings), settings.rate);
}

Timecode start_timecode (const TimecodeSettings& settings)
{
    return time_to_timecode (0.0, settings);
}

TimecodeSettings change_frame_rate (const TimecodeSettings& settings, int new_rate_index)
{
    const auto& new_rate = frame_rate_info (new_rate_index);

    TimecodeSettings changed = settings;
    changed.rate = new_rate_index;
    // Returning early keeps the offset as it is, where the steps below would snap it to a frame.
    if (new_rate_index == settings.rate)
        return changed;

    const auto& old_rate = frame_rate_info (settings.rate);
    Timecode start = start_timecode (settings);
    // Frame 12 at 24 fps becomes 25 * 12 / 24 = 12 at 25 fps.
    const std::int64_t scaled = std::int64_t { new_rate.nominal } * start.frames / old_rate.nominal;
    start.frames = static_cast<std::int32_t> (std::min<std::int64_t> (scaled, new_rate.nominal - 1));

    // With offset 0 the label's seconds count from zero, which makes them the new offset itself.
    changed.offset = start.to_seconds (TimecodeSettings { new_rate_index, 0.0, settings.rounding });
    return changed;
}

} // namespace velmora
