// Edits through the edit history on a synthetic 10-minute map: 5,000 beats in 1,300 bars
// (1,100 of 4/4, 200 of 3/4), 3,000 markers and 20 sections. A held nudge key repeats 30 times
// a second, merging each nudge into one step, so a one-marker nudge should stay under 2 ms;
// a bulk edit (moving all 3,000 markers, markers at all 1,300 bar starts) under 30 ms.
// Prints the median of several runs in milliseconds.
//
//   bench_editing

#include "bench/support/timing.h"
#include "core/decoder/map_renumbering.h"
#include "core/editing/edit_history.h"
#include "tests/support/map_builder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr int four_four_bars = 1100;
constexpr int three_four_bars = 200;
constexpr int marker_count = 3000;
constexpr double beat_seconds = 0.12;
constexpr int runs = 15;

using velmora::bench::Clock;

velmora::BeatMap synthetic_song()
{
    std::vector<velmora::test::BarSpec> bars (four_four_bars);
    for (int i = 0; i < three_four_bars; ++i)
        bars.insert (bars.begin() + 5 * i + 2, velmora::test::BarSpec { .beats = 3, .num = 3 });
    velmora::BeatMap map = velmora::test::build_map (bars, 0.0, beat_seconds, 600.0);
    for (int i = 0; i < 20; ++i)
    {
        velmora::Section s;
        s.id = i + 1;
        s.t = i * 30.0;
        s.name = i % 2 == 0 ? "Verse" : "Chorus";
        s.src = "engine";
        map.sections.push_back (s);
    }
    std::mt19937 random (26);
    std::uniform_real_distribution<double> place (0.0, 590.0);
    for (int i = 0; i < marker_count; ++i)
    {
        velmora::Cue cue;
        cue.id = i + 1;
        cue.t = place (random);
        cue.name = "M" + std::to_string (i + 1);
        cue.kind = "marker";
        map.cues.push_back (cue);
    }
    std::sort (map.cues.begin(), map.cues.end(), [] (const velmora::Cue& a, const velmora::Cue& b) { return a.t < b.t; });
    map.raise_next_ids();
    velmora::refresh_positions (map);
    return map;
}

// The median time of one apply; each run starts from a fresh history unless repeat is set,
// when every run nudges on the step before and merges into it, as a held key does.
double median_ms (const std::shared_ptr<const velmora::BeatMap>& song, const velmora::Command& command, bool repeat)
{
    velmora::EditHistory held (200);
    held.reset (song);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
    {
        velmora::EditHistory fresh (200);
        fresh.reset (song);
        velmora::EditHistory& history = repeat ? held : fresh;
        const auto start = Clock::now();
        const auto outcome = history.apply (command, repeat);
        times.push_back (velmora::bench::ms_since (start));
        if (! outcome.applied)
        {
            std::printf ("refused: %s\n", outcome.refusal.c_str());
            return -1.0;
        }
    }
    return velmora::bench::median (times);
}

} // namespace

int main()
{
    const auto song = std::make_shared<const velmora::BeatMap> (synthetic_song());
    velmora::MoveMarkers all;
    all.dt = 0.001;
    for (const auto& cue : song->cues)
        all.ids.push_back (cue.id);
    velmora::AddMarkersFromBars bar_starts;
    bar_starts.form.near = velmora::NearMarkers::add;

    struct Edit { const char* name; velmora::Command command; bool repeat; };
    const Edit edits[] = {
        { "nudge one marker (held key)", velmora::MoveMarkers { { 1500 }, 0.01 }, true },
        { "move all markers", all, false },
        { "markers at every bar start", bar_starts, false },
    };
    std::printf ("EditHistory::apply, %zu beats, %zu bars, %zu markers (median of %d runs)\n", song->beats->size(),
                 song->bars->size(), song->cues.size(), runs);
    for (const Edit& edit : edits)
        std::printf ("  %-30s %8.2f ms\n", edit.name, median_ms (song, edit.command, edit.repeat));
    return 0;
}
