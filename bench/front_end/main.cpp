// Times the analysis front end on a 4-minute stereo 44.1 kHz song made here: down-mix,
// resampling to 22050 and 16000 Hz, mel spectrogram and sound bands, level gain, onset curves,
// drum-hit lanes, lanes.json and the .npy encodings. Prints seconds per step and in total, then
// the wall time when the features run on their own task beside the mel spectrogram, as in an
// analysis, and last the onset curves and lanes on one thread, which must give the same values.

#include "core/audio/pcm_audio.h"
#include "core/lanes/lane_params.h"
#include "worker/features/block_threads.h"
#include "worker/features/drum_lanes.h"
#include "worker/features/lanes_json.h"
#include "worker/features/mel_spectrogram.h"
#include "worker/features/onset_features.h"
#include "worker/output/npy_writer.h"
#include "worker/prep/mono_signal.h"
#include "worker/prep/soxr_resampler.h"
#include "worker/prep/vocal_audio.h"

#include <chrono>
#include <future>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace
{

// Runs one generated song through the front end and keeps the results of the step-by-step run as
// the reference for the two runs after it. The second run starts again from the decoded song,
// while the third reuses the first run's 22050 Hz signal and gain and repeats only the onset and
// lane steps. A stopwatch per run splits the time into laps, and the mismatch checks come last,
// outside the timed steps.
constexpr std::uint32_t song_rate_hz = 44100;
constexpr double song_seconds = 240.0;

/** A drum pattern at 120 beats a minute over a bass line and a held chord, with a little noise. */
velmora::PcmAudio make_song()
{
    velmora::PcmAudio audio;
    audio.channels = 2;
    audio.sampleRate = song_rate_hz;
    audio.frames = static_cast<std::uint64_t> (song_seconds * song_rate_hz);
    // The two channels are interleaved, left at 2i and right at 2i + 1: 240 s at 44100 Hz is
    // 10,584,000 frames, so 21,168,000 samples.
    audio.samples.resize (audio.frames * 2);
    audio.decoder = "bench";

    // The fixed seed makes each run of the benchmark time the same song, so timings and hit counts
    // can be compared between runs.
    std::mt19937 random (7);
    std::normal_distribution<double> noise (0.0, 1.0);
    const double two_pi = 2.0 * std::numbers::pi;
    const double beat = 0.5;
    for (std::uint64_t i = 0; i < audio.frames; ++i)
    {
        const double t = static_cast<double> (i) / song_rate_hz;
        // Position within the beat and within the eighth restart the drum envelopes. At t = 1.3 s
        // the beat index is 2, in_beat is 0.3 and in_eighth is 0.05: a kick 0.3 s into its decay,
        // with a hat struck 0.05 s ago.
        const double in_beat = std::fmod (t, beat);
        const auto beat_index = static_cast<long> (t / beat);
        const double in_eighth = std::fmod (t, beat / 2.0);

        double drums = 0.0;
        if (beat_index % 2 == 0) // kick on 1 and 3
            drums += 0.8 * std::sin (two_pi * (50.0 + 80.0 * std::exp (-in_beat * 30.0)) * in_beat) * std::exp (-in_beat * 12.0);
        else // snare on 2 and 4
            drums += 0.4 * (std::sin (two_pi * 190.0 * in_beat) + 0.5 * noise (random)) * std::exp (-in_beat * 20.0);
        // Kick beats draw two noise values per sample and snare beats three, all from one
        // generator, so adding or moving a draw changes all the noise after it.
        drums += 0.15 * noise (random) * std::exp (-in_eighth * 60.0); // hats on eighths

        // The bass holds 55 Hz for four beats and 73.4 Hz for the next four, a cycle of 4 s at
        // half a second a beat.
        const double bass = 0.3 * std::sin (two_pi * (beat_index % 8 < 4 ? 55.0 : 73.4) * t);
        const double chord = 0.08 * (std::sin (two_pi * 220.0 * t) + std::sin (two_pi * 277.2 * t) + std::sin (two_pi * 329.6 * t));
        const double mix = drums + bass + chord + 0.002 * noise (random);
        audio.samples[2 * i] = 0.6 * mix;
        // The right channel has its own level and a faint 440 Hz tone, so the channels are not
        // copies of each other and the down-mix has two different signals to combine.
        audio.samples[2 * i + 1] = 0.5 * mix + 0.01 * std::sin (two_pi * 440.0 * t);
    }
    return audio;
}

// Measures consecutive laps, the first of which starts at construction, so an instance is created
// right before the step it should time first.
class Stopwatch
{
public:
    double lap()
    {
        // The clock is read once and serves as both the end of this lap and the start of the next.
        // No time falls between laps, and total equals the time from construction to the latest
        // lap.
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double> (now - last).count();
        last = now;
        total += seconds;
        return seconds;
    }
    double total = 0.0;

private:
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

// Callers pass lap() as the argument, so the lap ends before the line is printed and the printing
// counts toward the next step.
void report (const char* step, double seconds)
{
    std::printf ("%-34s %8.3f s\n", step, seconds);
}

} // namespace

int main()
{
    std::printf ("making a %.0f-second stereo song at %u Hz...\n", song_seconds, song_rate_hz);
    const velmora::PcmAudio audio = make_song();
    const vm_worker::SoxrResampler resampler;
    const velmora::LaneParams params;

    std::printf ("front-end threads: %u\n", vm_worker::front_end_threads (0));

    std::printf ("\nstep by step:\n");
    Stopwatch clock;
    const bool finite = velmora::all_finite (audio.samples);
    report ("finite check", clock.lap());

    const std::vector<float> signal = velmora::decoded_at_22050 (audio, resampler);
    report ("down-mix and resampling to 22050 Hz", clock.lap());

    std::string missing;
    // This starts from the 44.1 kHz song again, not from the 22050 Hz signal, so its time includes
    // a down-mix of its own.
    const std::vector<float> vocal = vm_worker::vocal_audio (audio, resampler, missing);
    report ("down-mix and resampling to 16000 Hz", clock.lap());

    const velmora::MelSpectrogram mel = velmora::mel_spectrogram (signal);
    report ("mel spectrogram", clock.lap());

    const velmora::MelBands bands = velmora::mel_bands (mel.values, mel.frames);
    report ("sound bands", clock.lap());

    const double gain = velmora::song_level_gain (signal);
    report ("level gain", clock.lap());

    const velmora::OnsetFeatures onsets = velmora::onset_features (signal, velmora::LevelGain { gain, true });
    report ("onset curves and lane flux", clock.lap());

    // The lane flux comes from the onset step just before, so the two steps must stay in this
    // order.
    const velmora::LaneSet lanes =
        velmora::compute_lanes (signal, params, velmora::LevelGain { gain, true }, velmora::LaneFlux { onsets.laneFlux, true });
    report ("drum-hit lanes", clock.lap());

    const std::string lanes_json = velmora::lanes_to_json (lanes, params);
    report ("lanes.json", clock.lap());

    // All four encodings share one lap. Their sizes are added up for the summary and the encoded
    // arrays themselves are dropped.
    std::size_t npy_bytes = 0;
    npy_bytes += vm_worker::npy_float16 (onsets.onset).size();
    npy_bytes += vm_worker::npy_float16 (onsets.onsetLow).size();
    npy_bytes += vm_worker::npy_float16 (bands.values, bands.rows, bands.columns).size();
    npy_bytes += vm_worker::npy_float32 (mel.values, mel.frames, 128).size();
    report (".npy encoding", clock.lap());
    report ("total", clock.total);

    // As the analysis runs it: the onset curves and the lanes on a task of their own while the
    // calling thread makes the mel spectrogram (and, in the analysis, runs the models).
    std::printf ("\nwith the features task beside the mel spectrogram:\n");
    Stopwatch wall;
    const std::vector<float> signal_again = velmora::decoded_at_22050 (audio, resampler);
    report ("down-mix and resampling", wall.lap());
    // The task captures by reference, so signal_again and params must outlive it. They do, even if
    // the mel step throws: the future is declared after them, is destroyed first, and its
    // destructor waits for a task started with std::launch::async.
    auto features = std::async (std::launch::async, [&] {
        const double g = velmora::song_level_gain (signal_again);
        const velmora::OnsetFeatures o = velmora::onset_features (signal_again, velmora::LevelGain { g, true });
        return velmora::compute_lanes (signal_again, params, velmora::LevelGain { g, true },
                                       velmora::LaneFlux { o.laneFlux, true });
    });
    const velmora::MelSpectrogram mel_again = velmora::mel_spectrogram (signal_again);
    const velmora::MelBands bands_again = velmora::mel_bands (mel_again.values, mel_again.frames);
    report ("mel spectrogram and sound bands", wall.lap());
    // This lap holds only what the task still needs once the calling thread is done. If the mel
    // part takes 0.5 s and the task 0.7 s, it shows about 0.2 s and the two laps add up to 0.7 s,
    // not 1.2 s.
    const velmora::LaneSet lanes_again = features.get();
    report ("waiting for the features task", wall.lap());
    report ("total", wall.total);

    std::printf ("\non one thread:\n");
    Stopwatch single;
    // The final argument of 1 asks for one thread here and in compute_lanes below. Signal and gain
    // are those of the first run, so a difference in the results can only come from these two
    // steps.
    const velmora::OnsetFeatures onsets_single = velmora::onset_features (signal, velmora::LevelGain { gain, true }, 1);
    report ("onset curves and lane flux", single.lap());
    const velmora::LaneSet lanes_single = velmora::compute_lanes (signal, params, velmora::LevelGain { gain, true },
                                                                  velmora::LaneFlux { onsets_single.laneFlux, true }, 1);
    report ("drum-hit lanes", single.lap());
    // The curves are compared with == and no tolerance, so a change in the order of floating-point
    // additions between threads would show. The lanes are compared through their JSON text, which
    // covers what that text records.
    const bool same_single = onsets_single.onset == onsets.onset && onsets_single.onsetLow == onsets.onsetLow
                             && onsets_single.laneFlux == onsets.laneFlux
                             && velmora::lanes_to_json (lanes_single, params) == lanes_json;

    std::printf ("\n%s; %zu samples at 22050 Hz, %zu at 16000 Hz; %llu mel frames, %zu onset frames; gain %.4f\n",
                 finite ? "finite" : "NOT FINITE", signal.size(), vocal.size(),
                 static_cast<unsigned long long> (mel.frames), onsets.onset.size(), gain);
    // The features-task run is checked here through its lanes and sound bands. A mismatch adds
    // words to this line but leaves the exit code at 0, so a script has to read the output to
    // notice it.
    std::printf ("hits: kick %zu, snare %zu, hihat %zu, bass %zu, all %zu; lanes.json %zu bytes; .npy %zu bytes%s%s\n",
                 lanes.kick.t.size(), lanes.snare.t.size(), lanes.hihat.t.size(), lanes.bass.t.size(),
                 lanes.all.t.size(), lanes_json.size(), npy_bytes,
                 velmora::lanes_to_json (lanes_again, params) == lanes_json && bands_again.values == bands.values
                     ? "" : "; THE TWO RUNS DIFFER",
                 same_single ? "" : "; THE ONE-THREAD RUN DIFFERS");
    return 0;
}
