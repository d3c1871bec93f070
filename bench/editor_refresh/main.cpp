// The editor's refresh over a 400-bar map with 300 markers: an idle run, as the 30 Hz timer
// makes it with nothing changed (aim: median under 0.2 ms), and the run a commit brings, which
// rebuilds the facts and measures the widest meter again (aim: under 5 ms). A marker's commit
// keeps the song view, so the commit here installs another view of the map; it is timed with
// its refresh and without an editor, and the difference is the refresh.
//
//   bench_editor_refresh

#include "app/editor/EditorComponent.h"
#include "bench/support/marker_song.h"
#include "bench/support/timing.h"
#include "core/song/loaded_song.h"
#include "core/songview/song_view.h"
#include "tests/support/map_builder.h"
#include "tests/support/processor_maker.h"
#include "tests/support/scoped_env.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

/** The median milliseconds of installing the two songs in turn, count times: each install is
    a new song view and a new load, so the refresh it brings rebuilds the facts and the meter. */
double installMedian (vm_app::Processor& processor, const std::shared_ptr<const velmora::LoadedSong> (&songs)[2],
                      int count)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
    {
        const auto start = velmora::bench::Clock::now();
        processor.songLoaded (songs[i % 2], false);
        times.push_back (velmora::bench::ms_since (start));
    }
    return velmora::bench::median (times);
}

} // namespace

int main()
{
    // The settings of whoever runs the benchmark stay untouched.
    const velmora::test::ScopedEnv noSettings ("VELMORA_SETTINGS", "off");
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto processor = velmora::test::make_processor (juce::AudioProcessor::wrapperType_Standalone);
    const std::shared_ptr<const velmora::LoadedSong> songs[2] = { velmora::bench::marker_song(), velmora::bench::marker_song() };
    processor->songLoaded (songs[0], false);

    auto editor = std::make_unique<vm_app::EditorComponent> (*processor);
    editor->refresh();
    std::vector<double> idle;
    for (int i = 0; i < 1000; ++i)
    {
        const auto start = velmora::bench::Clock::now();
        editor->refresh();
        idle.push_back (velmora::bench::ms_since (start));
    }
    const double withEditor = installMedian (*processor, songs, 100);
    editor = nullptr;
    const double alone = installMedian (*processor, songs, 100);

    std::printf ("refresh, 400 bars and 300 markers: idle median %.4f ms (1000 calls), slowest %.4f ms\n",
                 velmora::bench::median (idle), *std::max_element (idle.begin(), idle.end()));
    std::printf ("after a new song view: %.3f ms with the refresh, %.3f ms without: refresh %.3f ms\n", withEditor, alone,
                 withEditor - alone);
    return 0;
}
