// The analysis at the lengths users have: one synthesised 3.5-minute song of drums, bass and
// chords, and the same recording repeated to 30 minutes. For each, vm-worker's cold analysis
// (the generated test models, whose beat evidence follows the song's snare and chords) beside
// `aubio beat` on the same file, the worker's peak memory beside the decoded song as held,
// and the decode of its analysis folder as velmora-decode runs it. Prints each figure beside
// its aim. `aubio beat` (Debian aubio-tools) is skipped when it is not installed.
//
//   bench_long_songs

#include "bench/support/run_program.h"
#include "bench/support/stereo_wav.h"
#include "core/beatmap/constraint.h"
#include "core/decoder/analysis_params.h"
#include "core/decoder/cached_analysis.h"
#include "core/decoder/decode_full.h"
#include "core/version/version.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace
{

constexpr std::uint32_t rate_hz = 44100;
constexpr double short_seconds = 210.0;
constexpr double long_seconds = 1800.0;
constexpr double beat_seconds = 0.5; // 120 beats a minute, so 3.5 minutes hold whole bars
constexpr double pi = std::numbers::pi;

/** Three and a half minutes of 4/4 at 120 with sections: an intro of hi-hats, chords and
    keyboard stabs, verses and choruses adding kick, snare and bass (the choruses louder, with a
    crash on each bar), a break without drums, slightly loose timing and varying strokes. Stereo. */
std::vector<float> make_recording()
{
    const auto frames = static_cast<std::size_t> (short_seconds * rate_hz);
    std::vector<double> left (frames, 0.0), right (frames, 0.0);
    std::mt19937 random (2035);
    std::uniform_real_distribution<double> loose (-0.006, 0.006);
    std::uniform_real_distribution<double> stroke (0.75, 1.0);
    std::normal_distribution<double> noise (0.0, 1.0);

    const auto add = [&] (double start, double seconds, double pan, auto&& sample) {
        const auto first = static_cast<std::size_t> (std::max (0.0, start) * rate_hz);
        const auto count = static_cast<std::size_t> (seconds * rate_hz);
        for (std::size_t k = 0; k < count && first + k < frames; ++k)
        {
            const double x = sample (static_cast<double> (k) / rate_hz);
            left[first + k] += x * (1.0 - pan);
            right[first + k] += x * pan;
        }
    };
    const double roots[] = { 110.0, 87.31, 130.81, 98.0 }; // A, F, C, G
    const int bars = static_cast<int> (short_seconds / (4 * beat_seconds));
    for (int bar = 0; bar < bars; ++bar)
    {
        const int section = (bar / 8) % 6; // intro, verse, chorus, verse, chorus, break
        const bool drums = section != 0 && section != 5;
        const bool chorus = section == 2 || section == 4;
        const double root = roots[bar % 4];
        const double bar_start = bar * 4 * beat_seconds;

        add (bar_start, 4 * beat_seconds, 0.5, [&] (double t) {
            const double fade = std::min ({ 1.0, t / 0.05, (4 * beat_seconds - t) / 0.05 });
            const double level = chorus ? 0.05 : 0.035;
            return level * fade * (std::sin (2 * pi * 2 * root * t) + std::sin (2 * pi * 2.52 * root * t) + std::sin (2 * pi * 3 * root * t));
        });
        if (chorus)
        {
            const double s = stroke (random);
            add (bar_start + loose (random), 1.5, 0.65, [&] (double t) { return 0.12 * s * std::exp (-t / 0.4) * noise (random); });
        }
        // A keyboard stab on every beat, the part of the mix the beat evidence follows.
        for (int beat = 0; beat < 4; ++beat)
        {
            const double s = stroke (random) * (beat == 0 ? 1.0 : 0.8);
            add (bar_start + beat * beat_seconds + loose (random), 0.3, 0.4, [&] (double t) {
                const double env = std::min (1.0, t / 0.003) * std::exp (-t / 0.05);
                return 0.35 * s * env * (std::sin (2 * pi * 4 * root * t) + std::sin (2 * pi * 5.04 * root * t) + std::sin (2 * pi * 6 * root * t));
            });
        }
        for (int eighth = 0; eighth < 8; ++eighth)
        {
            const double at = bar_start + eighth * beat_seconds / 2 + loose (random);
            const double s = stroke (random);
            add (at, 0.05, 0.7, [&, prev = 0.0] (double t) mutable {
                const double white = noise (random);
                const double high = white - prev; // a crude high-pass
                prev = white;
                return 0.05 * s * std::exp (-t / 0.012) * high;
            });
            if (! drums)
                continue;
            if (eighth == 0 || eighth == 4 || (eighth == 5 && bar % 2 == 1))
                add (at, 0.35, 0.5, [&] (double t) {
                    const double f = 45.0 + 75.0 * std::exp (-t / 0.03);
                    return 0.55 * s * std::exp (-t / 0.12) * std::sin (2 * pi * f * t);
                });
            if (eighth == 2 || eighth == 6)
                add (at, 0.25, 0.45, [&] (double t) {
                    return s * std::exp (-t / 0.06) * (0.25 * noise (random) + 0.3 * std::sin (2 * pi * 185.0 * t));
                });
            add (at, beat_seconds / 2, 0.5, [&] (double t) {
                const double f = root / 2 * (eighth == 7 ? 1.5 : 1.0);
                const double env = std::min (1.0, t / 0.005) * std::exp (-t / 0.3);
                return 0.06 * env * (std::sin (2 * pi * f * t) + 0.3 * std::sin (4 * pi * f * t));
            });
        }
    }

    std::vector<float> out (2 * frames);
    for (std::size_t k = 0; k < frames; ++k)
    {
        out[2 * k] = static_cast<float> (std::clamp (left[k], -1.0, 1.0));
        out[2 * k + 1] = static_cast<float> (std::clamp (right[k], -1.0, 1.0));
    }
    return out;
}

/** The recording repeated (and cut) to `seconds`, as a 16-bit stereo WAV. */
void write_song (const std::filesystem::path& path, const std::vector<float>& recording, double seconds)
{
    const std::uint64_t period = recording.size() / 2;
    velmora::bench::write_stereo_wav (path, rate_hz, static_cast<std::uint64_t> (seconds * rate_hz), [&] (std::uint64_t f) {
        return std::pair { recording[2 * (f % period)], recording[2 * (f % period) + 1] };
    });
}

using velmora::bench::last_line;
using velmora::bench::Run;

Run run_program (const std::vector<std::string>& command, const std::string& input, const std::filesystem::path& out)
{
    return velmora::bench::run_program (command, input, out, true);
}

/** A cold vm-worker analysis of `song`; returns the run and the analysis folder. */
Run analyse (const std::filesystem::path& song, const std::filesystem::path& folder, std::filesystem::path& result)
{
    const auto cache_root = folder / ("cache-" + song.stem().string());
    std::filesystem::remove_all (cache_root);
    const nlohmann::json request = { { "protocol", 1 }, { "cmd", "analyze" }, { "requestId", "bench" }, { "in", song.string() },
                                     { "cacheRoot", cache_root.string() }, { "model", "full" }, { "threads", 0 },
                                     { "modelDir", VELMORA_BENCH_MODELS }, { "views", 1 } };
    const auto events = folder / "events.jsonl";
    const Run run = run_program ({ VELMORA_BENCH_WORKER, "run" }, request.dump() + "\n", events);
    const auto done = nlohmann::json::parse (last_line (events));
    if (run.status != 0 || done.value ("ev", "") != "done")
        throw std::runtime_error ("vm-worker failed: " + done.dump());
    result = done.at ("cacheDir").get<std::string>();
    std::string stages;
    for (const auto& [stage, seconds] : done["seconds"].items())
        stages += "  " + stage + " " + std::to_string (seconds.get<double>()).substr (0, 5);
    std::printf ("  vm-worker stages:%s\n", stages.c_str());
    return run;
}

std::optional<std::string> find_aubio()
{
    for (const char* path : { "/usr/bin/aubio", "/usr/local/bin/aubio" })
        if (::access (path, X_OK) == 0)
            return std::string (path);
    return std::nullopt;
}

/** One user tempo range over the whole song, held at 100 to 140 beats a minute: the beat
    search then has a single tempo span as long as the song. */
std::vector<velmora::Constraint> held_tempo (double seconds)
{
    velmora::Constraint c;
    c.id = 1;
    c.kind = "TempoRange";
    c.origin = "user";
    c.seq = 1;
    c.status = "ok";
    c.t0 = 0.0;
    c.t1 = seconds;
    c.pMin = 60.0 / 140.0;
    c.pMax = 60.0 / 100.0;
    return { c };
}

/** The fastest of `runs` decodes of the folder, as velmora-decode makes them (under the given
    constraints), in seconds. */
double decode_seconds (const std::filesystem::path& folder, int runs, std::size_t& beats,
                       const std::vector<velmora::Constraint>& constraints = {})
{
    const auto analysis = velmora::read_cached_analysis (folder, false);
    const auto params = velmora::params_for_analysis (analysis.manifest);
    velmora::DecodeIdentity identity;
    identity.engineName = std::string (velmora::engine_name);
    double best = 1e300;
    for (int run = 0; run < runs; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto result = velmora::decode_full (analysis, {}, params, identity, true, {}, constraints);
        best = std::min (best, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        beats = result.map.beats->size();
    }
    return best;
}

struct Figures
{
    Run worker;
    std::optional<Run> aubio;
    double decode = 0.0;
    double held = 0.0;
    std::size_t beats = 0;
    std::size_t held_beats = 0;
};

Figures measure (const std::filesystem::path& song, double seconds, const std::filesystem::path& folder)
{
    Figures figures;
    std::filesystem::path result;
    figures.worker = analyse (song, folder, result);
    if (const auto aubio = find_aubio())
    {
        figures.aubio = run_program ({ *aubio, "beat", song.string() }, {}, folder / "aubio.txt");
        if (figures.aubio->status != 0)
            figures.aubio.reset();
    }
    // The short decodes take a few hundredths of a second: more runs steady their fastest.
    const int runs = seconds < 600.0 ? 20 : 5;
    figures.decode = decode_seconds (result, runs, figures.beats);
    figures.held = decode_seconds (result, runs, figures.held_beats, held_tempo (seconds));

    const double decoded_bytes = seconds * rate_hz * 2 * sizeof (double);
    std::printf ("%.1f minutes:\n", seconds / 60.0);
    if (figures.aubio)
        std::printf ("  vm-worker cold %7.2f s, aubio beat %7.2f s: %.2fx (aim: at most 1x)\n", figures.worker.wall_seconds,
                     figures.aubio->wall_seconds, figures.worker.wall_seconds / figures.aubio->wall_seconds);
    else
        std::printf ("  vm-worker cold %7.2f s (aubio is not installed: no peer figure)\n", figures.worker.wall_seconds);
    std::printf ("  vm-worker peak memory %7.0f MB, decoded song %7.0f MB: %.2fx (aim: at most 1.25x)\n",
                 figures.worker.peak_bytes / 1e6, decoded_bytes / 1e6, figures.worker.peak_bytes / decoded_bytes);
    if (figures.aubio)
        std::printf ("  aubio beat peak memory %7.0f MB\n", figures.aubio->peak_bytes / 1e6);
    std::printf ("  decode %7.3f s, %zu beats; with the tempo held over the song %7.3f s, %zu beats\n", figures.decode,
                 figures.beats, figures.held, figures.held_beats);
    return figures;
}

} // namespace

int main()
{
    try
    {
        char name[] = "/tmp/velmora-bench-long-XXXXXX";
        if (::mkdtemp (name) == nullptr)
            throw std::runtime_error ("no temporary folder");
        const std::filesystem::path folder = name;
        const auto recording = make_recording();
        const auto short_song = folder / "short.wav";
        const auto long_song = folder / "long.wav";
        write_song (short_song, recording, short_seconds);
        write_song (long_song, recording, long_seconds);

        const auto short_figures = measure (short_song, short_seconds, folder);
        const auto long_figures = measure (long_song, long_seconds, folder);
        std::printf ("decode of 30 minutes over 3.5 minutes: %.1fx for %.1fx the length (aim: at most 10x)\n",
                     long_figures.decode / short_figures.decode, long_seconds / short_seconds);
        std::printf ("the same with the tempo held over the song: %.1fx (aim: at most 10x)\n",
                     long_figures.held / short_figures.held);
        std::filesystem::remove_all (folder);
        return 0;
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "bench_long_songs: %s\n", e.what());
        return 1;
    }
}
