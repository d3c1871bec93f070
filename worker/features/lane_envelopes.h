#pragma once

// The drum-hit lane envelopes: each magnitude spectrum at hop 256 is split into a percussive
// and a harmonic part (a median over time on a coarse grid, a median over frequency, a soft
// mask), and the growth of the log spectrum is summed over seven bands.

#include "core/spectral/spectral_records.h"

#include <array>
#include <cstdint>
#include <span>

namespace velmora
{

/** The fifth smallest of nine values. */
[[nodiscard]] float median_of_9 (std::array<float, 9> values) noexcept;

/** The spectra of frames [first, end) of a lane-padded signal of `total_frames` frames at hop
    256, scaled by `gain`: magnitudes M, percussive part P and harmonic part R, 513 floats a
    frame. `first` must be a multiple of 4 and end at most total_frames; the frames around the
    block that the time median needs are computed as well.
    @throws std::logic_error when the block is not inside the signal or first is not a
    multiple of 4. */
[[nodiscard]] SpectraBlock split_harmonic_percussive (std::span<const double> padded, double gain,
                                                      std::uint64_t first, std::uint64_t end,
                                                      std::uint64_t total_frames);

/** The eight lane envelopes of the signal at 22050 Hz scaled by the song's level gain,
    n / 256 + 1 frames each; all zeros when the gain is not greater than 0. Blocks of frames are
    computed on up to `threads` threads (0: one per processor core); the values do not depend on
    the count.
    @throws TooShortError below 513 samples. */
[[nodiscard]] LaneBands lane_bands (std::span<const float> signal, double gain, unsigned threads = 0);

} // namespace velmora
