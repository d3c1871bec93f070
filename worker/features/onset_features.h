#pragma once

// The onset curves the bar decoder reads (spectral flux at hop 64) and the song's level gain,
// which scales the spectra of the drum-hit lanes.

#include "core/spectral/spectral_records.h"

#include <cstdint>
#include <span>
#include <vector>

namespace velmora
{

/** The signal widened to doubles with 512 zeros before it and 512 samples reflected after it
    (the last sample not repeated), n + 1024 values in all.
    @throws TooShortError below 513 samples. */
[[nodiscard]] std::vector<double> lane_pad (std::span<const float> signal);

/** The level gain of a lane-padded signal over `frames` frames at hop 256: 0.19 over the
    energy-weighted RMS level of the frames (the root of the sum of squared frame energies over
    the sum of frame energies); 0 for silence. The padded signal must hold every frame. The frame
    energies are measured on up to `threads` threads (0: one per processor core); the result does
    not depend on the count.
    @throws std::logic_error when a frame reaches past the padded signal. */
[[nodiscard]] double level_gain (std::span<const double> padded, std::uint64_t frames, unsigned threads = 0);

/** level_gain of the lane-padded signal over its n / 256 + 1 frames, on up to `threads` threads
    (0: one per processor core).
    @throws TooShortError below 513 samples. */
[[nodiscard]] double song_level_gain (std::span<const float> signal, unsigned threads = 0);

/** The onset curves of the signal at 22050 Hz: n / 64 + 1 frames, each the growth of
    log1p(100 x magnitude) over the last 4 frames summed over 30..11000 Hz (onset) and
    30..200 Hz (onsetLow); frames 0 to 3 are 0. With a known gain, also the same flux of the
    gain-scaled spectrum (laneFlux, unrounded). Blocks of frames are computed on up to `threads`
    threads (0: one per processor core); the values do not depend on the count.
    @throws TooShortError below 513 samples. */
[[nodiscard]] OnsetFeatures onset_features (std::span<const float> signal, const LevelGain& gain,
                                            unsigned threads = 0);

} // namespace velmora
