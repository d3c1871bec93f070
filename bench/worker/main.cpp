// Speed of a whole vm-worker run: the program itself on a 4-minute synthetic song with the
// generated test models (the real models' tensor names and shapes, a trivial graph), with one
// view and with three, each with an empty cache (cold) and again with the result in it (warm).
// Prints the wall seconds of each run and the seconds of each stage from its done event. The
// figures measure everything but a real model's arithmetic.
//
//   bench_worker [SONG]    SONG defaults to a synthesised 4-minute click track

#include "bench/support/stereo_wav.h"
#include "core/platform/child_process.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace
{

constexpr double song_seconds = 240.0;
constexpr std::uint32_t song_rate_hz = 44100;

/** A 4-minute stereo click track at 124 BPM with a thump on every bar and a held chord. */
void write_song (const std::filesystem::path& path)
{
    constexpr double pi = 3.14159265358979323846;
    const double beat = 60.0 / 124.0;
    velmora::bench::write_stereo_wav (path, song_rate_hz, static_cast<std::uint64_t> (song_seconds * song_rate_hz), [&] (std::uint64_t f) {
        const double t = static_cast<double> (f) / song_rate_hz;
        const auto index = static_cast<std::uint64_t> (t / beat);
        const double since = t - static_cast<double> (index) * beat;
        double x = 0.04 * (std::sin (2.0 * pi * 220.0 * t) + std::sin (2.0 * pi * 277.2 * t) + std::sin (2.0 * pi * 329.6 * t));
        x += 0.4 * std::exp (-since / 0.01) * std::sin (2.0 * pi * 1200.0 * since);
        if (index % 4 == 0)
            x += 0.4 * std::exp (-since / 0.05) * std::sin (2.0 * pi * 60.0 * since);
        return std::pair { static_cast<float> (x), static_cast<float> (x * 0.9) };
    });
}

struct RunResult
{
    double wall_seconds = 0.0;
    nlohmann::json done;
};

RunResult run_worker (const std::filesystem::path& song, const std::filesystem::path& cache_root, int views)
{
    const nlohmann::json request = { { "protocol", 1 }, { "cmd", "analyze" }, { "requestId", "bench" }, { "in", song.string() },
                                     { "cacheRoot", cache_root.string() }, { "model", "full" }, { "threads", 0 },
                                     { "modelDir", VELMORA_BENCH_MODELS }, { "views", views } };
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    const auto child = velmora::ChildProcess::start (VELMORA_BENCH_WORKER, { "run" }, request.dump() + "\n", error);
    if (! child)
        throw std::runtime_error (error);
    std::string out;
    char buffer[4096];
    for (std::ptrdiff_t got; (got = child->read (buffer, sizeof buffer)) > 0;)
        out.append (buffer, static_cast<std::size_t> (got));
    const auto code = child->wait (-1);
    RunResult result;
    result.wall_seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    const std::size_t last = out.rfind ('\n', out.size() >= 2 ? out.size() - 2 : 0);
    const std::string final_line = out.substr (last == std::string::npos ? 0 : last + 1);
    result.done = nlohmann::json::parse (final_line);
    if (! code || *code != 0 || result.done.value ("ev", "") != "done")
        throw std::runtime_error ("vm-worker failed: " + final_line);
    return result;
}

void print_run (const char* label, const RunResult& run)
{
    std::printf ("%-18s wall %7.3f s   viewsAtOnce %llu%s\n", label, run.wall_seconds,
                 static_cast<unsigned long long> (run.done.value ("viewsAtOnce", 0ull)),
                 run.done.value ("fromCache", false) ? "   (from the cache)" : "");
    for (const auto& [stage, seconds] : run.done["seconds"].items())
        std::printf ("    %-16s %7.3f s\n", stage.c_str(), seconds.get<double>());
}

} // namespace

int main (int argc, char** argv)
{
    try
    {
        char name[] = "/tmp/velmora-bench-worker-XXXXXX";
        if (::mkdtemp (name) == nullptr)
            throw std::runtime_error ("no temporary folder");
        const std::filesystem::path folder = name;
        std::filesystem::path song = folder / "song.wav";
        if (argc > 1)
            song = argv[1];
        else
            write_song (song);
        std::printf ("vm-worker run on %s\n", argc > 1 ? argv[1] : "a 4-minute synthetic song");

        for (const int views : { 1, 3 })
        {
            const auto cache_root = folder / ("cache-" + std::to_string (views));
            const RunResult cold = run_worker (song, cache_root, views);
            const RunResult warm = run_worker (song, cache_root, views);
            const std::string label = std::to_string (views) + (views == 1 ? " view" : " views");
            print_run ((label + ", cold").c_str(), cold);
            print_run ((label + ", warm").c_str(), warm);
        }
        std::filesystem::remove_all (folder);
        return 0;
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "bench_worker: %s\n", e.what());
        return 1;
    }
}
