#pragma once

// The mono signals the analysis is computed from: the decoded audio checked, mixed down to one
// channel and brought to 22050 Hz (mel spectrogram, onsets, drum lanes) or 16000 Hz in the
// 16-bit sample range (singing model).

#include "core/audio/pcm_audio.h"
#include "core/spectral/resampler.h"

#include <cstdint>
#include <span>
#include <vector>

namespace velmora
{

/** Whether no value is NaN or infinite (true for no values). */
[[nodiscard]] bool all_finite (std::span<const double> values) noexcept;
[[nodiscard]] bool all_finite (std::span<const float> values) noexcept;

/** One value a frame: the pairwise sum of the frame's channels divided by the channel count,
    so one channel comes back unchanged (even a -0.0) and two give ((-0.0 + l) + r) / 2.
    @throws std::logic_error when the audio has no channels but frames, or fewer samples than
    frames x channels. */
[[nodiscard]] std::vector<double> downmix_to_mono (const PcmAudio& audio);

/** downmix_to_mono's values of frames first to first + count - 1, written into `into`.
    @throws std::logic_error when the audio has no channels, or fewer samples than those frames
    need. */
void downmix_frames (const PcmAudio& audio, std::uint64_t first, std::size_t count, double* into);

/** Each value rounded to the nearest float. */
[[nodiscard]] std::vector<float> to_float_samples (std::span<const double> signal);

/** The signal at 22050 Hz as floats; not resampled when rate_hz is already 22050.
    @throws AudioError "The audio has no sample rate." for a rate of 0, or the resampler's. */
[[nodiscard]] std::vector<float> mono_at_22050 (std::span<const double> signal, std::uint32_t rate_hz,
                                                const Resampler& resampler);

/** The signal at 16000 Hz (not resampled when already there), each value x as the float of
    x x 32768 rounded half to even and clamped to -32768..32767.
    @throws AudioError "The audio has no sample rate." for a rate of 0, or the resampler's. */
[[nodiscard]] std::vector<float> mono_at_16000 (std::span<const double> signal, std::uint32_t rate_hz,
                                                const Resampler& resampler);

/** downmix_to_mono followed by mono_at_22050 at the audio's own rate, the same values, with
    the mono signal made a block at a time for the resampler rather than held whole.
    @throws AudioError as mono_at_22050; std::logic_error as downmix_to_mono. */
[[nodiscard]] std::vector<float> decoded_at_22050 (const PcmAudio& audio, const Resampler& resampler);

/** downmix_to_mono followed by mono_at_16000 at the audio's own rate, the same values, made a
    block at a time as decoded_at_22050 is.
    @throws AudioError as mono_at_16000; std::logic_error as downmix_to_mono. */
[[nodiscard]] std::vector<float> decoded_at_16000 (const PcmAudio& audio, const Resampler& resampler);

/** The same two for audio whose samples are held as floats that equal the decoded doubles
    (ExactSink), `audio` giving the channels, rate and frames; the same values. */
[[nodiscard]] std::vector<float> decoded_at_22050 (const PcmAudio& audio, std::span<const float> samples, const Resampler& resampler);
[[nodiscard]] std::vector<float> decoded_at_16000 (const PcmAudio& audio, std::span<const float> samples, const Resampler& resampler);

} // namespace velmora
