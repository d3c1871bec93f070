// The export files rendered in memory: export_grid for a 10-minute and a 3-hour map (a drifting
// tempo, a gap between two segments, a lead-in), then for the 3-hour map the MIDI tempo map,
// bars_csv and hit_rows over 20 000 drum hits. Prints milliseconds, the median of several runs.
// Aims: the 10-minute grid under 0.5 ms (the song view's bar numbers come from it), each
// 3-hour file under 20 ms.

#include "bench/support/timing.h"
#include "core/beatmap/beat_map.h"
#include "core/export/bars_csv.h"
#include "core/export/export_grid.h"
#include "core/export/hits_csv.h"
#include "core/export/midi_tempo_map.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace
{

constexpr int runs = 15;

using velmora::bench::Clock;
using velmora::bench::median;
using velmora::bench::ms_since;

/** 4/4 bars from 1.3 s for `seconds`, the quarter note drifting around 0.5 s, with a second
    segment starting after a 3.7 s gap halfway. */
velmora::BeatMap drifting_map (double seconds)
{
    velmora::BeatMap map;
    std::vector<velmora::Beat> beats;
    std::vector<velmora::Bar> bars;
    double t = 1.3;
    bool gap_made = false;
    for (std::int64_t i = 0; t < seconds; ++i)
    {
        velmora::Bar bar;
        bar.id = i + 1;
        bar.startBeatId = static_cast<std::int64_t> (beats.size() + 1);
        bar.beatCount = 4;
        bar.num = 4;
        bar.den = 4;
        bar.beatLengths.assign (4, 1);
        bar.subdiv = "straight";
        bar.partial = "none";
        const bool starts_segment = ! gap_made && t > seconds / 2;
        if (starts_segment)
        {
            t += 3.7;
            gap_made = true;
        }
        for (int j = 0; j < 4; ++j)
        {
            velmora::Beat beat;
            beat.id = static_cast<std::int64_t> (beats.size() + 1);
            beat.t = t;
            beat.src = "model";
            if (j == 0 && starts_segment)
                beat.flags.push_back ("segment-start");
            beats.push_back (beat);
            t += 0.5 * (1.0 + 0.08 * std::sin (static_cast<double> (beats.size()) / 400.0));
        }
        bars.push_back (std::move (bar));
    }
    map.source.durationSec = t;
    map.beats = std::make_shared<const std::vector<velmora::Beat>> (std::move (beats));
    map.bars = std::make_shared<const std::vector<velmora::Bar>> (std::move (bars));
    return map;
}

/** 5000 hits in each of four lanes, spread over the song with seeded saliences. */
void add_hits (velmora::BeatMap& map, double seconds)
{
    std::mt19937 random (20261226);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    velmora::Lanes lanes;
    lanes.paramsId = "hits-1";
    const char* names[] = { "kick", "snare", "hihat", "bass" };
    for (int l = 0; l < 4; ++l)
    {
        velmora::LaneHits lane;
        lane.name = names[l];
        for (int k = 0; k < 5000; ++k)
        {
            lane.t.push_back ((static_cast<double> (k) + 0.2 * l) * seconds / 5000.0);
            lane.strength.push_back (unit (random));
            lane.salience.push_back (unit (random));
        }
        lanes.hits.push_back (std::move (lane));
    }
    map.lanes = std::make_shared<const velmora::Lanes> (std::move (lanes));
}

template <typename Action>
double median_ms (Action&& action)
{
    std::vector<double> times;
    for (int r = 0; r < runs; ++r)
    {
        const auto start = Clock::now();
        action();
        times.push_back (ms_since (start));
    }
    return median (times);
}

} // namespace

int main()
{
    const velmora::BeatMap short_map = drifting_map (600.0);
    velmora::BeatMap long_map = drifting_map (3.0 * 3600.0);
    add_hits (long_map, 3.0 * 3600.0);

    std::size_t short_bars = 0;
    const double short_grid = median_ms ([&] { short_bars = velmora::export_grid (short_map, std::nullopt, 255).bars.size(); });
    std::size_t long_bars = 0;
    const double long_grid = median_ms ([&] { long_bars = velmora::export_grid (long_map, std::nullopt, 255).bars.size(); });
    std::size_t midi_bytes = 0;
    const double midi = median_ms ([&] { midi_bytes = velmora::write_midi_tempo_map (long_map, {}).size(); });
    std::size_t csv_bytes = 0;
    const double bars = median_ms ([&] { csv_bytes = velmora::bars_csv (long_map, std::nullopt).size(); });
    std::size_t hit_count = 0;
    const double hits = median_ms ([&] { hit_count = velmora::hit_rows (long_map, 0.3, std::nullopt).size(); });

    std::printf ("10-minute map: %zu bars; 3-hour map: %zu bars, 20000 hits\n", short_map.bars->size(), long_map.bars->size());
    std::printf ("export_grid, 10 minutes:      %8.3f ms  (aim: under 0.5 ms; %zu grid bars)\n", short_grid, short_bars);
    std::printf ("export_grid, 3 hours:         %8.3f ms  (%zu grid bars)\n", long_grid, long_bars);
    std::printf ("write_midi_tempo_map, 3 hours: %7.3f ms  (aim: under 20 ms; %zu bytes)\n", midi, midi_bytes);
    std::printf ("bars_csv, 3 hours:            %8.3f ms  (aim: under 20 ms; %zu bytes)\n", bars, csv_bytes);
    std::printf ("hit_rows, 3 hours:            %8.3f ms  (aim: under 20 ms; %zu rows)\n", hits, hit_count);
    return 0;
}
