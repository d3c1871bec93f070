// Maps of many hit lanes and a map that says its song is far longer than its audio, as the user
// meets them: a saved state of 30 k, 100 k and 390 k empty lanes taken in by the plug-in (then a
// sensitivity change and the state the host asks for), a map of 27 k lanes with hits read from
// its file and shown, with a sensitivity change, and find similar on a map declaring twelve hours
// beside a minute of audio, against the same map declaring the minute. Aims: each step under 1 s
// and 200 MB; find similar at most twice its cost on the plain map.
//
//   bench_state_lanes [LANES]   only the state of that many empty lanes

#include "app/processor/Processor.h"
#include "bench/support/run_program.h"
#include "bench/support/timing.h"
#include "core/checks/map_checks.h"
#include "core/document/beat_map_file.h"
#include "core/similar/similar_features.h"
#include "core/similar/similar_search.h"
#include "core/song/loaded_song.h"
#include "core/song/song_job.h"
#include "core/songview/song_view.h"
#include "tests/app/state/state_map.h"
#include "tests/support/dense_map.h"
#include "tests/support/hostile_state.h"
#include "tests/support/many_lanes.h"
#include "tests/support/message_pump.h"
#include "tests/support/processor_maker.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace
{

using velmora::bench::reset_peak;
using velmora::bench::status_kib;

struct Step
{
    double ms = 0.0;
    double mb = 0.0;
};

template <typename Work>
Step measure (Work&& work)
{
    reset_peak();
    const auto before = status_kib ("VmRSS:");
    const auto start = velmora::bench::Clock::now();
    work();
    return { velmora::bench::ms_since (start), static_cast<double> (status_kib ("VmHWM:") - before) / 1024.0 * 1.048576 };
}

void print (const char* what, const Step& step)
{
    std::printf ("    %-34s %9.1f ms %+8.1f MB\n", what, step.ms, step.mb);
}

velmora::Lanes emptyLanes (std::size_t n)
{
    velmora::Lanes lanes;
    lanes.paramsId = "hits-1";
    for (std::size_t k = 0; k < n; ++k)
    {
        velmora::LaneHits lane;
        lane.name = std::to_string (k);
        lanes.hits.push_back (std::move (lane));
    }
    return lanes;
}

void stateOfEmptyLanes (std::size_t n)
{
    auto map = velmora::test::dense_map (60.0);
    map.lanes = std::make_shared<const velmora::Lanes> (emptyLanes (n));
    const auto chunk = velmora::test::state_chunk (velmora::test::state_texts (map));
    std::printf ("  a state of %zu empty lanes (%zu bytes)\n", n, chunk.size());
    auto processor = velmora::test::make_plugin();
    print ("taken in and shown", measure ([&] {
              processor->setStateInformation (chunk.data(), static_cast<int> (chunk.size()));
              velmora::test::pump_until ([&] { return processor->currentSong().first != nullptr || ! processor->openError().empty(); },
                                         1000000);
          }));
    if (processor->currentSong().first == nullptr)
    {
        std::printf ("    refused: %s\n", processor->openError().c_str());
        return;
    }
    print ("a sensitivity change", measure ([&] { processor->setSensitivity (0.25); }));
    print ("the state the host asks for", measure ([&] {
              juce::MemoryBlock block;
              processor->getStateInformation (block);
          }));
}

void mapFileOfLanes (std::size_t n, const std::filesystem::path& folder)
{
    auto map = velmora::test::dense_map (60.0);
    map.lanes = std::make_shared<const velmora::Lanes> (velmora::test::many_lanes (n));
    const auto file = folder / "lanes.velmora";
    velmora::save_beat_map (map, file, false);
    std::printf ("  a map file of %zu lanes with hits (%ju bytes)\n", n, static_cast<std::uintmax_t> (std::filesystem::file_size (file)));
    auto processor = velmora::test::make_standalone();
    print ("read, checked and shown", measure ([&] {
              auto song = std::make_shared<velmora::LoadedSong>();
              song->map = std::make_shared<const velmora::BeatMap> (velmora::read_beat_map_file (file));
              (void) velmora::check_beat_map (*song->map);
              song->view = velmora::make_song_view (song->map, "lanes", "");
              processor->songLoaded (song, false);
          }));
    print ("a sensitivity change", measure ([&] { processor->setSensitivity (0.25); }));
    print ("another", measure ([&] { processor->setSensitivity (0.6); }));
}

/** The one-minute map with onsets that change, declaring seconds of song. */
velmora::BeatMap declaring (double seconds)
{
    auto map = velmora::test::dense_map (60.0);
    map.source.path = "song.wav";
    map.source.fileSha256.reset();
    map.source.pcmSha256.reset();
    auto evidence = *map.evidence;
    auto& onset = evidence.onset;
    const auto real = static_cast<std::size_t> (onset.n);
    onset.n = static_cast<std::int64_t> (seconds * 22050.0) / 64 + 1;
    for (auto* envelope : { &onset.full, &onset.low })
    {
        envelope->data.bytes.assign (static_cast<std::size_t> (onset.n), 0);
        for (std::size_t i = 0; i < real; ++i)
            envelope->data.bytes[i] = static_cast<std::uint8_t> (i % 83 == 0 ? 220 : (i * 7) % 30);
    }
    map.evidence = std::make_shared<const velmora::Evidence> (std::move (evidence));
    map.source.durationSec = seconds;
    return map;
}

void findSimilar (const std::filesystem::path& folder)
{
    const auto wav = folder / "song.wav";
    velmora::test::write_tone (wav, 60.5);
    std::printf ("  find similar beside a minute of audio\n");
    for (const double seconds : { 60.5, 12.0 * 3600.0 })
    {
        velmora::SongJob job;
        velmora::OpenOptions options;
        velmora::LoadedSong song;
        const auto open = measure ([&] { song = job.open_held_map (declaring (seconds), folder, options, {}, wav, {}); });
        const auto search = measure ([&] {
            const auto features = velmora::rhythm_features (*song.map);
            const auto result = velmora::find_similar (features, {}, { 10.0, 14.0, velmora::BeatAlign::never }, {});
            if (! result.message.empty())
                std::printf ("    (%s)\n", result.message.c_str());
        });
        std::printf ("    declaring %.0f s: the song is %.1f s long\n", seconds, song.map->source.durationSec);
        print ("opened with its audio", open);
        print ("find similar", search);
    }
}

} // namespace

int main (int argc, char** argv)
{
    ::setenv ("VELMORA_SETTINGS", "off", 1);
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = std::filesystem::temp_directory_path() / ("bench-state-lanes-" + std::to_string (::getpid()));
    std::filesystem::create_directories (folder);
    std::printf ("many hit lanes and a song longer than its audio (aims: each step < 1000 ms and < 200 MB)\n");
    // With a count, only a state of that many lanes: for a profiler.
    if (argc > 1)
    {
        stateOfEmptyLanes (static_cast<std::size_t> (std::strtoull (argv[1], nullptr, 10)));
        std::filesystem::remove_all (folder);
        return 0;
    }
    for (const std::size_t n : { std::size_t (30'000), std::size_t (100'000), std::size_t (390'000) })
        stateOfEmptyLanes (n);
    mapFileOfLanes (27'000, folder);
    findSimilar (folder);
    std::filesystem::remove_all (folder);
    return 0;
}
