#pragma once

// The tempo of a span of a map and its text, as the tempo reports and facts name it.

#include <optional>
#include <string>

namespace velmora
{

struct BeatMap;

/** "120 BPM": no decimals, halves to even on the exact value. */
[[nodiscard]] std::string bpm_text (double bpm);

/** The median BPM (the mean of the middle two for an even count) of the tempo segments that
    start in t0 - 1e-9 .. t1; when none does, that of the first segment holding t0 (t0 from its
    start, below its end); none when there is neither. */
[[nodiscard]] std::optional<double> median_beat_in (const BeatMap& map, double t0, double t1);

} // namespace velmora
