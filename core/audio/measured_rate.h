#pragma once

// The sample rates whose sound is measured: the song's structure features and the helper's
// analysis. A file may declare any rate at all; buffers and resampling sized from one far
// outside these would take gigabytes (a made-up gigahertz) or make millions of frames of
// nothing (a few hertz). Such audio still plays; it is only not measured.

#include <string>
#include <string_view>

namespace velmora
{

inline constexpr double lowest_measured_rate = 1000.0;
inline constexpr double highest_measured_rate = 768000.0;

[[nodiscard]] constexpr bool is_measured_rate (double hz) noexcept
{
    return hz >= lowest_measured_rate && hz <= highest_measured_rate;
}

/** subject + " declares a sample rate of <hz> Hz, outside the 1 kHz to 768 kHz whose sound can
    be measured.", the rate as a whole number when it is one. */
[[nodiscard]] std::string unmeasured_rate_sentence (std::string_view subject, double hz);

} // namespace velmora
