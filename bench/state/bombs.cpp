// Hostile saved states handed to setStateInformation: a chunk of about 256 KB whose map or lanes
// record is a gzip bomb must be refused in under 100 ms and under 100 MB. Beside the aims it
// prints what the densest text inside the record bound still costs, and what a dense
// three-hour song's map needs of that bound and costs to read.

#include "app/processor/Processor.h"
#include "app/state/SongContainer.h"
#include "bench/support/timing.h"
#include "core/codec/gzip.h"
#include "tests/core/codec/gzip_test_support.h"
#include "tests/support/map_builder.h"
#include "tests/support/processor_maker.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{

using Bytes = std::vector<std::uint8_t>;

constexpr double songSeconds = 3.0 * 3600.0;

/** A dense three-hour song: 200 beats a minute in 4/4, sixteenth hi-hats, kick and snare on
    every beat, a marker every two bars with a note on every third, a section every minute. */
velmora::BeatMap threeHourMap()
{
    const double beatSeconds = 0.3;
    const auto barCount = static_cast<std::size_t> (songSeconds / (4 * beatSeconds));
    auto map = velmora::test::build_map (std::vector<velmora::test::BarSpec> (barCount), 0.5, beatSeconds);
    velmora::test::make_writable (map);

    std::vector<double> beats;
    std::vector<double> sixteenths;
    for (const auto& beat : *map.beats)
    {
        beats.push_back (beat.t);
        for (int k = 0; k < 4; ++k)
            sixteenths.push_back (beat.t + k * beatSeconds / 4);
    }
    map.lanes = std::make_shared<const velmora::Lanes> (
        velmora::test::hit_lanes ({ { "kick", beats }, { "snare", beats }, { "hihat", sixteenths }, { "bass", beats } }, 0.61803));

    for (std::size_t bar = 0; bar < barCount; bar += 2)
    {
        const auto id = static_cast<std::int64_t> (map.cues.size() + 1);
        auto cue = velmora::test::cue (id, 0.5 + static_cast<double> (bar) * 4 * beatSeconds, "Verse " + std::to_string (id), "#3fa7d6");
        if (id % 3 == 0)
            cue.set_note ("check the fill before the chorus here");
        map.cues.push_back (std::move (cue));
    }
    for (int minute = 0; minute < 180; ++minute)
        map.sections.push_back (velmora::test::section (minute + 1, 60.0 * minute + 0.5, minute % 2 == 0 ? "Verse" : "Chorus"));
    return map;
}

void appendWord (Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
}

Bytes chunkOf (const std::vector<Bytes>& records)
{
    Bytes out { 'V', 'L', 'M', 'R' };
    appendWord (out, 1, 4);
    appendWord (out, records.size(), 4);
    for (const auto& record : records)
    {
        appendWord (out, record.size(), 8);
        out.insert (out.end(), record.begin(), record.end());
    }
    return out;
}

/** A gzip member of about streamBytes that unpacks to blanks, which a JSON reader passes over. */
Bytes blankBomb (std::size_t streamBytes)
{
    const Bytes mebibyte (std::size_t (1) << 20, ' ');
    const auto oneMiB = codec_test::gzip_member (codec_test::plain_header, codec_test::deflate_repeated (mebibyte, 1, 9)).size();
    return codec_test::gzip_member (codec_test::plain_header, codec_test::deflate_repeated (mebibyte, (streamBytes + oneMiB - 1) / oneMiB, 9));
}

/** A gzip member of the densest JSON text that stays just inside the bound: a list of zeros in
    an object, each value two bytes of text. */
