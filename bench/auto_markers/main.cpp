// The automatic-markers preview on a synthetic 10-minute song: 1,300 bars of 4/4, 12,000 drum
// hits in four lanes with 300 runs, 3,000 markers (a third of them earlier suggestions),
// 20 sections, an energy curve a beat and sung passages. The panel recomputes the preview on
// every change of its form, so each kind should stay well under 15 ms. Prints the median of
// several runs in milliseconds for each kind.
//
//   bench_auto_markers

#include "bench/support/timing.h"
#include "core/beatmap/beat_map.h"
#include "core/markers/marker_generators.h"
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

// Builds one synthetic song in memory and times the marker generator on it once for each kind of
// command. The song is made once and passed on as const, so the kinds all work on the same input
// and their times can be compared. Each command goes through the same timing loop, which hands
// back the median time and the number of markers proposed.
constexpr int bar_count = 1300;
// Ten minutes shared among 1300 * 4 = 5200 beats gives about 0.115 s a beat, so changing the bar
// count changes the tempo and not the song's length.
constexpr double beat_seconds = 600.0 / (bar_count * 4);
constexpr int hit_count = 12000;
constexpr int run_count = 300;
constexpr int marker_count = 3000;
constexpr int runs = 9;

using velmora::bench::Clock;

velmora::BeatMap synthetic_song()
{
    // The fixed seed repeats the same song on every start. All parts draw from this one generator
    // in turn, so an added or moved draw changes the values drawn after it.
    std::mt19937 random (25);
    velmora::BeatMap map = velmora::test::build_map (std::vector<velmora::test::BarSpec> (bar_count), 0.0, beat_seconds, 600.0);

    for (int i = 0; i < 20; ++i)
    {
        velmora::Section s;
        s.id = i + 1;
        s.t = i * 30.0;
        s.name = i % 2 == 0 ? "Verse" : "Chorus";
        s.src = "engine";
        map.sections.push_back (s);
    }

    std::uniform_real_distribution<double> unit (0.0, 1.0);
    velmora::Lanes lanes;
    lanes.paramsId = "lanes-3";
    const char* names[] = { "kick", "snare", "hihat", "bass" };
    for (const char* name : names)
    {
        velmora::LaneHits lane;
        lane.name = name;
        for (int i = 0; i < hit_count / 4; ++i)
        {
            // Each lane has 3000 hits, 0.2 s apart. The jitter stays below 0.05 s, so times keep
            // ascending: hit 10 falls in 2.0 to 2.05 s, hit 11 no earlier than 2.2 s.
            lane.t.push_back (i * 600.0 / (hit_count / 4) + unit (random) * 0.05);
            lane.strength.push_back (unit (random));
            lane.salience.push_back (unit (random));
        }
        lanes.hits.push_back (lane);
    }
    // Index 1 follows the order of the names above. The reference is taken after the last
    // push_back, which could otherwise move the lanes.
    const auto& snare = lanes.hits[1];
    for (int r = 0; r < run_count; ++r)
    {
        // Runs start every 3000 / 300 = 10 hits and span four, so they never overlap; the last
        // covers hits 2990 to 2993, inside the lane.
        const std::size_t first = static_cast<std::size_t> (r) * (snare.t.size() / run_count);
        velmora::Run run;
        run.lane = "snare";
        run.t0 = snare.t[first];
        run.t1 = snare.t[first + 3];
        run.count = 4;
        run.salience = unit (random);
        lanes.runs.push_back (run);
    }
    map.lanes = std::make_shared<const velmora::Lanes> (lanes);

    auto structure = std::make_shared<velmora::Structure>();
    structure->version = 1;
    for (const auto& beat : *map.beats)
    {
        structure->energy.t.push_back (beat.t);
        structure->energy.v.bytes.push_back (static_cast<std::uint8_t> (random() % 256));
    }
    map.structure = structure;

    auto vocals = std::make_shared<velmora::Vocals>();
    vocals->version = 1;
    vocals->sure = 0.8;
    for (int i = 0; i < 40; ++i)
        vocals->passages.push_back ({ i * 15.0, i * 15.0 + 6.0 + (i % 3) * 3.0, {} });
    map.vocals = vocals;

    for (int i = 0; i < marker_count; ++i)
    {
        velmora::Cue cue;
        cue.id = i + 1;
        cue.t = unit (random) * 600.0;
        cue.name = "M" + std::to_string (i + 1);
        cue.kind = "marker";
        if (i % 3 == 0)
        {
            cue.src = "suggested";
            cue.suggestion = "hit";
        }
        map.cues.push_back (cue);
    }
    return map;
}

// The clock is read before the result is destroyed, so freeing the markers is not counted. The
// count in proposed is overwritten by each run and ends as the last one's.
double median_ms (const velmora::BeatMap& map, const velmora::Command& command, std::size_t& proposed)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
    {
        const auto start = Clock::now();
        const auto result = velmora::auto_markers (map, command);
        times.push_back (velmora::bench::ms_since (start));
        proposed = result.markers.size();
    }
    return velmora::bench::median (times);
}

} // namespace

int main()
{
    const velmora::BeatMap map = synthetic_song();
    velmora::AddMarkersFromMatches matches;
    matches.queryT0 = 30.0;
    matches.queryT1 = 60.0;
    for (int i = 0; i < 19; ++i)
        matches.matches.push_back ({ i * 30.0 + 3.0, 0.8 });
    velmora::AddMarkersFromHits hit_runs;
    hit_runs.runs = velmora::HitRuns::hits;

    struct Kind { const char* name; velmora::Command command; };
    const Kind kinds[] = {
        { "bar starts (every bar)", velmora::AddMarkersFromBars {} },
        { "hits (runs start)", velmora::AddMarkersFromHits {} },
        { "hits (every hit of a run)", hit_runs },
        { "similar matches (copies)", matches },
        { "section starts", velmora::AddMarkersFromSections {} },
        { "cue suggestions", velmora::SuggestCues {} },
    };
    std::printf ("automatic-marker preview, %d bars, %d hits, %d markers (median of %d runs)\n", bar_count, hit_count, marker_count, runs);
    for (const Kind& kind : kinds)
    {
        std::size_t proposed = 0;
        const double ms = median_ms (map, kind.command, proposed);
        std::printf ("  %-28s %8.2f ms  %6zu proposed\n", kind.name, ms, proposed);
    }
    return 0;
}
