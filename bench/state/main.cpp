// The song part of the saved state that a host asks for after every change, for a 10-minute
// song: cold (the evidence and lanes records encoded afresh) and after a marker edit (only the
// map record is encoded again). Aims: cold under 300 ms, after the edit under 30 ms.

#include "app/processor/Processor.h"
#include "bench/support/synthetic_evidence.h"
#include "bench/support/ten_minute_map.h"
#include "bench/support/timing.h"
#include "core/song/loaded_song.h"
#include "tests/support/processor_maker.h"

#include <cstdio>
#include <cstdlib>

namespace
{

/** The benchmarks' map with a whole evidence record whose envelopes are seeded noise. */
std::shared_ptr<const velmora::BeatMap> song_map()
{
    auto map = *velmora::bench::ten_minute_map();
    std::mt19937 random (20261226);
    auto evidence = velmora::bench::background_evidence (601.0, random);
    std::uniform_int_distribution<int> byte (0, 255);
    for (auto* bytes : { &evidence.onset.full.data.bytes, &evidence.onset.low.data.bytes })
        for (auto& b : *bytes)
            b = static_cast<std::uint8_t> (byte (random));
    evidence.logitRange = { -8.0, 8.0 };
    evidence.meterSet = { 2, 3, 4, 5, 6, 7 };
    map.evidence = std::make_shared<const velmora::Evidence> (std::move (evidence));
    return std::make_shared<const velmora::BeatMap> (std::move (map));
}

std::shared_ptr<const velmora::LoadedSong> song_of (std::shared_ptr<const velmora::BeatMap> map)
{
    auto song = std::make_shared<velmora::LoadedSong>();
    song->map = std::move (map);
    song->audioPath = "/music/ten minutes.wav";
    return song;
}

} // namespace

int main()
{
    // The bench never reads or writes the settings of whoever runs it.
    ::setenv ("VELMORA_SETTINGS", "off", 1);
    const juce::ScopedJuceInitialiser_GUI juce;
    const int rounds = 7;

    const auto map = song_map();
    std::vector<double> cold;
    std::vector<double> edited;
    std::size_t bytes = 0;
    for (int round = 0; round < rounds; ++round)
    {
        auto processor = velmora::test::make_plugin();
        processor->publishSong (song_of (map));
        auto start = velmora::bench::Clock::now();
        bytes = processor->songState()->size();
        cold.push_back (velmora::bench::ms_since (start));

        // A marker edit shares the evidence and the lanes with the map before it.
        auto moved = *map;
        moved.cues[static_cast<std::size_t> (round)].t += 0.01;
        processor->publishSong (song_of (std::make_shared<const velmora::BeatMap> (std::move (moved))));
        start = velmora::bench::Clock::now();
        (void) processor->songState();
        edited.push_back (velmora::bench::ms_since (start));
    }

    std::printf ("songState of a 10-minute song (%zu bytes, median of %d)\n", bytes, rounds);
    std::printf ("  cold:                  %8.1f ms (aim < 300 ms)\n", velmora::bench::median (cold));
    std::printf ("  after a marker edit:   %8.1f ms (aim < 30 ms)\n", velmora::bench::median (edited));
    return 0;
}
