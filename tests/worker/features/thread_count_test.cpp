// Every front-end step splits its frames into blocks that several threads compute, each block
// writing only its own frames; any thread count must therefore give, bit for bit, the values
// of a run on one thread.

#include "core/lanes/lane_params.h"
#include "worker/features/drum_lanes.h"
#include "worker/features/lane_envelopes.h"
#include "worker/features/lanes_json.h"
#include "worker/features/mel_spectrogram.h"
#include "worker/features/onset_features.h"

#include "drum_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace
{

/** One output of a step, as the bytes of its values. */
struct Output
{
    std::string name;
    // Lets a differing byte be reported as the index of its value.
    std::size_t value_size = 0;
    // Bytes and not numbers, because == would accept -0.0 for 0.0 and would reject a NaN that is
    // the same in both runs.
    std::vector<unsigned char> bytes;
};

// Copies the values of a list into bytes, so outputs of float, double and char can be stored in
// one type and compared by one function.
template <typename T>
Output output (std::string name, const std::vector<T>& values)
{
    Output out { std::move (name), sizeof (T), std::vector<unsigned char> (values.size() * sizeof (T)) };
    // The data pointer of an empty vector may be null, and memcpy does not allow that even for a
    // size of 0.
    if (! values.empty())
        std::memcpy (out.bytes.data(), values.data(), out.bytes.size());
    return out;
}

// Wraps a single number as a list of one. The vector argument selects the template above, so this
// does not call itself.
Output output (std::string name, double value)
{
    return output (std::move (name), std::vector<double> { value });
}

using Step = std::function<std::vector<Output> (std::span<const float>, unsigned)>;

// One entry of the table below. The function returns its outputs in a fixed order, because two
// runs are compared position by position.
struct StepCase
{
    const char* name;
    Step run;
};

// Each step takes the samples and a thread count and returns all values worth comparing. Other
// inputs, such as the gain of 1.3, are constants, so the thread count is the only thing that
// changes between two runs of a step. A new threaded step is covered by adding an entry here.
const StepCase steps[] = {
    { "mel spectrogram",
      [] (std::span<const float> x, unsigned threads) {
          return std::vector<Output> { output ("values", velmora::mel_spectrogram (x, threads).values) };
      } },
    { "level gain",
      [] (std::span<const float> x, unsigned threads) {
          return std::vector<Output> { output ("gain", velmora::song_level_gain (x, threads)) };
      } },
    { "onset curves",
      [] (std::span<const float> x, unsigned threads) {
          const velmora::OnsetFeatures with_gain = velmora::onset_features (x, { 1.3, true }, threads);
          // The second run has the lane flux switched off, and its onset curves must not depend on
          // the thread count either. Its flux list is empty and is therefore not returned.
          const velmora::OnsetFeatures without = velmora::onset_features (x, { 0.0, false }, threads);
          return std::vector<Output> { output ("onset", with_gain.onset), output ("onsetLow", with_gain.onsetLow),
                                       output ("laneFlux", with_gain.laneFlux),
                                       output ("onset without gain", without.onset),
                                       output ("onsetLow without gain", without.onsetLow) };
      } },
    { "lane envelopes",
      [] (std::span<const float> x, unsigned threads) {
          const velmora::LaneBands b = velmora::lane_bands (x, 1.3, threads);
          return std::vector<Output> { output ("kickBand", b.kickBand),   output ("snareBody", b.snareBody),
                                       output ("snareCrack", b.snareCrack), output ("hihatBand", b.hihatBand),
                                       output ("bassBand", b.bassBand),   output ("fullBand", b.fullBand),
                                       output ("midBand", b.midBand),     output ("snare", b.snare) };
      } },
    { "drum-hit lanes, gain and flux computed inside",
      [] (std::span<const float> x, unsigned threads) {
          const velmora::LaneParams params;
          const velmora::LaneSet lanes = velmora::compute_lanes (x, params, {}, {}, threads);
          std::vector<Output> out;
          // The names have different lengths, but std::pair deduces const char* for each, which
          // gives the list a single element type. The pointers avoid copying the lanes.
          for (const auto& [name, lane] : { std::pair { "kick", &lanes.kick }, std::pair { "snare", &lanes.snare },
                                            std::pair { "hihat", &lanes.hihat }, std::pair { "bass", &lanes.bass },
                                            std::pair { "all", &lanes.all } })
          {
              out.push_back (output (std::string (name) + " t", lane->t));
              out.push_back (output (std::string (name) + " strength", lane->strength));
          }
          const std::string text = velmora::lanes_to_json (lanes, params);
          // The text is compared as well, so the written document is covered along with the times
          // and strengths it is made from.
          out.push_back (output ("lanes.json", std::vector<char> (text.begin(), text.end())));
          return out;
      } },
};

/** Drums over a bass line and a held chord, with a little noise: every band has something
    to measure. Long enough for several blocks of every step, and a length that is no multiple
    of any hop, so that the last blocks are short. */
std::vector<float> synthetic_song()
{
    std::vector<float> x = feature_tests::make_drum_track (12.0).signal;
    x.resize (x.size() + 77, 0.0f);
    // The seed is fixed. The standard does not prescribe the algorithm of normal_distribution, so
    // samples may differ between libraries, but every run compared here uses the same song.
    std::mt19937 random (11);
    std::normal_distribution<double> noise (0.0, 0.002);
    constexpr double two_pi = 2.0 * std::numbers::pi;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double t = static_cast<double> (i) / 22050.0;
        // The cast drops the fraction, so the bass plays 55 Hz for two seconds, then 73.4 Hz for
        // two, and starts again.
        const double bass = 0.25 * std::sin (two_pi * (static_cast<long> (t) % 4 < 2 ? 55.0 : 73.4) * t);
        const double chord = 0.05 * (std::sin (two_pi * 220.0 * t) + std::sin (two_pi * 329.6 * t));
        x[i] += static_cast<float> (bass + chord + noise (random));
    }
    return x;
}

