#pragma once

// The four short sounds the player, the live click and the click-track export mix: each a
// decaying tone of whole(rate x duration) samples at the given rate.

#include <cstdint>
#include <vector>

namespace velmora
{

/** 25 ms of 0.5 x sin(2 pi x frequency_hz x t) x exp(-t / 0.005): the beat sound at 1000 Hz,
    the accent sound at 2000 Hz. */
[[nodiscard]] std::vector<float> make_sine_click (double frequency_hz, double sample_rate_hz);

/** The hit sound: 30 ms of 0.5 x a 3520 Hz triangle that starts at 0 and rises first, falling
    to 0.002 of its start at 30 ms. */
[[nodiscard]] std::vector<float> make_triangle_click (double sample_rate_hz);

/** The marker sound: 40 ms of 0.5 x (0.4 x sin at 990 Hz + 0.6 x sin at 660 Hz) x
    exp(-t / 0.01). */
[[nodiscard]] std::vector<float> make_chime_click (double sample_rate_hz);

/** The four sounds made for one rate, as the player and the live click hold them. */
struct ClickSounds
{
    std::vector<float> beat;
    std::vector<float> accent;
    std::vector<float> hit;
    std::vector<float> marker;
};

[[nodiscard]] ClickSounds make_click_sounds (double sample_rate_hz);

/** Adds level x sound[j - start] to every channel at offset + j, for j from max(start, 0) up
    to min(samples, start + sound length) - 1. Allocates nothing. */
void add_click (const std::vector<float>& sound, float level, std::int64_t start, int samples,
                float* const* channels, int channel_count, int offset) noexcept;

} // namespace velmora
