// What the timeline asks the editor model on every repaint, 60 times a second, on a 10-minute
// map of 5000 beats in 1300 bars, 12,000 drum hits and 3000 markers, at whole-song zoom and at
// 10 s zoom: building the snap points, a snap, the marker flags after a 1 px change of the
// window and cached, a flag hit test, the grid density and the playhead status. Prints
// microseconds per call, the median of several runs. Aims: a flag rebuild at whole-song zoom
// under 1 ms; cached flags, a snap and a hit test under 5 us; density and status under 100 us;
// the snap points under 10 ms.

#include "bench/support/ten_minute_map.h"
#include "bench/support/timing.h"
#include "core/editor/editor_model.h"
#include "core/songview/song_view.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr int runs = 15;

using velmora::bench::Clock;
using velmora::bench::median;
using velmora::bench::ms_since;

// Keeps the measured results alive so that the calls are not optimised away.
volatile double sink = 0.0;

/** Microseconds per call of step (called with the call's number), the median over runs. */
double micros_per_call (int calls, const std::function<void (int)>& step)
{
    std::vector<double> per_call;
    for (int r = 0; r < runs; ++r)
    {
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i)
            step (i);
        per_call.push_back (ms_since (start) * 1000.0 / calls);
    }
    return median (per_call);
}

void print_line (const char* what, double micros, double aim)
{
    std::printf ("  %-34s %10.3f us  (aim: under %.0f us)\n", what, micros, aim);
}

void measure (velmora::EditorModel& model, const char* zoom, bool scrollable)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<double> song_time (0.0, model.view->durationSec);
    std::uniform_real_distribution<double> pixel (0.0, model.widthPixels);
    std::vector<double> times (4096);
    std::vector<double> pixels (4096);
    for (auto& t : times)
        t = song_time (random);
    for (auto& x : pixels)
        x = pixel (random);

    const double one_pixel = model.visibleSeconds / model.widthPixels;
    const double start = model.viewStart;
    const double width = model.widthPixels;
    // At whole-song zoom the window cannot scroll, so a 1 px change of its width rebuilds instead.
    const double rebuild = micros_per_call (200, [&] (int i) {
        if (scrollable)
            model.set_view_start (start + (i % 2 == 0 ? one_pixel : 0.0));
        else
            model.set_width (width + (i % 2 == 0 ? 1.0 : 0.0));
        sink = sink + static_cast<double> (model.marker_flags().size());
    });
    const std::size_t flags = model.marker_flags().size();
    const double cached = micros_per_call (100000, [&] (int) { sink = sink + static_cast<double> (model.marker_flags().size()); });
    const double hit = micros_per_call (20000, [&] (int i) { sink = sink + (model.flag_at (pixels[static_cast<std::size_t> (i) % 4096]) ? 1.0 : 0.0); });
    const double radius = model.snapRadiusPixels * model.visibleSeconds / model.widthPixels;
    (void) model.ticks();
    const double snap = micros_per_call (100000, [&] (int i) { sink = sink + model.ticks().snap (times[static_cast<std::size_t> (i) % 4096], 4, radius).time; });
    const double density = micros_per_call (20000, [&] (int) { sink = sink + model.grid_density().barPixels; });
    const double status = micros_per_call (20000, [&] (int i) {
        sink = sink + static_cast<double> (velmora::status_at (model, times[static_cast<std::size_t> (i) % 4096]).line.size());
    });

    std::printf ("%s zoom (%.1f s in %.0f px, %zu flags):\n", zoom, model.visibleSeconds, model.widthPixels, flags);
    print_line (scrollable ? "marker_flags after a 1 px scroll" : "marker_flags after a 1 px resize", rebuild, 1000.0);
    print_line ("marker_flags, cached", cached, 5.0);
    print_line ("flag_hit", hit, 5.0);
    print_line ("snap, beats and hits", snap, 5.0);
    print_line ("grid_density", density, 100.0);
    print_line ("playhead status", status, 100.0);
}

} // namespace

int main()
{
    const auto map = velmora::bench::ten_minute_map();
    const auto view = velmora::make_song_view (map, "song.wav", "Velmora bench");

    velmora::EditorModel model;
    model.set_width (1600.0);
    model.set_song (view);

    const std::vector<std::string> lanes { "kick", "snare", "hihat", "bass" };
    std::size_t points = 0;
    const double ticks = micros_per_call (1, [&] (int) {
        const auto built = velmora::timeline_ticks (*map, lanes, model.hitSensitivity);
        points = built.grid.size() + built.hits.size();
    });

    std::printf ("map: %zu beats, %zu bars, 12000 hits, %zu markers\n", map->beats->size(), map->bars->size(), map->cues.size());
    std::printf ("timeline_ticks, four lanes (%zu points):\n", points);
    print_line ("build", ticks, 10000.0);
    measure (model, "whole-song", false);
    model.zoom_around (10.0, 300.0);
    model.set_view_start (300.0);
    measure (model, "10 s", true);
    return 0;
}
