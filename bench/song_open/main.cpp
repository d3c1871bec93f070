// Opening a .velmora file with its 4-minute stereo 44.1 kHz WAV, as the standalone program does:
// reading the map, reading the audio (both hashes and the decode), drawing the waveform,
// measuring the energy (structure features and section detection) and the song view. Prints
// the milliseconds of each stage, the median of several opens. Aim: under 800 ms in all.

#include "bench/support/timing.h"
#include "core/audio/audio_file.h"
#include "core/audio/pcm_hash.h"
#include "core/document/beat_map_file.h"
#include "core/export/wav_file_sink.h"
#include "core/files/files.h"
#include "core/hash/sha256.h"
#include "core/params/params_of_map.h"
#include "core/song/song_job.h"
#include "core/structure/section_detection.h"
#include "tests/core/checks/map_builder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace
{

using velmora::bench::Clock;
using velmora::bench::median;
using velmora::bench::ms_since;

constexpr int runs = 5;
constexpr std::uint32_t rate = 44100;
constexpr double seconds = 240.0;
// The clicks in write_song and the bar count in song_map both come from this value, so the map's
// tempo and the audio's stay in step when it changes.
constexpr double beat_seconds = 0.5;

// Eight 30-second parts of different chords, a click on every beat and a little seeded noise,
// so that the features and the section detection have something to find.
void write_song (const std::filesystem::path& path)
{
    // 240 s at 44,100 Hz makes 10,584,000 frames, so the interleaved buffer holds 21,168,000
    // floats, left before right.
    const auto frames = static_cast<std::uint64_t> (seconds * rate);
    std::vector<float> samples (frames * 2);
    // The fixed seed makes each run of one build write the same noise.
    std::mt19937 random (7);
    std::normal_distribution<float> noise (0.0f, 0.01f);
    const double roots[] = { 110.0, 146.8, 130.8, 164.8, 110.0, 146.8, 196.0, 110.0 };
    for (std::uint64_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double> (i) / rate;
        // Whole 30-second spans pick the root: t = 65 gives 65 / 30 = 2.17, so index 2 and 130.8
        // Hz. The remainder keeps the index in range if the song is made longer than 240 s.
        const double root = roots[static_cast<std::size_t> (t / 30.0) % 8];
        const double beat_phase = std::fmod (t, beat_seconds);
        // The click starts at 0.5 and is cut after 20 ms, when it has decayed to 0.5 * exp (-4),
        // about 0.009, so the cut itself makes hardly a step.
        const double click = beat_phase < 0.02 ? 0.5 * std::exp (-beat_phase * 200.0) : 0.0;
        // The tone stays within 0.3 and the click within 0.5, which leaves 0.2 below full scale
        // for noise of deviation 0.01.
        const double tone = 0.2 * std::sin (2.0 * std::numbers::pi * root * t) + 0.1 * std::sin (2.0 * std::numbers::pi * root * 1.5 * t);
        samples[2 * i] = static_cast<float> (tone + click) + noise (random);
        // The quieter tone and a noise draw of its own make the right channel differ from the
        // left.
        samples[2 * i + 1] = static_cast<float> (0.8 * tone + click) + noise (random);
    }
    velmora::WavFileSink sink (path);
    // The sink is told frames here, though the buffer written next holds two samples for each of
    // them.
    sink.begin ({ rate, 2, 16 }, frames);
    (void) sink.write (samples);
    sink.finish();
    sink.commit();
}

// A valid map of 4/4 bars on the song's beats, recording both hashes of the WAV.
velmora::BeatMap song_map (const std::filesystem::path& wav)
{
    // 240 / (4 * 0.5) is 120 bars; one fewer, 119 bars or 238 s, leaves room before the end of the
    // audio.
    constexpr int bars = static_cast<int> (seconds / (4 * beat_seconds)) - 1;
    auto draft = checks_test::sound_map (bars, 0.5 * beat_seconds);
    draft.duration = seconds;
    auto map = draft.build();
    map.raise_next_ids();
    map.doc.docId = "1b4e28ba-2fa1-41d2-883f-0016d3cca427";
    map.doc.revisionId = "6fa459ea-ee8a-4ca4-894e-db77e160355e";
    map.source.path = wav.string();
    map.source.sampleRate = rate;
    map.source.channels = 2;
    map.source.fileSha256 = velmora::sha256_file (wav).value();
    // This hash is taken over the decoded audio, not the file's bytes, so the WAV has to be
    // written before the map is built.
    map.source.pcmSha256 = velmora::pcm_sha256 (velmora::read_audio_file (velmora::read_file (wav), "song.wav"));
    return map;
}

// The pieces of the two long stages, each timed on its own.
void measure_parts (const std::filesystem::path& wav, const velmora::LoadedSong& song,
                    std::map<std::string, std::vector<double>>& part_ms)
{
    // The clock is restarted after each figure is stored, so a piece is charged only for its own
    // call. Later pieces use earlier results: the decode takes the bytes already in memory, and
    // the detection takes the features.
    auto start = Clock::now();
    const auto bytes = velmora::read_file (wav);
    // The leading digit in each name sets the printing order, because std::map iterates by key.
    part_ms["1 file read"].push_back (ms_since (start));
    start = Clock::now();
    (void) velmora::sha256_hex (std::span<const unsigned char> (bytes));
    part_ms["2 file hash"].push_back (ms_since (start));
    start = Clock::now();
    const auto decoded = velmora::read_audio_file (bytes, "song.wav");
    part_ms["3 decode"].push_back (ms_since (start));
    start = Clock::now();
    (void) velmora::pcm_sha256 (decoded);
    part_ms["4 PCM hash"].push_back (ms_since (start));
    start = Clock::now();
    // The song's audio and map are dereferenced unchecked from here on, so the caller must first
    // make sure that the open gave audio.
    const auto features = velmora::structure_features (song.audio->samples, 2, rate);
    part_ms["5 structure features"].push_back (ms_since (start));
    start = Clock::now();
    (void) velmora::detect_sections (*song.map, features, velmora::params_of_map (*song.map));
    part_ms["6 section detection"].push_back (ms_since (start));
    start = Clock::now();
    (void) velmora::make_song_view (song.map, "song.wav", "Velmora bench");
    part_ms["7 song view"].push_back (ms_since (start));
}

} // namespace

