// Nudging markers through the processor on the benchmarks' 10-minute map (5,000 beats in
// 1,300 bars, 12,000 hits) with 300 markers. A held nudge key repeats about 30 times a
// second and every nudge is one run: applied to the history, merged into one step, committed
// as a new song and told to the listeners. Aim: median under 2 ms, worst under 8 ms.
// Prints the median and the worst of 200 nudges in milliseconds.
//
//   bench_processor

#include "bench/support/ten_minute_map.h"
#include "bench/support/timing.h"
#include "core/decoder/map_renumbering.h"
#include "core/song/loaded_song.h"
#include "tests/support/processor_maker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr int marker_count = 300;
constexpr int nudges = 200;

/** The benchmarks' 10-minute grid and hits with markers at seeded times, on their beats. */
std::shared_ptr<const velmora::LoadedSong> synthetic_song()
{
    velmora::BeatMap map;
    map.source.durationSec = 601.0;
    std::mt19937 random (38);
    velmora::bench::add_grid (map);
    velmora::bench::add_hits (map, random);
    std::uniform_real_distribution<double> place (10.0, 590.0);
    std::vector<double> times (marker_count);
    for (auto& t : times)
        t = place (random);
    std::sort (times.begin(), times.end());
    for (std::size_t i = 0; i < times.size(); ++i)
    {
        velmora::Cue cue;
        cue.id = static_cast<std::int64_t> (i + 1);
        cue.t = times[i];
        cue.name = "M" + std::to_string (i + 1);
        map.cues.push_back (std::move (cue));
    }
    map.raise_next_ids();
    velmora::refresh_positions (map);

    auto song = std::make_shared<velmora::LoadedSong>();
    song->map = std::make_shared<const velmora::BeatMap> (std::move (map));
    song->view = velmora::make_song_view (song->map, "song.wav", "");
    return song;
}

} // namespace

int main()
{
    ::setenv ("VELMORA_SETTINGS", "off", 1);
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto processor = velmora::test::make_standalone();
    processor->songLoaded (synthetic_song(), false);

    auto& editor = processor->editorModel();
    const auto& cues = processor->currentSong().first->map->cues;
    editor.set_selection ({ cues[cues.size() / 2].id });

    std::vector<double> times;
    for (int i = 0; i < nudges; ++i)
    {
        const auto nudge = editor.nudge_command (i % 40 < 20 ? 1 : -1, 0);
        if (! nudge.has_value())
        {
            std::fprintf (stderr, "bench_processor: no nudge at step %d\n", i);
            return 1;
        }
        const auto start = velmora::bench::Clock::now();
        const bool applied = processor->run (*nudge, velmora::AddedAt::editor, i > 0);
        times.push_back (velmora::bench::ms_since (start));
        if (! applied)
        {
            std::fprintf (stderr, "bench_processor: nudge %d refused: %s\n", i, processor->statusLine().toRawUTF8());
            return 1;
        }
    }
    std::printf ("nudge run, 300 markers on 10 minutes: median %.3f ms, worst %.3f ms over %d nudges (%zu undo steps)\n",
                 velmora::bench::median (times), *std::max_element (times.begin(), times.end()), nudges,
                 processor->editHistory().steps.size() - 1);
    return 0;
}
