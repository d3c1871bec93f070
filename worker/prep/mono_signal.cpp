/*
 * Mixes interleaved audio frames down to one channel and turns the result into the floats the
 * analysis models take, at 22050 Hz or 16000 Hz. There are two routes: downmix_to_mono followed by
 * mono_at_22050 or mono_at_16000 works on a whole signal, while the decoded_at functions pull
 * blocks through decoded_at, which hands them to the resampler or converts them directly when the
 * rate already fits. Both routes share downmix_values and the same conversions, which keeps their
 * values equal. A change to the arithmetic of one must reach the other.
 */
#include "worker/prep/mono_signal.h"

#include "core/numbers/reference_numbers.h"
#include "worker/prep/pairwise_sum.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velmora
{
namespace
{

constexpr std::uint32_t feature_rate_hz = 22050;
constexpr std::uint32_t vocal_rate_hz = 16000;
// Frames mixed down at a time when no resampler asks for its own blocks.
constexpr std::uint64_t mono_block = 65536;

// Has to run before a division by the rate or a call to the resampler. Where the equal-rate test
// comes first, a rate of 0 cannot pass that test and still ends up here.
void require_rate (std::uint32_t rate_hz)
{
    if (rate_hz == 0)
        throw AudioError ("The audio has no sample rate.");
}

// The singing model's filterbank was trained on 16-bit sample values.
float sixteen_bit (double x) noexcept
{
    // Rounding comes before clamping, so a value that rounds up to 32768 is caught too: x = 1.0
    // gives 32768 and is cut to 32767, while x = -1.0 gives -32768 and stays.
    double v = round_even (x * 32768.0);
    if (v > 32767.0)
        v = 32767.0;
    else if (v < -32768.0)
        v = -32768.0;
    // The cast loses nothing, as a float holds each whole number of this range exactly.
    return static_cast<float> (v);
}

/** Refuses audio that does not hold frames 0 to frames - 1. */
void require_frames (const PcmAudio& audio, std::uint64_t frames)
{
    // Dividing the sample count, rather than multiplying frames by channels, cannot overflow, and
    // the test for 0 channels guards the division. With 2 channels, 7 samples hold 3 whole frames,
    // so asking for 4 throws. Asking for 0 frames passes even without channels.
    if (frames > 0 && (audio.channels == 0 || audio.samples.size() / audio.channels < frames))
        throw std::logic_error ("downmix_to_mono: the audio holds fewer samples than its frames and channels need.");
}

// The cast of to_float_samples as a function, so that decoded_at can take it through the same
// pointer type as sixteen_bit.
float nearest_float (double x) noexcept
{
    return static_cast<float> (x);
}

} // namespace

bool all_finite (std::span<const double> values) noexcept
{
    for (const double v : values)
        if (! std::isfinite (v))
            return false;
    return true;
}

bool all_finite (std::span<const float> values) noexcept
{
    for (const float v : values)
        if (! std::isfinite (v))
            return false;
    return true;
}

namespace
{
/** The mono values of `count` frames laid out from `frames` on. */
void downmix_values (const double* frames, std::uint64_t channels, std::size_t count, double* into)
{
    const double divisor = static_cast<double> (channels);
    // This limit has to match the one in pairwise_sum, which adds in a different order from 8
    // values on. Adding 8 channels left to right could change the last bits of the result.
    if (channels >= 8)
    {
        for (std::size_t f = 0; f < count; ++f)
            into[f] = pairwise_sum (frames + f * channels, channels, 1) / divisor;
        return;
    }
    // Below 8 values the pairwise sum adds left to right from -0.0; spelt out here so that the
    // common stereo case is not a call a frame.
    for (std::size_t f = 0; f < count; ++f)
    {
        const double* frame = frames + f * channels;
        // Starting from 0.0 would turn a lone -0.0 into 0.0, because 0.0 + -0.0 is 0.0 while -0.0
        // + -0.0 stays -0.0.
        double sum = -0.0;
        for (std::uint64_t c = 0; c < channels; ++c)
            sum += frame[c];
        into[f] = sum / divisor;
    }
}

// The check of require_frames made against the separate float samples; audio.samples is not looked
// at.
void require_float_frames (const PcmAudio& audio, std::span<const float> samples, std::uint64_t frames)
{
    if (frames > 0 && (audio.channels == 0 || samples.size() / audio.channels < frames))
        throw std::logic_error ("downmix_to_mono: the audio holds fewer samples than its frames and channels need.");
}
} // namespace

void downmix_frames (const PcmAudio& audio, std::uint64_t first, std::size_t count, double* into)
{
    require_frames (audio, first + count);
    downmix_values (audio.samples.data() + first * audio.channels, audio.channels, count, into);
}

std::vector<double> downmix_to_mono (const PcmAudio& audio)
{
    const std::uint64_t frames = audio.frames;
    // Checked before the allocation, so a frame count the samples do not back up throws instead of
    // asking for that much memory.
    require_frames (audio, frames);
    std::vector<double> mono (frames);
    downmix_frames (audio, 0, mono.size(), mono.data());
    return mono;
}

std::vector<float> to_float_samples (std::span<const double> signal)
{
    std::vector<float> out (signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i)
        out[i] = static_cast<float> (signal[i]);
    return out;
}

std::vector<float> mono_at_22050 (std::span<const double> signal, std::uint32_t rate_hz, const Resampler& resampler)
{
    if (rate_hz == feature_rate_hz)
        return to_float_samples (signal);
    require_rate (rate_hz);
    return to_float_samples (resampler.resample (signal, rate_hz, feature_rate_hz));
}

std::vector<float> mono_at_16000 (std::span<const double> signal, std::uint32_t rate_hz, const Resampler& resampler)
{
    require_rate (rate_hz);

    // Declared outside the branch because signal may be pointed at it below; it has to live until
    // the conversion loop is done.
    std::vector<double> resampled;
    if (rate_hz != vocal_rate_hz)
    {
        resampled = resampler.resample (signal, rate_hz, vocal_rate_hz);
        signal = resampled;
    }

    std::vector<float> out (signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i)
        out[i] = sixteen_bit (signal[i]);
    return out;
}

namespace
{
/** The audio mixed down a block at a time, brought to rate_hz and converted value by value:
    the mono signal is never held whole. */
template <typename Downmix>
std::vector<float> decoded_at (const PcmAudio& audio, Downmix downmix_frames, const Resampler& resampler,
                               std::uint32_t rate_hz, float (*convert) (double) noexcept)
{
    // In this template downmix_frames is the parameter, called with (first, count, into), and not
    // the function of that name above.
    const std::uint64_t frames = audio.frames;

    std::vector<float> out;
    // Conversion happens here, after any resampling, so rounding to 16 bits applies to the
    // resampled values and not to the resampler's input.
    const auto take = [&out, convert] (const double* values, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            out.push_back (convert (values[i]));
    };
    if (audio.sampleRate == rate_hz)
    {
        out.reserve (frames);
        std::vector<double> block (std::min<std::uint64_t> (frames, mono_block));
        for (std::uint64_t first = 0; first < frames; first += mono_block)
        {
            // The last block may be short: 100000 frames come as 65536 and then 34464.
            const auto count = static_cast<std::size_t> (std::min<std::uint64_t> (frames - first, mono_block));
            downmix_frames (first, count, block.data());
            take (block.data(), count);
        }
        return out;
    }
    require_rate (audio.sampleRate);
    // Only a reservation, since push_back grows the vector if needed. 44100 frames at 44100 Hz
    // reserve 22051 floats for 22050 Hz. The rate check above has to stay ahead of this division.
    out.reserve (static_cast<std::size_t> (static_cast<double> (frames) * rate_hz / audio.sampleRate + 1.0));
    resampler.resample_blocks (frames, downmix_frames, audio.sampleRate, rate_hz, take);
    return out;
}

// The returned function keeps a reference to the audio, which must outlive it. The check here
// covers all frames before any work starts.
auto held_doubles (const PcmAudio& audio)
{
    require_frames (audio, audio.frames);
    return [&audio] (std::uint64_t first, std::size_t count, double* into) { downmix_frames (audio, first, count, into); };
}

/** The frames of samples held as floats, widened a block at a time to the doubles they equal. */
auto held_floats (const PcmAudio& audio, std::span<const float> samples)
{
    require_float_frames (audio, samples, audio.frames);
    // The widened buffer lives in the function object, so its memory is reused from block to
    // block; this is why the lambda is mutable. Only the view of the samples is copied, not the
    // samples.
    return [&audio, samples, widened = std::vector<double>()] (std::uint64_t first, std::size_t count, double* into) mutable {
        // Frames are turned into sample positions: with 2 channels, frame 65536 starts at sample
        // 131072.
        const auto begin = samples.begin() + static_cast<std::ptrdiff_t> (first * audio.channels);
        widened.assign (begin, begin + static_cast<std::ptrdiff_t> (count * audio.channels));
        downmix_values (widened.data(), audio.channels, count, into);
    };
}
} // namespace

std::vector<float> decoded_at_22050 (const PcmAudio& audio, const Resampler& resampler)
{
    // The frame check runs while the argument is built, before decoded_at looks at the rate. Audio
    // that fails both therefore throws std::logic_error, not AudioError.
    return decoded_at (audio, held_doubles (audio), resampler, feature_rate_hz, nearest_float);
}

std::vector<float> decoded_at_16000 (const PcmAudio& audio, const Resampler& resampler)
{
    return decoded_at (audio, held_doubles (audio), resampler, vocal_rate_hz, sixteen_bit);
}

std::vector<float> decoded_at_22050 (const PcmAudio& audio, std::span<const float> samples, const Resampler& resampler)
{
    return decoded_at (audio, held_floats (audio, samples), resampler, feature_rate_hz, nearest_float);
}

std::vector<float> decoded_at_16000 (const PcmAudio& audio, std::span<const float> samples, const Resampler& resampler)
{
    return decoded_at (audio, held_floats (audio, samples), resampler, vocal_rate_hz, sixteen_bit);
}

} // namespace velmora