int main()
{
    const auto folder = std::filesystem::temp_directory_path() / ("velmora-bench-song-open-" + velmora::temp_suffix());
    std::filesystem::create_directories (folder);
    const auto wav = folder / "song.wav";
    const auto mapPath = folder / "song.velmora";
    write_song (wav);
    velmora::save_beat_map (song_map (wav), mapPath, false);

    // These must match the stage names that the job reports, letter for letter: the table looks
    // its times up by them. The list also gives the printing order, which the map's sorted keys
    // would not.
    const std::vector<std::string> order { "Reading the beat map", "Reading the audio", "Drawing the waveform",
                                           "Measuring the song's energy" };
    std::map<std::string, std::vector<double>> stage_ms;
    std::map<std::string, std::vector<double>> part_ms;
    std::vector<double> total_ms;
    int exit_code = 0;
    for (int r = 0; r < runs && exit_code == 0; ++r)
    {
        std::string stage;
        auto mark = Clock::now();
        const auto start = mark;
        // A stage has no end signal of its own, so the report of the next one closes it. The first
        // report finds the name empty and stores nothing; time before it counts in the whole open
        // but in no stage.
        const velmora::ProgressFn progress = [&] (const std::string& next, int) {
            if (! stage.empty())
                stage_ms[stage].push_back (ms_since (mark));
            stage = next;
            mark = Clock::now();
        };
        try
        {
            velmora::SongJob job;
            const auto song = job.open (mapPath, velmora::OpenOptions(), progress);
            // No further report follows the last stage, so it is closed by hand once the open
            // returns.
            stage_ms[stage].push_back (ms_since (mark));
            total_ms.push_back (ms_since (start));
            // An open that skipped the audio or the sections would look fast, so it fails the run
            // instead of adding to the medians.
            if (! song.hasAudio || song.detectedStructure == nullptr)
            {
                std::fprintf (stderr, "The song opened without audio or sections: %s\n", song.notice.c_str());
                exit_code = 1;
                break;
            }
            // The parts are measured after the total is stored, so this repeated work does not
            // count in the open.
            measure_parts (wav, song, part_ms);
        }
        catch (const std::exception& error)
        {
            std::fprintf (stderr, "%s\n", error.what());
            exit_code = 1;
        }
    }
    // The folder is removed before the exit code is looked at, so an open that failed leaves no
    // files behind either.
    std::filesystem::remove_all (folder);
    if (exit_code != 0)
        return exit_code;

    std::printf ("open a .velmora with its 4-minute stereo WAV, median of %d opens:\n", runs);
    for (const auto& name : order)
        std::printf ("  %-30s %8.1f ms\n", name.c_str(), median (stage_ms[name]));
    // This is the median of the totals, which need not equal the sum of the stage medians above.
    std::printf ("  %-30s %8.1f ms (aim: under 800 ms)\n", "whole open", median (total_ms));
    std::printf ("the same work measured apart:\n");
    for (const auto& [name, values] : part_ms)
        std::printf ("  %-30s %8.1f ms\n", name.c_str(), median (values));
    return 0;
}
