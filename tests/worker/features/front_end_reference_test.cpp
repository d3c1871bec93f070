// Checks the front end against an independent reference written with NumPy
// (front_end_reference.py): exact where no FFT is involved, within a tight tolerance after one.
// The program writes its inputs and its own results into a scratch folder; the script
// recomputes everything from the inputs and compares.

#include "core/audio/pcm_audio.h"
#include "worker/features/drum_lanes.h"
#include "worker/features/lane_envelopes.h"
#include "worker/features/lanes_json.h"
#include "worker/features/mel_spectrogram.h"
#include "worker/features/onset_features.h"
#include "worker/features/spectra.h"
#include "worker/output/npy_writer.h"
#include "worker/prep/mono_signal.h"
#include "worker/prep/pairwise_sum.h"

#include "drum_track.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace
{

namespace fs = std::filesystem;

constexpr const char* python = "/usr/bin/python3";

// Gives the test a scratch folder of its own and the helpers that fill it. SetUp skips the test
// where Python or NumPy is missing; folder then stays empty, and TearDown, which still runs, has
// nothing to delete.
class FrontEndReference : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! fs::exists (python))
            GTEST_SKIP() << python << " is not installed, so the NumPy reference cannot run.";
        if (std::system ((std::string (python) + " -c 'import numpy' > /dev/null 2>&1").c_str()) != 0)
            GTEST_SKIP() << "NumPy is not installed for " << python
                         << " (Debian package python3-numpy, installed by scripts/setup).";

        std::string pattern = (fs::path (::testing::TempDir()) / "velmora-reference-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs a writable string. The
        // folder member is set after the check, so TearDown cannot be given a path that was not
        // created.
        ASSERT_NE (::mkdtemp (pattern.data()), nullptr);
        folder = pattern;
    }

    void TearDown() override
    {
        std::error_code ec;
        if (! folder.empty())
            fs::remove_all (folder, ec);
    }

    // Writes the bare elements in the machine's byte order with no header or length, so the suffix
    // of the name (f64, f32, i64, u16) is what tells their type. A failed ASSERT leaves this
    // helper but not the calling test.
    template <typename T>
    void write (const std::string& name, std::span<const T> values) const
    {
        std::ofstream out (folder / name, std::ios::binary);
        out.write (reinterpret_cast<const char*> (values.data()), static_cast<std::streamsize> (values.size_bytes()));
        ASSERT_TRUE (out.good()) << name;
    }

    // A vector is not converted to a span while T is being deduced, so this overload does it for
    // the callers.
    template <typename T>
    void write (const std::string& name, const std::vector<T>& values) const
    {
        write (name, std::span<const T> (values));
    }

    void write_text (const std::string& name, const std::string& text) const
    {
        std::ofstream out (folder / name, std::ios::binary);
        out << text;
        ASSERT_TRUE (out.good()) << name;
    }

    /** Runs the script on the folder; returns its exit status and everything it printed. */
    std::pair<int, std::string> run_reference() const
    {
        // The quotes keep a path with spaces in one argument, and 2>&1 puts Python's error
        // messages into the same pipe as its normal output.
        const std::string command =
            std::string (python) + " '" + VELMORA_FRONT_END_REFERENCE + "' '" + folder.string() + "' 2>&1";
        FILE* pipe = ::popen (command.c_str(), "r");
        if (pipe == nullptr)
            return { -1, "the reference could not be started" };
        std::string output;
        std::array<char, 4096> buffer {};
        // Drains the pipe until fread returns 0; closing it earlier could stop a script that is
        // still printing.
        while (const std::size_t got = std::fread (buffer.data(), 1, buffer.size(), pipe))
            output.append (buffer.data(), got);
        const int status = ::pclose (pipe);
        // pclose returns a packed status as wait does. A script ended by a signal has no exit code
        // and gives -1, which the test also treats as failure.
        return { WIFEXITED (status) ? WEXITSTATUS (status) : -1, output };
    }

    fs::path folder;
};

/** Doubles of many magnitudes and both signs, so that the order of a sum shows in its result. */
std::vector<double> wide_values (std::size_t n, unsigned seed)
{
    std::mt19937_64 random (seed);
    std::uniform_real_distribution<double> fraction (1.0, 2.0);
    std::uniform_int_distribution<int> exponent (-30, 30);
    std::vector<double> v (n);
    // Magnitudes run from 2^-30 to just under 2^31, and about a third are negative. C++ does not
    // fix the order of the draws, so the values may differ between compilers; the script takes
    // them from the file, so the comparison still holds.
    for (auto& x : v)
        x = std::ldexp (fraction (random), exponent (random)) * (random() % 3 == 0 ? -1.0 : 1.0);
    return v;
}

