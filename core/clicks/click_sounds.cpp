/*
 * Synthesises the four click sounds and mixes them into audio blocks. Each maker passes a function
 * of time in seconds to make_click, which samples it at the given rate, so pitch and decay stay
 * the same at every rate. add_click then adds a sound to the output block by block, with start
 * saying where the sound begins relative to the block.
 */
#include "core/clicks/click_sounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora
{
namespace
{

// The length in whole samples. Milliseconds keep it exact: 0.03 x 44100 in doubles is not
// quite 1323.
std::size_t click_length (double sample_rate_hz, int duration_ms)
{
    // The negated test also catches NaN. A rate that cannot be used gives an empty sound, for
    // which add_click adds nothing.
    if (! (sample_rate_hz > 0.0) || ! std::isfinite (sample_rate_hz))
        return 0;
    // Rounds down: 25 ms at 44100 Hz is 1102.5, so 1102 samples.
    return static_cast<std::size_t> (std::floor (sample_rate_hz * duration_ms / 1000.0));
}

template <typename Wave>
std::vector<float> make_click (double sample_rate_hz, int duration_ms, Wave wave)
{
    std::vector<float> sound (click_length (sample_rate_hz, duration_ms));
    for (std::size_t i = 0; i < sound.size(); ++i)
        sound[i] = static_cast<float> (wave (static_cast<double> (i) / sample_rate_hz));
    return sound;
}

double sine (double frequency_hz, double t)
{
    return std::sin (2.0 * std::numbers::pi * frequency_hz * t);
}

} // namespace

std::vector<float> make_sine_click (double frequency_hz, double sample_rate_hz)
{
    return make_click (sample_rate_hz, 25, [frequency_hz] (double t)
                       { return 0.5 * sine (frequency_hz, t) * std::exp (-t / 0.005); });
}

std::vector<float> make_triangle_click (double sample_rate_hz)
{
    return make_click (sample_rate_hz, 30, [] (double t)
    {
        const double cycles = 3520.0 * t;
        const double phase = cycles - std::floor (cycles);
        // Phase 0 gives 0, 0.25 gives 1, 0.75 gives -1, and the last quarter climbs back to 0, so
        // the pieces join without a jump.
        const double triangle = phase < 0.25 ? 4.0 * phase : phase < 0.75 ? 2.0 - 4.0 * phase : 4.0 * phase - 4.0;
        // The same as 0.002 to the power t / 0.03.
        return 0.5 * triangle * std::exp (t * std::log (0.002) / 0.03);
    });
}

std::vector<float> make_chime_click (double sample_rate_hz)
{
    return make_click (sample_rate_hz, 40, [] (double t)
                       { return 0.5 * (0.4 * sine (990.0, t) + 0.6 * sine (660.0, t)) * std::exp (-t / 0.01); });
}

ClickSounds make_click_sounds (double sample_rate_hz)
{
    return { make_sine_click (1000.0, sample_rate_hz), make_sine_click (2000.0, sample_rate_hz),
             make_triangle_click (sample_rate_hz), make_chime_click (sample_rate_hz) };
}

void add_click (const std::vector<float>& sound, float level, std::int64_t start, int samples,
                float* const* channels, int channel_count, int offset) noexcept
{
    const auto length = static_cast<std::int64_t> (sound.size());
    // A negative start means the sound began in an earlier block: with start -100, j = 0 reads
    // sound[100].
    const std::int64_t first = std::max<std::int64_t> (start, 0);
    const std::int64_t end = std::min<std::int64_t> (samples, start + length);
    for (int c = 0; c < channel_count; ++c)
        for (std::int64_t j = first; j < end; ++j)
            channels[c][offset + j] += level * sound[static_cast<std::size_t> (j - start)];
}

} // namespace velmora
