// Speed of the beat model over a whole song: the generated test beat model (the real model's
// tensor names and shapes, a trivial graph) on the spectrogram of a 4-minute song, with one
// view and with three views, the three run one after another and at the same time. Prints
// seconds (best of a few runs) and the speed-up of three views at the same time over in turn.
// The figures measure the chunking, stretching, mapping back and ONNX Runtime's per-run cost,
// not a real model's arithmetic.
//
//   bench_inference [MODEL]    MODEL defaults to the generated beat model

#include "core/platform/cpu_cores.h"
#include "worker/inference/model.h"
#include "worker/inference/onnx_runtime_loader.h"
#include "worker/inference/predict_views.h"
#include "worker/inference/view_plan.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <random>

namespace
{

constexpr double song_seconds = 240.0;
constexpr int runs = 5;

/** 50 frames a second of log-mel-like values: a slow swell with a pulse twice a second. */
velmora::MelSpectrogram song_spectrogram()
{
    velmora::MelSpectrogram spectrogram;
    spectrogram.frames = static_cast<std::uint64_t> (song_seconds * 50.0) + 1;
    spectrogram.values.resize (spectrogram.frames * 128);
    std::mt19937 random (4105);
    std::uniform_real_distribution<float> noise (0.0f, 0.5f);
    for (std::uint64_t f = 0; f < spectrogram.frames; ++f)
    {
        const float pulse = f % 25 == 0 ? 3.0f : 0.0f;
        const auto swell = static_cast<float> (1.0 + std::sin (static_cast<double> (f) * 0.001));
        for (std::size_t k = 0; k < 128; ++k)
            spectrogram.values[f * 128 + k] = swell + pulse + noise (random);
    }
    return spectrogram;
}

double best_seconds (const std::function<void()>& work)
{
    double best = 1e300;
    for (int r = 0; r < runs; ++r)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min (best, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace

int main (int argc, char** argv)
{
    try
    {
        if (auto problem = vm_worker::load_onnx_runtime())
        {
            std::fprintf (stderr, "bench_inference: %s\n", problem->c_str());
            return 1;
        }
        if (auto problem = vm_worker::onnx_runtime_problem())
        {
            std::fprintf (stderr, "bench_inference: %s\n", problem->c_str());
            return 1;
        }
        const std::filesystem::path model_file = argc > 1 ? argv[1] : VELMORA_BENCH_BEAT_MODEL;
        const unsigned threads = vm_worker::default_threads();
        const auto model = vm_worker::Model::open (model_file, threads);
        const velmora::ModelRunFactory factory = [&model] (std::size_t) -> velmora::ModelRun {
            return [&model] (std::span<const float> input, std::uint64_t frames) { return model.run (input, frames); };
        };
        const auto spectrogram = song_spectrogram();

        const double one = best_seconds ([&] { (void) velmora::predict_views (spectrogram, factory, 1, 1, {}); });
        const double in_turn = best_seconds ([&] { (void) velmora::predict_views (spectrogram, factory, 3, 1, {}); });
        std::uint64_t at_once = 0;
        const double together = best_seconds (
            [&] { (void) velmora::predict_views_or_in_turn (spectrogram, factory, 3, 3, {}, &at_once); });

        std::printf ("beat model %s, %llu frames (%.0f s of song), %u intra-op threads a view, %d physical cores\n",
                     model_file.filename().c_str(), static_cast<unsigned long long> (spectrogram.frames), song_seconds,
                     threads, velmora::physical_core_count());
        std::printf ("1 view:                 %8.3f s\n", one);
        std::printf ("3 views in turn:        %8.3f s\n", in_turn);
        std::printf ("3 views at once (%llu):   %8.3f s\n", static_cast<unsigned long long> (at_once), together);
        std::printf ("speed-up of 3 at once over in turn: %.2fx\n", in_turn / together);
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf (stderr, "bench_inference: %s\n", error.what());
        return 1;
    }
}
