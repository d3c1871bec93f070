// Reading and writing a large beat-map document: a 10-minute song with about 1,300 beats,
// 330 bars, 500 cues, full evidence (50 frames a second, onset envelopes at 22050 / 64 values
// a second) and four drum lanes. Prints milliseconds for each step, the median of several runs.
//
//   bench_document            generates the document in a temporary folder

#include "bench/support/timing.h"
#include "core/document/beat_map_file.h"
#include "core/files/files.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace
{

// Beat spacing, tempo and evidence lengths follow from this value, but sections (50 s apart), cues
// (1.2 s apart) and lane runs use fixed steps that only fit a song of about 600 s. Change them
// together.
constexpr double song_seconds = 600.0;
constexpr int runs = 7;

using velmora::bench::Clock;
using velmora::bench::median;
using velmora::bench::ms_since;

// Slowly changing values with some noise, so that gzip works about as hard as on real evidence.
std::vector<std::uint8_t> codes (std::size_t count, std::mt19937& random, double period)
{
    // Drawing from the caller's generator moves it on, so a changed count or an added call alters
    // every random value made later in the map.
    std::uniform_int_distribution<int> noise (-12, 12);
    std::vector<std::uint8_t> out (count);
    for (std::size_t k = 0; k < count; ++k)
    {
        // The period counts values, not seconds. The wave runs from 27.5 to 227.5, so with noise
        // of up to 12 either way the codes stay within 15 to 239 and the clamp is only a guard for
        // other amplitudes.
        const double wave = 127.5 + 100.0 * std::sin (static_cast<double> (k) * 6.283185307179586 / period);
        out[k] = static_cast<std::uint8_t> (std::clamp (static_cast<int> (wave) + noise (random), 0, 255));
    }
    return out;
}

// Builds the whole map from one generator with a fixed seed, so each start of the program measures
// the same document. The parts are filled in order because later ones reuse earlier results: the
// bars number the beats, and the energy and singing curves take their times from the beats.
velmora::BeatMap make_map()
{
    std::mt19937 random (20240501);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    velmora::BeatMap map;
    map.doc = { "3f1c2b9e-8d4a-4c7e-9a11-0b2c3d4e5f60", "7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d", "2024-05-01T12:34:56Z",
                "0.0.1", {} };
    map.source.path = "/music/long song.flac";
    // 64 characters is the length of a SHA-256 written in hex, so the field takes its usual space
    // without hashing a file.
    map.source.fileSha256 = std::string (64, 'a');
    map.source.pcmSha256 = std::string (64, 'b');
    map.source.durationSec = song_seconds;
    map.source.sampleRate = 44100;
    map.source.channels = 2;
    map.source.decoder = "libsndfile-1.2.0";

    velmora::Engine engine;
    engine.name = "libvelmora";
    engine.version = "0.0.1";
    engine.frontendVer = "cfe3";
    engine.featuresVer = "cft5";
    engine.paramsId = "default";
    engine.params = velmora::Json::object();
    for (int k = 0; k < 40; ++k)
        engine.params.set ("p" + std::to_string (k), velmora::Json (unit (random)));
    map.engine = std::make_shared<const velmora::Engine> (engine);

    // 310 bars of 4 and 20 of 3: 1,300 beats about 0.46 s apart.
    const double beat_s = song_seconds / 1300.0;
    auto beats = std::make_shared<std::vector<velmora::Beat>>();
    auto bars = std::make_shared<std::vector<velmora::Bar>>();
    std::int64_t beat_id = 1;
    for (int b = 0; b < 330; ++b)
    {
        // Every sixteenth bar is short, 20 of the 330. Bars 1 to 15 hold beats 1 to 60, bar 16
        // starts at beat 61 with three beats, and bar 17 starts at beat 64.
        const std::int64_t count = b % 16 == 15 ? 3 : 4;
        velmora::Bar bar;
        bar.id = b + 1;
        // Must be read before the inner loop, which moves beat_id on to the first beat of the next
        // bar.
        bar.startBeatId = beat_id;
        bar.beatCount = count;
        bar.num = count;
        bar.den = 4;
        bar.beatLengths.assign (static_cast<std::size_t> (count), 1);
        bar.subdiv = "binary";
        bar.partial = "none";
        bar.conf = unit (random);
        bar.meterSrc = "model";
        bar.sigConf = "high";
        bars->push_back (bar);
        for (std::int64_t k = 0; k < count; ++k, ++beat_id)
        {
            velmora::Beat beat;
            beat.id = beat_id;
            // The jitter of up to 3 ms is far below the spacing of about 461.5 ms, so times stay
            // ascending. Beat 1300 lands near 599.64 s, still inside the song.
            beat.t = 0.1 + static_cast<double> (beat_id - 1) * beat_s + 0.003 * unit (random);
            beat.tModel = beat.t + 0.001 * unit (random);
            beat.conf = unit (random);
            beat.src = "model";
            // Only the first beat carries the flag, in step with the single tempo segment below,
            // which starts at 0.1 s.
            if (beat_id == 1)
                beat.flags = { "segment-start" };
            beats->push_back (beat);
        }
    }
    // The map shares ownership of the two vectors instead of copying them; the local beats pointer
    // is read again for the curves further down.
    map.beats = beats;
    map.bars = bars;

    velmora::Tempo tempo;
    tempo.mode = "fixed";
    tempo.modeSrc = "auto";
    // One segment covers the song, at 60 / (600 / 1300) = 130 beats a minute.
    tempo.segments.push_back ({ 0.1, song_seconds, beat_s, 60.0 / beat_s, true, false, {} });
    map.tempo = std::make_shared<const velmora::Tempo> (tempo);

    // Starts run from 0 to 550 s, so all twelve sections fall inside the song.
    for (int s = 0; s < 12; ++s)
        map.sections.push_back ({ s + 1, 50.0 * s, "Section " + std::to_string (s + 1), std::string ("#FFAA00"),
                                  "engine", s * 27 + 1, true, {} });
    for (int c = 0; c < 500; ++c)
    {
        velmora::Cue cue;
        cue.id = c + 1;
        cue.t = 1.2 * c;
        cue.name = "Cue " + std::to_string (c + 1);
        cue.kind = "marker";
        cue.colour = "#12AB34";
        cue.src = c % 2 == 0 ? "user" : "hits";
        // Odd cues stand for detected hits and also carry a lane and a salience, so the document
        // holds cues both with and without these fields.
        if (c % 2 == 1)
        {
            cue.lane = "kick";
            cue.salience = unit (random);
        }
        // The numbers come from the cue's index, not from its time: c = 499 gives 250 and 4, while
        // its time is 598.8 s.
        cue.pos = velmora::GridPosition { c / 2 + 1, 1 + c % 4, unit (random), {} };
        map.cues.push_back (cue);
    }

    velmora::Lanes lanes;
    lanes.paramsId = "hits-1";
    lanes.params = velmora::Json::object();
    lanes.params.set ("threshold", velmora::Json (0.25));
    for (const char* name : { "kick", "snare", "hihat", "bass" })
    {
        velmora::LaneHits lane;
        lane.name = name;
        // The name is wrapped in a string because == on two char pointers would compare addresses.
        // Hihat gets two hits a beat, the other lanes one.
        const int hits = std::string (name) == "hihat" ? 2600 : 1300;
        for (int k = 0; k < hits; ++k)
        {
            // The product with song_seconds comes first, so the division is not done in integers.
            // The three lists grow together and keep one entry per hit.
            lane.t.push_back (song_seconds * k / hits + 0.01 * unit (random));
            lane.strength.push_back (unit (random));
            lane.salience.push_back (unit (random));
        }
        lanes.hits.push_back (lane);
    }
    for (int r = 0; r < 50; ++r)
        lanes.runs.push_back ({ "snare", 10.0 * r, 10.0 * r + 2.0, 5, unit (random), {} });
    map.lanes = std::make_shared<const velmora::Lanes> (lanes);

    velmora::Evidence evidence;
    evidence.fps = 50.0;
    evidence.nFrames = static_cast<std::int64_t> (song_seconds * 50.0);
    evidence.logitRange = { -8.0, 8.0 };
    // 23 frames at 50 a second are 0.46 s, about one beat; the downbeat's 92 frames are four
    // beats.
    evidence.beat.bytes = codes (static_cast<std::size_t> (evidence.nFrames), random, 23.0);
    evidence.downbeat.bytes = codes (static_cast<std::size_t> (evidence.nFrames), random, 92.0);
    evidence.onset.hop = 64;
    evidence.onset.sampleRate = 22050;
    // The cast drops the fraction: 206718.75 becomes 206718. Both onset envelopes are sized from
    // this count, at periods of about one beat and four.
    evidence.onset.n = static_cast<std::int64_t> (song_seconds * 22050.0 / 64.0);
    evidence.onset.full.scale = 3.25;
    evidence.onset.full.data.bytes = codes (static_cast<std::size_t> (evidence.onset.n), random, 160.0);
    evidence.onset.low.scale = 1.5;
    evidence.onset.low.data.bytes = codes (static_cast<std::size_t> (evidence.onset.n), random, 640.0);
    evidence.meterSet = { 2, 3, 4, 5, 6, 7 };
    map.evidence = std::make_shared<const velmora::Evidence> (evidence);

    velmora::Structure structure;
    structure.version = 1;
    velmora::Vocals vocals;
    vocals.version = 1;
    vocals.model = "vad";
    vocals.modelId = "0123abcd";
    vocals.modelSha256 = std::string (64, 'c');
    vocals.rules = "vocals-1";
    for (const auto& beat : *beats)
    {
        structure.energy.t.push_back (beat.t);
        vocals.singing.t.push_back (beat.t);
    }
    // One code per beat, to match the times pushed in the loop above.
    structure.energy.v.bytes = codes (beats->size(), random, 200.0);
    vocals.singing.v.bytes = codes (beats->size(), random, 300.0);
    for (int s = 0; s < 12; ++s)
    {
        structure.sections.push_back ({ 50.0 * s, "Verse", std::nullopt, std::string (1, static_cast<char> ('A' + s % 3)),
                                        unit (random), {} });
        vocals.parts.push_back ({ 50.0 * s, 0.5, {} });
        vocals.passages.push_back ({ 50.0 * s + 5.0, 50.0 * s + 40.0, {} });
    }
    vocals.sure = 0.875;
    map.structure = std::make_shared<const velmora::Structure> (structure);
    map.vocals = std::make_shared<const velmora::Vocals> (vocals);
    // Comes last, once the beats, bars, sections and cues have the ids assigned by hand above.
    map.raise_next_ids();
    return map;
}

} // namespace

