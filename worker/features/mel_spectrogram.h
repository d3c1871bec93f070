#pragma once

#include "core/spectral/spectral_records.h"

#include <cstdint>
#include <span>

namespace velmora
{

/** The 128-band log-mel spectrogram the beat model reads: n / 441 + 1 frames for n samples at
    22050 Hz, frame f centred on sample 441 f, each value log1p(1000 x band energy). Blocks of
    frames are computed on up to `threads` threads (0: one per processor core); the values do
    not depend on the count.
    @throws TooShortError below 513 samples. */
[[nodiscard]] MelSpectrogram mel_spectrogram (std::span<const float> signal, unsigned threads = 0);

/** The 32 sound bands of a spectrogram of `frames` frames: each the mean of four neighbouring
    mel bands, 50 rows a second.
    @throws std::invalid_argument "The spectrogram has V values, not F rows of 128." when the
    value count is not frames x 128. */
[[nodiscard]] MelBands mel_bands (std::span<const float> values, std::uint64_t frames);

} // namespace velmora