// Compares two runs output by output. The assertions leave only this function, so after a
// difference in length the caller still goes on to the next thread count.
void expect_same_bits (const std::vector<Output>& one, const std::vector<Output>& many, const std::string& where)
{
    ASSERT_EQ (one.size(), many.size()) << where;
    for (std::size_t o = 0; o < one.size(); ++o)
    {
        const Output& a = one[o];
        const Output& b = many[o];
        ASSERT_EQ (a.bytes.size(), b.bytes.size()) << where << ", " << a.name << ": the lengths differ";
        for (std::size_t i = 0; i < a.bytes.size(); ++i)
            if (a.bytes[i] != b.bytes[i])
            {
                // Dividing the byte index by the value size gives the value: byte 17 of a list of
                // doubles belongs to value 2.
                ADD_FAILURE() << where << ", " << a.name << ": value " << i / a.value_size << " differs";
                // One report for each output is enough; a shifted list would otherwise fail at
                // nearly every byte.
                break;
            }
    }
}

TEST (ThreadCount, EveryStepGivesTheValuesOfOneThread)
{
    struct SignalCase
    {
        const char* name;
        std::vector<float> samples;
    };
    const std::vector<float> song = synthetic_song();
    const SignalCase signals[] = {
        { "a 12-second song", song },
        // Fewer frames than one block of any step: the extra threads find no work.
        { "the shortest signal", std::vector<float> (song.begin() + 30000, song.begin() + 30513) },
    };
    // Includes an odd count, and with 64 more threads than the shortest signal has frames: 2 in
    // the mel spectrogram and 9 in the onset curves. A count of 0 is accepted too and has to give
    // the same values.
    const unsigned thread_counts[] = { 2, 3, 8, 64, 0 };

    for (const auto& signal : signals)
        for (const auto& step : steps)
        {
            // The run on one thread is the reference and is computed once for each signal and
            // step, then held against every other count.
            const std::vector<Output> one = step.run (signal.samples, 1);
            for (const unsigned threads : thread_counts)
                expect_same_bits (one, step.run (signal.samples, threads),
                                  std::string (signal.name) + ", " + step.name + ", " + std::to_string (threads)
                                      + " threads");
        }
}

} // namespace
