#pragma once

// Synthetic songs for the analysis and command tests, written by our own WAV writer: a steady
// click track with a low thump on every bar's first beat over a soft held tone.

#include "core/export/wav_file_sink.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace analysis_test
{

struct SongShape
{
    double seconds = 4.0;
    std::uint32_t rate_hz = 44100;
    std::uint16_t channels = 2;
    double bpm = 120.0;
};

/** The song's samples, interleaved; every channel carries the same signal. */
inline std::vector<float> song_samples (const SongShape& shape)
{
    constexpr double pi = 3.14159265358979323846;
    const auto frames = static_cast<std::uint64_t> (shape.seconds * shape.rate_hz);
    const double beat = 60.0 / shape.bpm;
    std::vector<float> samples (frames * shape.channels);
    for (std::uint64_t f = 0; f < frames; ++f)
    {
        const double t = static_cast<double> (f) / shape.rate_hz;
        const auto beat_index = static_cast<std::uint64_t> (t / beat);
        const double since = t - static_cast<double> (beat_index) * beat;
        double x = 0.05 * std::sin (2.0 * pi * 220.0 * t);
        x += 0.5 * std::exp (-since / 0.01) * std::sin (2.0 * pi * 1000.0 * since);
        if (beat_index % 4 == 0)
            x += 0.4 * std::exp (-since / 0.04) * std::sin (2.0 * pi * 70.0 * since);
        for (std::uint16_t c = 0; c < shape.channels; ++c)
            samples[f * shape.channels + c] = static_cast<float> (x);
    }
    return samples;
}

/** Writes the song as a 16-bit PCM WAV file. */
inline void write_song (const std::filesystem::path& path, const SongShape& shape = {})
{
    const std::vector<float> samples = song_samples (shape);
    velmora::WavFileSink sink (path);
    sink.begin ({ shape.rate_hz, shape.channels, 16 }, samples.size() / shape.channels);
    (void) sink.write (samples);
    sink.finish();
    sink.commit();
}

} // namespace analysis_test
