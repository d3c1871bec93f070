// The measures of a file's length read outside input too: each costs in step with the bytes it
// really reads, whatever the file's shape or apparent size, and a length a header gives is
// checked against what the stream holds.

#include "core/audio/audio_bytes.h"
#include "core/audio/audio_file.h"
#include "core/audio/data_chunk.h"
#include "core/audio/decode_memory.h"
#include "core/audio/flac_length.h"
#include "core/audio/sample_sink.h"

#include "audio_fixtures.h"
#include "length_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using velmora_test::Bytes;
using velmora_test::quoted;
using velmora_test::run;
using velmora_test::hostile_flac;
using velmora_test::put_chunk_header;
using velmora_test::wav_start;

/** Another source's bytes, read through it as a file's are, counting the reads. */
class CountingBytes final : public velmora::AudioBytes
{
public:
    // The wrapped source is held by reference and must outlive this object. Two counters over one
    // source keep separate totals, so a measure and a decode of the same bytes can be held to
    // their own limits.
    explicit CountingBytes (velmora::AudioBytes& inner_) noexcept : inner (inner_) {}

    std::uint64_t size() const noexcept override { return inner.size(); }
    std::size_t read (std::uint64_t at, std::span<unsigned char> out) noexcept override
    {
        ++reads;
        const auto got = inner.read (at, out);
        // Counts what the source delivered, not what was asked for: a request for 4096 bytes that
        // yields 100 at the end of the source adds 100.
        bytes_read += got;
        return got;
    }
    void throw_if_failed() const override { inner.throw_if_failed(); }

    velmora::AudioBytes& inner;
    std::uint64_t reads = 0;
    std::uint64_t bytes_read = 0;
};

/** The outcome of a decode: the refusal's sentence, or empty. */
std::string refusal_of (velmora::AudioBytes& bytes, velmora::SampleSink& sink, const std::string& name)
{
    // Only an AudioError is turned into text; any other exception escapes and fails the calling
    // test. An empty result therefore means that the decode returned normally.
    try
    {
        (void) velmora::read_audio_file (bytes, name, sink);
    }
    catch (const velmora::AudioError& e)
    {
        return e.what();
    }
    return {};
}

TEST (AudioLength, AHostileFlacTailIsMeasuredInOnePass)
{
    // The sizes grow 256-fold, from 64 KiB to 16 MiB, while the limits below are fixed multiples
    // of the file's size. A cost that grew with headers times bytes could pass at the smallest
    // size but not at the largest.
    for (const std::size_t tail : { std::size_t { 64 } << 10, std::size_t { 1 } << 20, std::size_t { 16 } << 20 })
    {
        SCOPED_TRACE (tail);
        const auto flac = hostile_flac (tail);
        velmora::MemoryBytes memory (flac);
        CountingBytes bytes (memory);
        const auto measure = velmora::measure_flac_tail (bytes, 0);
        // Each byte is checked once, and a header's bytes and the few headers kept once more
        // where one begins: a constant a byte, however many headers the tail holds.
        EXPECT_LE (measure.bytes_read, flac.size() + 64);
        EXPECT_LE (measure.bytes_checked, 6 * flac.size());
        // The wrapper's own count is held to the same limit as the one the measure reports, so the
        // test does not rest on the measure counting itself correctly.
        EXPECT_LE (bytes.bytes_read, flac.size() + 64);

        // The whole decode reads the file a bounded number of times, and ends in a sentence or
        // in the few frames the headers stand for.
        CountingBytes decoded (memory);
        std::vector<double> samples;
        velmora::DoubleSink sink (samples);
        const auto refusal = refusal_of (decoded, sink, "hostile.flac");
        EXPECT_LE (decoded.bytes_read, 4 * flac.size()) << refusal;
        // At most two blocks of 4096 stereo frames, 16384 samples, may come out. The 16 MiB file
        // holds about 2.8 million headers, but they all name frame 0, so their number says nothing
        // about length.
        EXPECT_LE (samples.size(), 2 * 4096 * 2u) << refusal;
    }
}

