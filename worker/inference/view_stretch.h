#pragma once

// The time-stretched views of a song: the spectrogram stretched by a factor (below 1 gives more
// frames, the song played slower), and one view's values mapped back to the song's own frame
// grid. All interpolation is linear, in double precision, stored as 32-bit floats.

#include "core/spectral/spectral_records.h"

#include <cstdint>
#include <span>
#include <vector>

namespace velmora
{

/** The stretch factors of an analysis with `views` views: {1.0} for 1, {1.0, 0.96, 1.04} for 3.
    @throws std::invalid_argument "An analysis has 1 or 3 views, not " + views + "." otherwise. */
[[nodiscard]] std::vector<double> view_factors (std::uint64_t views);

/** Whether `views` is a view count an analysis may have (1 or 3). */
[[nodiscard]] bool is_view_count (std::uint64_t views) noexcept;

/** The frame count of `frames` frames stretched by `factor`: unchanged for exactly 1.0, else
    frames / factor rounded to the nearest whole number (ties to even) and at least 2.
    `factor` must be positive. */
[[nodiscard]] std::uint64_t stretched_frames (std::uint64_t frames, double factor);

/** The spectrogram stretched by `factor`: new frame i interpolates the old frames around
    min(i x factor, N - 1).
    @throws std::invalid_argument "stretch_spectrogram: the spectrogram holds no frames of 128
    values." when it has no frames or its values are not frames x 128. */
[[nodiscard]] MelSpectrogram stretch_spectrogram (const MelSpectrogram& spectrogram, double factor);

/** One view's values (frames of the spectrogram stretched by `factor`) on the grid of the
    song's `frames` frames: for exactly 1.0 the first min(values, frames) values unchanged; else
    frame i interpolates the view at i / factor, holding the last value past its end.
    @throws std::invalid_argument "map_back: the view has no values." for an empty view and a
    factor other than 1.0. */
[[nodiscard]] std::vector<float> map_back (std::span<const float> values, std::uint64_t frames, double factor);

/** The frame-by-frame mean of equally long views, added in double precision in view order.
    @throws std::invalid_argument "average_views: there is no view." or "average_views: the
    views differ in length.". */
[[nodiscard]] std::vector<float> average_views (const std::vector<std::vector<float>>& views);

} // namespace velmora