Bytes densestWithinTheBound()
{
    Bytes piece;
    for (int i = 0; i < 1 << 19; ++i)
        piece.insert (piece.end(), { '0', ',' });
    const auto repeats = vm_app::stateRecordLimit / piece.size() - 1;
    auto list = codec_test::deflate_repeated (piece, repeats, 9);
    Bytes text { '{', '"', 'a', '"', ':', '[' };
    const Bytes end { '0', ']', '}' };
    auto head = codec_test::deflate_repeated (text, 1, 9);
    // Three members joined: the reader gives back their joined bytes.
    auto out = codec_test::gzip_member (codec_test::plain_header, head);
    const auto body = codec_test::gzip_member (codec_test::plain_header, list);
    const auto tail = codec_test::gzip_member (codec_test::plain_header, codec_test::deflate_repeated (end, 1, 9));
    out.insert (out.end(), body.begin(), body.end());
    out.insert (out.end(), tail.begin(), tail.end());
    return out;
}

Bytes bytesOf (const std::string& text)
{
    return Bytes (text.begin(), text.end());
}

/** Kilobytes of a /proc/self/status line ("VmHWM:", "VmRSS:"). */
long statusKiB (const char* key)
{
    std::ifstream status ("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == key)
        {
            long kib = 0;
            status >> kib;
            return kib;
        }
    return -1;
}

/** Starts a new peak of the resident size. */
void resetPeak()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

struct Figures
{
    double ms = 0.0;
    double peakMiB = 0.0;
};

Figures give (const Bytes& chunk)
{
    auto processor = velmora::test::make_plugin();
    resetPeak();
    const auto before = statusKiB ("VmRSS:");
    const auto start = velmora::bench::Clock::now();
    processor->setStateInformation (chunk.data(), static_cast<int> (chunk.size()));
    Figures figures;
    figures.ms = velmora::bench::ms_since (start);
    figures.peakMiB = static_cast<double> (statusKiB ("VmHWM:") - before) / 1024.0;
    return figures;
}

} // namespace

int main()
{
    // The bench never reads or writes the settings of whoever runs it.
    ::setenv ("VELMORA_SETTINGS", "off", 1);
    const juce::ScopedJuceInitialiser_GUI juce;

    // The bombs go first, so that no memory the map's building freed hides what they take.
    const auto bomb = blankBomb (256 * 1024);
    const auto small = velmora::encode_binary (bytesOf ("{}"));
    struct Case
    {
        const char* name;
        Bytes chunk;
        bool aimed;
    };
    const Case cases[] = {
        { "a bomb for the map record", chunkOf ({ bomb, bytesOf ("{}"), small }), true },
        { "a bomb for the lanes record", chunkOf ({ small, bytesOf ("{}"), bomb }), true },
        { "the densest text inside the bound, in the lanes", chunkOf ({ small, bytesOf ("{}"), densestWithinTheBound() }), false },
    };
    for (const auto& c : cases)
    {
        const auto figures = give (c.chunk);
        std::printf ("a chunk of %zu bytes with %s\n", c.chunk.size(), c.name);
        std::printf ("  refused in:            %8.1f ms%s\n", figures.ms, c.aimed ? " (aim < 100 ms)" : "");
        std::printf ("  peak memory added:     %8.1f MB%s\n", figures.peakMiB * 1.048576, c.aimed ? " (aim < 100 MB)" : "");
    }

    const auto map = threeHourMap();
    auto bare = map;
    bare.lanes = std::make_shared<const velmora::Lanes>();
    const auto mapText = bare.to_json().dump().size();
    const auto lanesText = map.lanes->to_json().dump().size();
    std::printf ("a dense three-hour map (%zu beats, %zu markers, %zu hits a lane at most)\n", map.beats->size(), map.cues.size(),
                 map.lanes->hits[2].t.size());
    std::printf ("  map record unpacked:   %8.2f MiB\n", static_cast<double> (mapText) / (1 << 20));
    std::printf ("  lanes record unpacked: %8.2f MiB\n", static_cast<double> (lanesText) / (1 << 20));
    std::printf ("  bound on a record:     %8.2f MiB\n", static_cast<double> (vm_app::stateRecordLimit) / (1 << 20));
    vm_app::StateEncoder encoder;
    const auto real = give (vm_app::writeSongContainer (map, "", encoder));
    std::printf ("  its state read in:     %8.1f ms, peak memory added %.1f MB\n", real.ms, real.peakMiB * 1.048576);

    return 0;
}