TEST (AudioLength, AFlacLastFrameIsCheckedAgainstTheEndOfTheStream)
{
    std::string missing;
    if (! velmora_test::tools_present ({ "sox", "flac" }, missing))
        GTEST_SKIP() << "The FLACs are made with sox and flac (scripts/setup installs them); missing: " << missing;
    const velmora_test::ScratchFolder scratch;
    const auto wav = scratch / "noise.wav";
    ASSERT_TRUE (run ("sox -n -r 48000 -c 2 -b 16 " + quoted (wav) + " synth 100000s whitenoise && flac -s -f -o "
                      + quoted (scratch / "noise.flac") + " " + quoted (wav)));
    // In blocks of 4096 frames, 100000 frames make 24 whole blocks and a last one of 1696. The
    // expected count is met only if the last block's own length is added to the position its
    // header gives.
    const auto flac = scratch.read ("noise.flac");
    {
        velmora::MemoryBytes bytes (flac);
        const auto measure = velmora::measure_flac_tail (bytes, 0);
        EXPECT_EQ (measure.frames, std::optional<std::uint64_t> (100000));
        EXPECT_TRUE (measure.verified);
    }
    {
        // A tag after the last frame: no frame check ends the stream, and the header nearest
        // the end is taken, unchecked.
        auto tagged = flac;
        // The byte 'T' is 0x54 and a FLAC frame header starts with 0xFF, so the tag cannot add a
        // false header; it only moves the last frame's check away from the end of the file.
        const Bytes tag (128, 'T');
        tagged.insert (tagged.end(), tag.begin(), tag.end());
        velmora::MemoryBytes bytes (tagged);
        const auto measure = velmora::measure_flac_tail (bytes, 0);
        EXPECT_EQ (measure.frames, std::optional<std::uint64_t> (100000));
        // The count is the same as for the untagged file; this flag is how a caller can tell a
        // length confirmed by the frame check from one merely read off a header.
        EXPECT_FALSE (measure.verified);
    }
}

TEST (AudioLength, ASparseWavCostsWhatItReallyHolds)
{
    // 4 KiB written, 64 GiB apparent: the rest is a hole that reads as zeros, where libsndfile's
    // own walk of the chunks ends.
    const velmora_test::ScratchFolder scratch;
    struct Case
    {
        const char* name;
        int junk_chunks;
    };
    for (const Case c : { Case { "zeros after the fmt chunk", 0 }, Case { "JUNK chunks, then zeros", 500 } })
    {
        SCOPED_TRACE (c.name);
        // The start takes 36 bytes and a JUNK header 8, so 500 chunks bring the written part to
        // 4036 bytes. The RIFF size is all ones and gives no usable end.
        auto head = wav_start (0xFFFFFFFF);
        for (int k = 0; k < c.junk_chunks; ++k)
            put_chunk_header (head, "JUNK", 0);
        const auto path = scratch.write ("sparse.wav", head);
        std::filesystem::resize_file (path, std::uint64_t { 64 } << 30);

        velmora::FileBytes file (path, false);
        CountingBytes bytes (file);
        const auto chunk = velmora::find_data_chunk (bytes);
        // The first header of zeros must end the walk with no sound data found. Stepping through
        // 64 GiB of hole 8 bytes at a time would take 2^33 headers, which the limit of two reads
        // rules out.
        EXPECT_FALSE (chunk.body_at.has_value());
        EXPECT_LE (chunk.reads, 2u);

        // A fresh counter starts from zero, so the limits on the decode leave out what the walk
        // above has read. Reads name their own offset, so nothing has to be rewound in the shared
        // file.
        CountingBytes decoded (file);
        std::vector<float> samples;
        velmora::FloatSink sink (samples);
        EXPECT_EQ (refusal_of (decoded, sink, "sparse.wav"), "sparse.wav cannot be read as audio: it is not a WAV or AIFF file libsndfile knows.");
        EXPECT_LE (decoded.reads, 16u);
        EXPECT_LE (decoded.bytes_read, std::uint64_t { 1 } << 20);
    }
}