/** The 22050 Hz test song: drums over a bass tone, with a click right at the start. */
std::vector<float> test_song()
{
    std::vector<float> x = feature_tests::make_drum_track (4.0).signal;
    // Integer division gives the current second: the tone is silent in seconds 0 and 2 and sounds
    // in 1 and 3, so it has starts as well as steady stretches.
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] += static_cast<float> (0.2 * std::sin (2.0 * M_PI * 65.0 * static_cast<double> (i) / 22050.0)
                                    * (i / 22050 % 2 == 1 ? 1.0 : 0.0));
    for (std::size_t i = 0; i < 200; ++i)
        x[i] += static_cast<float> (0.6 * std::exp (-static_cast<double> (i) / 40.0) * ((i % 2) ? 1.0 : -1.0));
    return x;
}

// Writes inputs and results first and runs the script once at the end, so a new file has to be
// written before run_reference is called. One gain serves the onset features, the lane bands and
// the lanes, and the lane flux found on the way is handed to compute_lanes.
TEST_F (FrontEndReference, AgreesWithTheNumPyReference)
{
    // Pairwise sums: lengths around every change of blocking, contiguous and with a stride.
    const std::vector<double> values = wide_values (6000, 1);
    std::vector<std::int64_t> cases;
    std::vector<double> sums;
    for (const std::int64_t n : { 0, 1, 2, 7, 8, 9, 15, 16, 17, 127, 128, 129, 130, 135, 136, 137, 255, 256, 257,
                                  263, 264, 1000, 1023, 1024, 1025, 1999 })
        for (const std::int64_t stride : { 1, 3 })
        {
            // Two integers per case, length and stride, go with one entry in sums. The longest
            // case reads up to index 1998 * 3 = 5994, within the 6000 values.
            cases.insert (cases.end(), { n, stride });
            sums.push_back (velmora::pairwise_sum (values.data(), static_cast<std::size_t> (n), static_cast<std::size_t> (stride)));
        }
    write ("pairwise_values.f64", values);
    write ("pairwise_cases.i64", cases);
    write ("pairwise_sums.f64", sums);

    // Down-mix for channel counts on both sides of each blocking change.
    std::vector<std::int64_t> channel_counts;
    for (const std::uint32_t channels : { 1u, 2u, 3u, 7u, 8u, 9u, 16u, 17u, 127u, 128u, 129u, 130u, 136u, 137u, 300u })
    {
        velmora::PcmAudio audio;
        audio.channels = channels;
        audio.frames = 40;
        audio.sampleRate = 44100;
        audio.samples = wide_values (40 * channels, channels);
        write ("downmix_" + std::to_string (channels) + "_in.f64", audio.samples);
        write ("downmix_" + std::to_string (channels) + "_out.f64", velmora::downmix_to_mono (audio));
        channel_counts.push_back (channels);
    }
    write ("downmix_channels.i64", channel_counts);

    // Conversion to floats and the 16-bit range, at 16000 Hz so that nothing is resampled.
    std::vector<double> signal = wide_values (3000, 7);
    // fmod keeps the sign and leaves magnitudes below 1.5, so some samples fall outside -1..1 and
    // test the limits of the 16-bit range.
    for (auto& x : signal)
        x = std::fmod (x, 1.5);
    // Odd multiples of 0.5 / 32768 lie halfway between two 16-bit steps and show how ties are
    // rounded. 1.0 is one step above 32767 / 32768, the largest 16-bit value.
    for (const double special : { 1.0, -1.0, 0.5, 0.5 / 32768, 1.5 / 32768, 2.5 / 32768, -2.5 / 32768, 1.0e-9, -0.99999 })
        signal.push_back (special);
    struct NoResampler final : velmora::Resampler
    {
        std::string name() const override { return "none"; }
        std::vector<double> resample (std::span<const double>, std::uint32_t, std::uint32_t) const override
        {
            // A signal already at 16000 Hz must bypass the resampler; a call would throw and fail
            // the test.
            throw std::logic_error ("nothing may be resampled here");
        }
    } no_resampler;
    write ("scale_in.f64", signal);
    write ("floats.f32", velmora::to_float_samples (signal));
    write ("sixteen.f32", velmora::mono_at_16000 (signal, 16000, no_resampler));

    // The 22050 Hz front end on a short drum song.
    const std::vector<float> song = test_song();
    write ("song.f32", song);
    write ("reflect_pad.f64", velmora::reflect_pad (song));
    write ("lane_pad.f64", velmora::lane_pad (song));
    write ("hann.f64", std::span<const double> (velmora::hann_window()));
    write ("bins.f64", std::span<const double> (velmora::fft_bin_frequencies()));
    write ("filterbank.f64", velmora::mel_filterbank());

    const velmora::MelSpectrogram mel = velmora::mel_spectrogram (song);
    write ("mel.f32", mel.values);
    write ("mel_bands.f32", velmora::mel_bands (mel.values, mel.frames).values);

    const double gain = velmora::song_level_gain (song);
    write ("gain.f64", std::vector<double> { gain });
    const velmora::OnsetFeatures onsets = velmora::onset_features (song, { gain, true });
    write ("onset.f32", onsets.onset);
    write ("onset_low.f32", onsets.onsetLow);
    write ("lane_flux.f64", onsets.laneFlux);

    const velmora::LaneBands bands = velmora::lane_bands (song, gain);
    write ("lane_kickBand.f64", bands.kickBand);
    write ("lane_snareBody.f64", bands.snareBody);
    write ("lane_snareCrack.f64", bands.snareCrack);
    write ("lane_hihatBand.f64", bands.hihatBand);
    write ("lane_bassBand.f64", bands.bassBand);
    write ("lane_fullBand.f64", bands.fullBand);
    write ("lane_midBand.f64", bands.midBand);
    write ("lane_snare.f64", bands.snare);

    const velmora::LaneParams params;
    const velmora::LaneSet lanes = velmora::compute_lanes (song, params, { gain, true }, { onsets.laneFlux, true });
    write_text ("lanes.json", velmora::lanes_to_json (lanes, params));

    // float16 and the .npy files.
    std::vector<float> halves;
    std::mt19937 random (9);
    std::uniform_real_distribution<float> fraction (1.0f, 2.0f);
    // Half floats end at 65504 and their smallest non-zero value is 2^-24, so exponents from -30
    // to 17 go past both ends.
    std::uniform_int_distribution<int> exponent (-30, 17);
    for (int i = 0; i < 4000; ++i)
        halves.push_back (std::ldexp (fraction (random), exponent (random)) * (i % 2 == 0 ? 1.0f : -1.0f));
    // Under round-half-to-even, 65519.99 still goes to 65504 while 65520 becomes infinity. 2^-25
    // is a tie that falls to 0, and the next float above it rises to 2^-24. Likewise 1 + 2^-11
    // falls to 1, but 1 + 3 * 2^-11 rises to 1 + 2^-9.
    for (const float special : { 65504.0f, 65519.99f, 65520.0f, 1.0e-8f, 0x1p-25f, 0x1.000002p-25f, 0x1p-24f, -0.0f,
                                 std::numeric_limits<float>::infinity(), 1.0f + 0x1p-11f, 1.0f + 3 * 0x1p-11f })
        halves.push_back (special);
    std::vector<std::uint16_t> half_bits;
    for (const float x : halves)
        half_bits.push_back (vm_worker::float_to_half (x));
    write ("half_in.f32", halves);
    write ("half_out.u16", half_bits);

    const std::span<const float> npy_values (mel.values);
    // Taking more elements from a span than it holds is undefined behaviour, and 12345 is the
    // longest slice taken below.
    ASSERT_GE (npy_values.size(), 12345u);
    const auto write_bytes = [&] (const std::string& name, const std::vector<unsigned char>& bytes) { write (name, bytes); };
    write ("npy_values.f32", mel.values);
    write_bytes ("npy_f16_1000.npy", vm_worker::npy_float16 (npy_values.first (1000)));
    write_bytes ("npy_f16_3x32.npy", vm_worker::npy_float16 (npy_values.first (96), 3, 32));
    write_bytes ("npy_f16_0.npy", vm_worker::npy_float16 (npy_values.first (0)));
    write_bytes ("npy_f32_17.npy", vm_worker::npy_float32 (npy_values.first (17)));
    write_bytes ("npy_f32_12345.npy", vm_worker::npy_float32 (npy_values.first (12345)));
    write_bytes ("npy_f32_5x128.npy", vm_worker::npy_float32 (npy_values.first (640), 5, 128));

    const auto [status, output] = run_reference();
    EXPECT_EQ (status, 0) << output;
    // Printed on success too, since the message of an EXPECT appears just on failure.
    std::printf ("%s", output.c_str());
}

} // namespace
