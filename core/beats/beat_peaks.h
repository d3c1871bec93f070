#pragma once

// Peaks of the quantised beat evidence: the model's own opinion of where beats lie.

#include "core/params/decoder_params.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora
{

/** One peak of the beat codes. */
struct BeatPeak
{
    std::int64_t frame = 0; ///< centre frame of the peak's group of local maxima
    std::int32_t code = 0;  ///< highest beat code in the group, 0 to 255
    double time = 0.0;      ///< seconds; the sub-frame centroid, or the centre frame's time
};

/** The peaks of the beat codes, in frame order. A frame is a local maximum when its PB is at
    least p_min and no code within three frames either side is higher (flat tops count);
    maxima at most three frames apart form one group, whose centre frame and code make the
    peak. fps is the evidence's frame rate (frames a second).
    The set's PB table must hold 256 entries (DecoderParams::check). */
[[nodiscard]] std::vector<BeatPeak> find_beat_peaks (std::span<const std::uint8_t> codes, double fps,
                                                     const DecoderParams& params);

/** The times of the peaks, ascending. */
[[nodiscard]] std::vector<double> peak_times (std::span<const BeatPeak> peaks);

/** Index of the peak nearest to time x among peaks in time order: of the last peak before x
    and the first at or after it, the later one only when strictly nearer. Nothing when there
    are no peaks. */
[[nodiscard]] std::optional<std::size_t> nearest_peak (std::span<const BeatPeak> peaks, double x);

} // namespace velmora