TEST (AudioLength, ManyChunksAreReadInBlocks)
{
    // libsndfile takes at most 8184 chunks before the sound data; the walk reads no further.
    const auto values = velmora_test::spread_integers (2000, 16, 3);
    const auto data = velmora_test::pack_integers (values, 2, false);
    struct Case
    {
        std::size_t chunks;
        bool read;
    };
    // 8000 chunks stay below libsndfile's limit and must decode; the other two cases exceed it.
    // Four million empty chunks are 32,000,000 bytes of headers, so staying within 256 KiB shows
    // that the walk gives up early instead of passing over them all.
    for (const Case c : { Case { 8000, true }, Case { 100000, false }, Case { 4000000, false } })
    {
        SCOPED_TRACE (c.chunks);
        const auto wav = velmora_test::junk_wav (c.chunks, data);
        velmora::MemoryBytes memory (wav);
        CountingBytes bytes (memory);
        const auto chunk = velmora::find_data_chunk (bytes);
        EXPECT_EQ (chunk.declared_bytes.has_value(), c.read);
        EXPECT_LE (chunk.reads, 4u);
        EXPECT_LE (bytes.bytes_read, std::uint64_t { 256 } << 10);

        CountingBytes decoded (memory);
        std::vector<double> samples;
        velmora::DoubleSink sink (samples);
        const auto refusal = refusal_of (decoded, sink, "junk.wav");
        EXPECT_LE (decoded.reads, 64u);
        EXPECT_LE (decoded.bytes_read, std::uint64_t { 1 } << 20);
        if (! c.read)
        {
            EXPECT_EQ (refusal, "junk.wav cannot be read as audio: it is not a WAV or AIFF file libsndfile knows.");
            continue;
        }
        EXPECT_EQ (refusal, "");
        // A fatal check, because the loop below indexes the samples by the number of values
        // written. Dividing a 16-bit value by 32768, a power of two, is exact in a double, so
        // plain equality is right.
        ASSERT_EQ (samples.size(), values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ (samples[i], values[i] / 32768.0) << i;
    }
}

/** A sink whose allowance is about `bytes`, whatever the machine's memory. */
unsigned decodes_sharing (std::uint64_t bytes)
{
    // Returns how many decodes must share the free memory for one share to be about `bytes`: with
    // 8 GiB free and 64 MiB asked for, 128. The lower clamp keeps the count from being 0 when less
    // than `bytes` is free, and the upper one keeps the cast from dropping bits. `bytes` must not
    // be 0.
    return static_cast<unsigned> (std::clamp<std::uint64_t> (velmora::memory_available_to_decode() / bytes, 1, UINT_MAX));
}

/** Sets the FLAC stream information's 36-bit total. */
void set_flac_total (Bytes& flac, std::uint64_t total)
{
    // The total's top 4 bits share byte 21 with the end of the sample size, so the high half of
    // that byte is kept; the low 32 bits follow in bytes 22 to 25, highest first. 44100 is 0xAC44
    // and is stored as 0, 00 00 AC 44. A total of 2^36 or more would spill into the kept half.
    flac[21] = static_cast<unsigned char> ((flac[21] & 0xF0) | (total >> 32));
    for (int k = 0; k < 4; ++k)
        flac[22 + static_cast<std::size_t> (k)] = static_cast<unsigned char> (total >> (24 - 8 * k));
}

std::size_t find_bytes (const Bytes& haystack, const Bytes& needle)
{
    const auto at = std::search (haystack.begin(), haystack.end(), needle.begin(), needle.end());
    // An absent needle gives npos, which the caller must rule out before using the result as an
    // offset.
    return at == haystack.end() ? std::string::npos : static_cast<std::size_t> (at - haystack.begin());
}

TEST (AudioLength, LengthsAHeaderGivesAreCheckedAgainstTheStream)
{
    std::string missing;
    if (! velmora_test::tools_present ({ "sox", "flac", "lame" }, missing))
        GTEST_SKIP() << "The fixtures are made with sox, flac and lame (scripts/setup installs them); missing: " << missing;
    const velmora_test::ScratchFolder scratch;
    const auto tone = velmora_test::tone_mix (44100 * 3, 44100);
    const auto tone_wav = scratch.write ("tone.wav", velmora_test::wav_file (1, 16, 2, 44100, velmora_test::pack_integers (tone, 2, false)));
    ASSERT_TRUE (run ("flac -s -f -o " + quoted (scratch / "tone.flac") + " " + quoted (tone_wav)));
    const auto flac = scratch.read ("tone.flac");
    const auto whole = velmora::read_audio_file (flac, "tone.flac");
    // Fixes the true length, 132300 frames, that the sentences expected below quote for the files
    // made from this tone.
    ASSERT_EQ (whole.frames, 44100u * 3);

    {
        SCOPED_TRACE ("a FLAC whose total says one second of three");
        auto short_total = flac;
        set_flac_total (short_total, 44100);
        // The stream holds more than its header admits, so the decode must go on past frame 44100
        // and give exactly the samples of the unaltered file.
        const auto audio = velmora::read_audio_file (short_total, "song.flac");
        EXPECT_EQ (audio.frames, whole.frames);
        EXPECT_TRUE (audio.samples == whole.samples);
    }
    {
        SCOPED_TRACE ("a FLAC whose total says 2^36 - 1, in 64 MiB");
        auto huge_total = flac;
        set_flac_total (huge_total, 68719476735u);
        velmora::MemoryBytes bytes (huge_total);
        std::vector<double> samples;
        // The true song needs 132300 * 2 * 8 bytes, about 2 MiB, and fits the allowance; the
        // declared length would need about 1 TiB. The refusal must then speak of damage, which
        // shows that the stream's real length was used and not the header's.
        velmora::DoubleSink sink (samples, decodes_sharing (std::uint64_t { 64 } << 20));
        EXPECT_EQ (refusal_of (bytes, sink, "song.flac"), "song.flac is damaged or incomplete: 132300 of the 68719476735 samples it declares "
                                                          "could be read. Export or download it again.");
    }
    {
        SCOPED_TRACE ("two copies of an MP3 joined end to end");
        ASSERT_TRUE (run ("lame --quiet " + quoted (tone_wav) + " " + quoted (scratch / "tone.mp3") + " && (cat " + quoted (scratch / "tone.mp3")
                          + " " + quoted (scratch / "tone.mp3") + " > " + quoted (scratch / "joined.mp3") + ")"));
        const auto one = velmora::read_audio_file (scratch.read ("tone.mp3"), "tone.mp3");
        // The Info frame of the first copy describes that copy alone, so a decode that stopped at
        // its length would fail the lower bound. The upper bound leaves four MPEG frames of 1152
        // for what is not trimmed at the join.
        const auto joined = velmora::read_audio_file (scratch.read ("joined.mp3"), "joined.mp3");
        // The second copy's delay, padding and Info frame stay in, as decoded.
        EXPECT_GE (joined.frames, 2 * one.frames);
        EXPECT_LE (joined.frames, 2 * one.frames + 4 * 1152);
        EXPECT_EQ (joined.channels, one.channels);
    }
    {
        SCOPED_TRACE ("a Wave64 whose data size is all ones");
        ASSERT_TRUE (run ("sox " + quoted (tone_wav) + " " + quoted (scratch / "tone.w64")));
        auto w64 = scratch.read ("tone.w64");
        const auto data = find_bytes (w64, { 'd', 'a', 't', 'a', 0xF3, 0xAC, 0xD3, 0x11 });
        ASSERT_NE (data, std::string::npos);
        // The chunk's 16-byte identifier comes first and its 64-bit size next, hence the offset of
        // 16. In Wave64 that size includes the 24 bytes of identifier and size, so the frames
        // declared are (2^64 - 1 - 24) / 4, rounded down to 4611686018427387897.
        std::fill_n (w64.begin() + static_cast<std::ptrdiff_t> (data + 16), 8, 0xFF);
        velmora::MemoryBytes bytes (w64);
        std::vector<double> samples;
        velmora::DoubleSink sink (samples);
        EXPECT_EQ (refusal_of (bytes, sink, "song.w64"), "song.w64 is damaged or incomplete: 132300 of the 4611686018427387897 samples it "
                                                         "declares could be read. Export or download it again.");
        // Zero capacity shows that the sink was never even asked to reserve, a stronger statement
        // than an empty vector.
        EXPECT_EQ (samples.capacity(), 0u) << "decoded before it was refused";
    }
    {
        SCOPED_TRACE ("an RF64 whose ds64 data size is 0");
        const auto values = velmora_test::spread_integers (1000, 16, 16);
        auto rf64 = velmora_test::rf64_file (velmora_test::wav_file (1, 16, 2, 44100, velmora_test::pack_integers (values, 2, false)));
        // The ds64 chunk starts at byte 12; its 8-byte header and the 64-bit RIFF size put the
        // data size at byte 28.
        std::fill_n (rf64.begin() + 28, 8, 0);
        const auto audio = velmora::read_audio_file (rf64, "open.wav");
        EXPECT_EQ (audio.frames, 500u);
        auto zero_sized = velmora_test::wav_file (1, 16, 2, 44100, velmora_test::pack_integers (values, 2, false));
        // The plain WAV keeps its 32-bit data size at byte 40. With that set to 0 as well, both
        // files must be read to their end and agree: 1000 values in two channels, 500 frames.
        std::fill_n (zero_sized.begin() + 40, 4, 0);
        EXPECT_TRUE (audio.samples == velmora::read_audio_file (zero_sized, "open.wav").samples);
    }
}

} // namespace
