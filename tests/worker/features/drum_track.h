#pragma once

// A drum track made for the tests: kick on beats 1 and 3, snare on 2 and 4, closed hi-hat on
// the off-beat eighths, at 120 beats a minute, as 22050 Hz floats.

#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

namespace feature_tests
{

struct DrumTrack
{
    std::vector<float> signal;
    /** Start times in seconds. */
    std::vector<double> kicks, snares, hats;
};

inline DrumTrack make_drum_track (double seconds)
{
    constexpr double rate_hz = 22050.0;
    constexpr double two_pi = 2.0 * std::numbers::pi;
    DrumTrack track;
    track.signal.assign (static_cast<std::size_t> (seconds * rate_hz), 0.0f);
    std::mt19937 random (5);
    std::normal_distribution<double> noise (0.0, 1.0);

    const auto add = [&] (double at, double length, auto&& sample) {
        const auto first = static_cast<std::size_t> (at * rate_hz);
        for (std::size_t i = 0; i < static_cast<std::size_t> (length * rate_hz) && first + i < track.signal.size(); ++i)
            track.signal[first + i] += static_cast<float> (sample (static_cast<double> (i) / rate_hz));
    };
    for (double beat = 0.25; beat + 0.5 < seconds; beat += 0.5)
    {
        const bool kick = static_cast<long> ((beat - 0.25) / 0.5 + 0.5) % 2 == 0;
        if (kick)
        {
            track.kicks.push_back (beat);
            add (beat, 0.2, [] (double t) {
                return 0.9 * std::sin (two_pi * (55.0 * t + 2.0 * (1.0 - std::exp (-t * 40.0)))) * std::exp (-t * 18.0);
            });
        }
        else
        {
            track.snares.push_back (beat);
            double previous = 0.0;
            add (beat, 0.15, [&] (double t) {
                // Differenced noise: the rattle of the wires, with little below the body tone.
                const double n = noise (random);
                const double rattle = n - previous;
                previous = n;
                return (0.15 * std::sin (two_pi * 220.0 * t) + 0.25 * rattle) * std::exp (-t * 30.0);
            });
        }
    }
    for (double hat = 0.125 + 0.25; hat + 0.25 < seconds; hat += 0.5)
    {
        track.hats.push_back (hat);
        double previous = 0.0;
        add (hat, 0.05, [&] (double t) {
            const double n = noise (random);
            const double high = n - previous; // a first difference leaves mostly the top octaves
            previous = n;
            return 0.12 * high * std::exp (-t * 120.0);
        });
    }
    return track;
}

} // namespace feature_tests
