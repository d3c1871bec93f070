/*
 * Checks that a song's hash depends on its decoded audio and not on its container. One test
 * rebuilds the hashed bytes by hand, a 16-byte header and then the samples as 32-bit floats, and
 * compares digests; another decodes one tone from WAV, AIFF and FLAC. The last follows a sink that
 * holds floats until a sample needs a double, and shows that hashing held floats gives the same
 * digest as hashing doubles.
 */
#include "core/audio/audio_file.h"
#include "core/audio/pcm_hash.h"
#include "core/audio/sample_sink.h"
#include "core/hash/sha256.h"

#include "audio_fixtures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

/** The hashed stream, put together byte by byte from its description. */
std::vector<unsigned char> hashed_stream (const velmora::PcmAudio& audio)
{
    std::vector<unsigned char> out;
    // Writes the lowest byte first whatever the machine's own order: 48000 is 0xBB80 and goes out
    // as 80 BB 00 00.
    auto put = [&out] (std::uint64_t value, int bytes) {
        for (int k = 0; k < bytes; ++k)
            out.push_back (static_cast<unsigned char> ((value >> (8 * k)) & 0xFF));
    };
    put (audio.channels, 4);
    put (audio.sampleRate, 4);
    put (audio.frames, 8);
    for (const double s : audio.samples)
        put (std::bit_cast<std::uint32_t> (static_cast<float> (s)), 4);
    return out;
}

TEST (PcmHash, HashesHeaderAndFloatSamples)
{
    velmora::PcmAudio audio;
    audio.channels = 3;
    audio.sampleRate = 48000;
    // More than one block of 65,536 samples, with values a float rounds or cannot hold.
    for (std::size_t i = 0; i < 70001; ++i)
        audio.samples.push_back (std::sin (static_cast<double> (i) * 0.001) / 3.0);
    audio.samples[5] = -0.0;
    // Beyond a float's range, so it is hashed as infinity; the next value is below the smallest
    // float and becomes zero.
    audio.samples[6] = 1.0e300;
    audio.samples[7] = 1.0e-50;
    audio.samples[8] = std::numeric_limits<double>::quiet_NaN();
    // 70001 samples in three channels give 23333 frames and leave two samples over. The rebuilt
    // stream includes those two, so the digest must cover the samples held and not frames times
    // channels.
    audio.frames = audio.samples.size() / audio.channels;

    EXPECT_EQ (velmora::pcm_sha256 (audio), velmora::sha256_hex (hashed_stream (audio)));
}

TEST (PcmHash, EmptyAudioHashesItsZeroHeader)
{
    // SHA-256 of 16 zero bytes.
    EXPECT_EQ (velmora::pcm_sha256 (velmora::PcmAudio {}), "374708fff7719dd5979ec875d56cd2286f6d3cf7ec317a3b25632aab28ec37bb");
}

TEST (PcmHash, SameSamplesInOtherContainersShareIt)
{
    std::string missing;
    if (! velmora_test::tools_present ({ "flac" }, missing))
        GTEST_SKIP() << "The FLAC fixture is made with flac (scripts/setup installs it); missing: " << missing;

    const velmora_test::ScratchFolder scratch;
    const auto values = velmora_test::tone_mix (5000, 44100);
    const auto wav = velmora_test::wav_file (1, 16, 2, 44100, velmora_test::pack_integers (values, 2, false));
    // The same integers are packed high byte first here and low byte first in the WAV, so equal
    // digests show that byte order is gone after decoding.
    const auto aiff = velmora_test::aiff_file (16, 2, 44100, velmora_test::pack_integers (values, 2, true));
    const auto wav_path = scratch.write ("a.wav", wav);
    ASSERT_TRUE (velmora_test::run ("flac -s -f -o " + velmora_test::quoted (scratch / "a.flac") + " " + velmora_test::quoted (wav_path)));

    const auto from_wav = velmora::pcm_sha256 (velmora::read_audio_file (wav, "a.wav"));
    EXPECT_EQ (velmora::pcm_sha256 (velmora::read_audio_file (aiff, "a.aiff")), from_wav);
    EXPECT_EQ (velmora::pcm_sha256 (velmora::read_audio_file (scratch.read ("a.flac"), "a.flac")), from_wav);
}

TEST (ExactSink, KeepsFloatsUntilASampleIsNoFloatThenTheDoubles)
{
    // The helper keeps PCM of up to 24 bits, float data and MP3 as floats; 32-bit PCM and double
    // data switch it to doubles from the first sample a float cannot hold, with every value kept.
    const std::vector<std::vector<double>> blocks = { { 0.5, -0.0, 8388607.0 / 8388608.0 }, { -1.0, 1.0e300 }, { 0.25, 0.1 } };
    std::vector<float> floats;
    std::vector<double> doubles;
    velmora::ExactSink sink (floats, doubles);
    sink.reserve (7);
    sink.append (blocks[0]);
    EXPECT_FALSE (sink.wide());
    EXPECT_EQ (sink.bytes_per_sample (false), sizeof (float));
    EXPECT_EQ (floats, (std::vector<float> { 0.5f, -0.0f, 8388607.0f / 8388608.0f }));
    // Vector equality treats -0.0 and 0.0 as equal, so the sign has to be asked for separately.
    EXPECT_TRUE (std::signbit (floats[1]));
    // The switch comes in mid-block: -1.0 would fit a float, 1.0e300 does not, and the three
    // samples already held must move across with them.
    sink.append (blocks[1]);
    sink.append (blocks[2]);
    EXPECT_TRUE (sink.wide());
    EXPECT_TRUE (floats.empty());
    EXPECT_EQ (sink.count(), 7u);
    std::vector<double> all;
    for (const auto& b : blocks)
        all.insert (all.end(), b.begin(), b.end());
    ASSERT_EQ (doubles.size(), all.size());
    // Compares bits, so a -0.0 that lost its sign on the way to the doubles would be noticed.
    EXPECT_EQ (std::memcmp (doubles.data(), all.data(), all.size() * sizeof (double)), 0);

    velmora::PcmAudio audio;
    audio.channels = 1;
    audio.sampleRate = 8000;
    audio.frames = 3;
    audio.samples.assign (blocks[0].begin(), blocks[0].end());
    const std::vector<float> held (blocks[0].begin(), blocks[0].end());
    EXPECT_EQ (velmora::pcm_sha256 (1, 8000, 3, held), velmora::pcm_sha256 (audio));
}

} // namespace
