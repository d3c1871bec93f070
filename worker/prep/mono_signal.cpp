#include "worker/prep/mono_signal.h"

#include "core/numbers/reference_numbers.h"
#include "worker/prep/pairwise_sum.h"

#include <cmath>
#include <stdexcept>

namespace velmora
{
namespace
{

constexpr std::uint32_t feature_rate_hz = 22050;
constexpr std::uint32_t vocal_rate_hz = 16000;

void require_rate (std::uint32_t rate_hz)
{
    if (rate_hz == 0)
        throw AudioError ("The audio has no sample rate.");
}

} // namespace

bool all_finite (std::span<const double> values) noexcept
{
    for (const double v : values)
        if (! std::isfinite (v))
            return false;
    return true;
}

std::vector<double> downmix_to_mono (const PcmAudio& audio)
{
    const std::uint64_t frames = audio.frames;
    const std::uint64_t channels = audio.channels;
    if (frames > 0 && (channels == 0 || audio.samples.size() / channels < frames))
        throw std::logic_error ("downmix_to_mono: the audio holds fewer samples than its frames and channels need.");

    std::vector<double> mono (frames);
    const double divisor = static_cast<double> (channels);
    if (channels >= 8)
    {
        for (std::uint64_t f = 0; f < frames; ++f)
            mono[f] = pairwise_sum (audio.samples.data() + f * channels, channels, 1) / divisor;
        return mono;
    }
    // Below 8 values the pairwise sum adds left to right from -0.0; spelt out here so that the
    // common stereo case is not a call a frame.
    for (std::uint64_t f = 0; f < frames; ++f)
    {
        const double* frame = audio.samples.data() + f * channels;
        double sum = -0.0;
        for (std::uint64_t c = 0; c < channels; ++c)
            sum += frame[c];
        mono[f] = sum / divisor;
    }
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

    std::vector<double> resampled;
    if (rate_hz != vocal_rate_hz)
    {
        resampled = resampler.resample (signal, rate_hz, vocal_rate_hz);
        signal = resampled;
    }

    std::vector<float> out (signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i)
    {
        // The singing model's filterbank was trained on 16-bit sample values.
        double v = round_even (signal[i] * 32768.0);
        if (v > 32767.0)
            v = 32767.0;
        else if (v < -32768.0)
            v = -32768.0;
        out[i] = static_cast<float> (v);
    }
    return out;
}

std::vector<float> decoded_at_22050 (const PcmAudio& audio, const Resampler& resampler)
{
    const std::vector<double> mono = downmix_to_mono (audio);
    return mono_at_22050 (mono, audio.sampleRate, resampler);
}

} // namespace velmora