// Saves the built map once, then repeatedly reads it, turns it into text and saves it again,
// timing each step. The exit code is 1 if any text differs from the original, so a run also checks
// the round trip.
int main()
{
    std::error_code ignored;
    const auto folder = std::filesystem::temp_directory_path() / ("velmora-bench-document-" + velmora::temp_suffix());
    std::filesystem::create_directories (folder);
    const auto path = folder / "long.velmora";

    const velmora::BeatMap made = make_map();
    auto start = Clock::now();
    // Timed once, on a map built in memory; the saves in the loop take maps that were read from
    // the file.
    velmora::save_beat_map (made, path, false);
    const double first_save_ms = ms_since (start);
    const auto size = std::filesystem::file_size (path);

    std::vector<double> read_ms;
    std::vector<double> write_ms;
    std::vector<double> save_ms;
    bool identical = true;
    // Made outside the timed steps, as the reference for every run.
    const std::string original = velmora::beat_map_to_text (made);
    for (int run = 0; run < runs; ++run)
    {
        start = Clock::now();
        const velmora::BeatMap read = velmora::read_beat_map_file (path);
        read_ms.push_back (ms_since (start));

        start = Clock::now();
        const std::string text = velmora::beat_map_to_text (read);
        write_ms.push_back (ms_since (start));
        // Compared after the time is taken, so the comparison costs the figure nothing. One
        // mismatch keeps the result false for good.
        identical = identical && text == original;

        start = Clock::now();
        // Overwrites the file the next run reads, so a loss in saving shows in that run's
        // comparison. The last save is not read back.
        velmora::save_beat_map (read, path, false);
        save_ms.push_back (ms_since (start));
    }
    // The error code overload keeps a failed clean-up from throwing before the figures are
    // printed.
    std::filesystem::remove_all (folder, ignored);

    std::printf ("document: %zu beats, %zu bars, %zu cues, %lld frames, %lld onset values, %.1f KiB\n", made.beats->size(),
                 made.bars->size(), made.cues.size(), static_cast<long long> (made.evidence->nFrames),
                 static_cast<long long> (made.evidence->onset.n), static_cast<double> (size) / 1024.0);
    std::printf ("first save of a built map (encodes every binary field): %.2f ms\n", first_save_ms);
    std::printf ("read file to map (median of %d):                      %.2f ms\n", runs, median (read_ms));
    std::printf ("write map back to text (median of %d):                %.2f ms\n", runs, median (write_ms));
    std::printf ("save map back to the file (median of %d):             %.2f ms\n", runs, median (save_ms));
    std::printf ("written back byte for byte: %s\n", identical ? "yes" : "NO");
    return identical ? 0 : 1;
}
