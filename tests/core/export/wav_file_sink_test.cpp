/*
 * Checks the conversion of float samples to PCM bytes, the WAV header, and the sink that puts both
 * into a file. Header and conversion are compared with bytes written by hand or with a plain
 * second version kept here. The sink is used in a fixed order: begin with the format and the frame
 * count, write whole frames, finish, then commit. The target appears only with commit, and the
 * tests look at what is on disk when a step is refused or commit is not called.
 */
#include "core/export/wav_file_sink.h"

#include "core/export/export_error.h"
#include "tests/support/error_text.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

using velmora::test::error_text_of;
using velmora::test::TempFolder;

// Binary mode and stream buffer iterators keep each byte as it is, with no line end translated and
// no white space skipped. A path that cannot be opened gives an empty result, the same as an empty
// file.
Bytes read_bytes (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return Bytes (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

// Counts everything in the folder, so a temporary file beside the target shows up without its name
// being known here.
std::size_t entries_in (const std::filesystem::path& folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator (folder))
        ++count;
    return count;
}

/** The header bytes of a PCM WAV file, written out field by field from the RIFF layout. */
Bytes expected_header (std::uint32_t rate, std::uint16_t channels, std::uint16_t bits, std::uint32_t data_bytes)
{
    Bytes out;
    // Writes the four letters without the closing zero byte of the literal.
    auto tag = [&] (const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back (static_cast<unsigned char> (t[i]));
    };
    // RIFF numbers go low byte first: 44100 is 0xac44 and leaves u32 as 44 ac 00 00.
    auto u16 = [&] (std::uint32_t v) { out.push_back (v & 0xff); out.push_back ((v >> 8) & 0xff); };
    auto u32 = [&] (std::uint32_t v) { u16 (v & 0xffff); u16 (v >> 16); };
    // Bytes per frame: 24 bits and 2 channels give 3 * 2 = 6.
    const std::uint32_t align = bits / 8 * channels;
    // The RIFF size leaves out the first 8 bytes of the file, so the 44-byte header adds 36 to the
    // data. The fmt chunk is 16 bytes long, and format 1 is plain PCM.
    tag ("RIFF"); u32 (data_bytes + 36); tag ("WAVE"); tag ("fmt "); u32 (16); u16 (1); u16 (channels);
    u32 (rate); u32 (rate * align); u16 (align); u16 (bits); tag ("data"); u32 (data_bytes);
    return out;
}

TEST (WavSamples, ConvertToClampedRoundedIntegers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { const char* name; float x; std::uint16_t bits; Bytes expected; };
    // A sample is multiplied by 32768 or 8388608, rounded, clamped and stored low byte first. 1.0
    // would be 32768, one above the largest 16-bit value, so it becomes 32767 or 0x7fff, while
    // -1.0 fits exactly. 0.25 at 24 bits is 2097152, or 0x200000.
    const Case cases[] = {
        { "1.0 clamps to 32767", 1.0f, 16, { 0xff, 0x7f } },
        { "-1.0 is -32768", -1.0f, 16, { 0x00, 0x80 } },
        { "0.5 is 16384", 0.5f, 16, { 0x00, 0x40 } },
        { "half a step rounds away from zero", 0.5f / 32768.0f, 16, { 0x01, 0x00 } },
        { "minus half a step rounds away from zero", -0.5f / 32768.0f, 16, { 0xff, 0xff } },
        { "beyond full scale clamps", -3.0f, 16, { 0x00, 0x80 } },
        { "NaN is 0", nan, 16, { 0x00, 0x00 } },
        { "infinity is 0", inf, 16, { 0x00, 0x00 } },
        { "minus infinity is 0", -inf, 16, { 0x00, 0x00 } },
        { "24 bits -1.0", -1.0f, 24, { 0x00, 0x00, 0x80 } },
        { "24 bits 1.0 clamps", 1.0f, 24, { 0xff, 0xff, 0x7f } },
        { "24 bits 0.25", 0.25f, 24, { 0x00, 0x00, 0x20 } },
    };
    for (const auto& c : cases)
    {
        Bytes bytes;
        velmora::append_pcm (std::span<const float> (&c.x, 1), c.bits, bytes);
        EXPECT_EQ (bytes, c.expected) << c.name;
    }
}

/** The conversion written out plainly, one sample at a time in double arithmetic. */
Bytes plain_pcm (const std::vector<float>& samples, std::uint16_t bits)
{
    const double scale = bits == 24 ? 8388608.0 : 32768.0;
    Bytes bytes;
    for (const float x : samples)
    {
        // The finite test has to come first: a NaN would come through the clamp unchanged, and
        // converting it to an integer is undefined. The upper limit is scale - 1 because the
        // positive side has one step fewer.
        const double v = std::isfinite (x) ? std::clamp (std::round (static_cast<double> (x) * scale), -scale, scale - 1.0) : 0.0;
        // The unsigned copy holds the two's complement bits, so the shifts work alike for negative
        // samples: -16384 is 0xffffc000 and gives 00 c0 at 16 bits.
        const auto pattern = static_cast<std::uint32_t> (static_cast<std::int32_t> (v));
        for (int b = 0; b < bits / 8; ++b)
            bytes.push_back (static_cast<unsigned char> ((pattern >> (8 * b)) & 0xff));
    }
    return bytes;
}

TEST (WavSamples, BlocksOfEveryLengthConvertAsSamplesOneByOne)
{
    // Steps and half steps, the float just below a half step, tiny, huge and special values.
    std::vector<float> pool = { 0.0f, -0.0f, 1.0f, -1.0f, 0.99999f, 1e-40f, -1e-40f, 3e38f, -3e38f,
                                std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity() };
    // The steps are taken at both scales, since a half step at 16 bits is not one at 24. Division
    // by a power of two keeps them exact as floats.
    for (const double scale : { 32768.0, 8388608.0 })
        for (const double step : { 0.5, 1.5, 2.5, -0.5, -2.5, 100.5, -32767.5, 8388606.5 })
        {
            const auto x = static_cast<float> (step / scale);
            // 2.0f * x lies further from zero on the same side, so the two neighbours enclose x
            // for negative steps too.
            pool.insert (pool.end(), { x, std::nextafter (x, 0.0f), std::nextafter (x, 2.0f * x) });
        }
    // A fixed seed gives the same samples on each run, so a failure can be repeated.
    unsigned seed = 7;
    for (int i = 0; i < 500; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        // The upper 24 bits divided by 2^23 give 0 to just under 2, so the samples spread from
        // -1.2 to 1.2 and those beyond full scale have to clamp.
        pool.push_back ((static_cast<float> (seed >> 8) / 8388608.0f - 1.0f) * 1.2f);
    }
    for (const std::uint16_t bits : { std::uint16_t { 16 }, std::uint16_t { 24 } })
        for (const std::size_t length : { 0, 1, 63, 64, 65, 130, 700 })
        {
            // Lengths around 64 catch a conversion that treats whole blocks and the remainder
            // differently. The step of 37 shares no factor with the pool's 12 + 48 + 500 = 560
            // values, so the run of 700 samples meets each of them.
            std::vector<float> samples;
            for (std::size_t i = 0; i < length; ++i)
                samples.push_back (pool[(i * 37 + length) % pool.size()]);
            Bytes bytes;
            velmora::append_pcm (samples, bits, bytes);
            EXPECT_EQ (bytes, plain_pcm (samples, bits)) << bits << " bits, " << length << " samples";
        }
}

TEST (WavHeader, FollowsTheRiffLayout)
{
    const auto header = velmora::wav_header ({ 44100, 2, 16 }, 3);
    EXPECT_EQ (Bytes (header.begin(), header.end()), expected_header (44100, 2, 16, 12)) << "stereo, 3 frames: data 12, RIFF 48";
    // 5 frames of 3 bytes are 15: both sizes in the header count the samples alone, with no
    // padding byte added for the odd length.
    const auto odd = velmora::wav_header ({ 8000, 1, 24 }, 5);
    EXPECT_EQ (Bytes (odd.begin(), odd.end()), expected_header (8000, 1, 24, 15)) << "24-bit mono with an odd data size";
}

TEST (WavHeader, RefusesWhatNoFileCanHold)
{
    // Data plus 36 has to fit in the 32-bit RIFF size, and a stereo 24-bit frame takes 6 bytes:
    // 4294967259 / 6 leaves 715827876 whole frames. The largest 64-bit frame count would wrap when
    // multiplied by 6, so the limit cannot be tested on the plain product.
    const std::uint64_t largest_stereo_24 = (4'294'967'295ull - 36) / 6;
    struct Case { const char* name; velmora::WavFormat format; std::uint64_t frames; const char* message; };
    const Case cases[] = {
        { "8 bits", { 48000, 1, 8 }, 1, "A WAV file is written with 16 or 24 bits, not 8." },
        { "32 bits", { 48000, 1, 32 }, 1, "A WAV file is written with 16 or 24 bits, not 32." },
        { "no channel", { 48000, 0, 16 }, 1, "A WAV file needs at least one channel and a sample rate." },
        { "no rate", { 0, 1, 16 }, 1, "A WAV file needs at least one channel and a sample rate." },
        { "one frame past 4 GB", { 48000, 2, 24 }, largest_stereo_24 + 1,
          "The audio is too long for one WAV file (more than 4 GB). Choose 16 bits, mono, or a lower sample rate." },
        { "a frame count that would overflow", { 48000, 2, 24 }, std::numeric_limits<std::uint64_t>::max(),
          "The audio is too long for one WAV file (more than 4 GB). Choose 16 bits, mono, or a lower sample rate." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (error_text_of<velmora::ExportError> ([&] { (void) velmora::wav_header (c.format, c.frames); }), c.message) << c.name;
    // Bytes 40 to 43 hold the data size: 715827876 * 6 = 4294967256, or 0xffffffd8.
    const auto largest = velmora::wav_header ({ 48000, 2, 24 }, largest_stereo_24);
    EXPECT_EQ (Bytes (largest.begin() + 40, largest.end()), (Bytes { 0xd8, 0xff, 0xff, 0xff })) << "the largest file is accepted";
}

TEST (WavFileSink, CommittedFileHoldsHeaderAndSamples)
{
    const TempFolder folder;
    const auto target = folder.path() / "out.wav";
    velmora::WavFileSink sink (target);
    sink.begin ({ 22050, 2, 16 }, 3);
    const std::vector<float> first = { 0.5f, -0.5f, 1.0f, -1.0f };
    const std::vector<float> second = { 0.0f, 0.25f };
    // The return value counts frames, not samples: 4 samples in 2 channels are 2 frames. The two
    // blocks add up to the 3 frames announced in begin, a total that finish checks.
    EXPECT_EQ (sink.write (first), 2u);
    EXPECT_EQ (sink.write (second), 1u);
    sink.finish();
    EXPECT_FALSE (std::filesystem::exists (target)) << "not in place before commit";
    sink.commit();

    // 3 frames of 4 bytes make the 12 data bytes. The samples follow in the order written, with no
    // break between the two blocks.
    Bytes expected = expected_header (22050, 2, 16, 12);
    for (const unsigned char b : { 0x00, 0x40, 0x00, 0xc0, 0xff, 0x7f, 0x00, 0x80, 0x00, 0x00, 0x00, 0x20 })
        expected.push_back (b);
    EXPECT_EQ (read_bytes (target), expected);
    EXPECT_EQ (entries_in (folder.path()), 1u) << "no temporary file is left";
}

TEST (WavFileSink, RefusesAStraySampleBeforeWritingIt)
{
    const TempFolder folder;
    const auto target = folder.path() / "stray.wav";
    velmora::WavFileSink sink (target);
    sink.begin ({ 48000, 2, 16 }, 2);
    const std::vector<float> five (5, 0.5f);
    // Five samples are two and a half frames. The block is refused as a whole rather than cut to
    // four samples.
    EXPECT_EQ (error_text_of<velmora::ExportError> ([&] { (void) sink.write (five); }),
               "The WAV file got 5 samples, which is not a whole number of frames of 2 channels.");
    // Nothing of the refused block reached the file: what follows still makes a file whose data
    // size matches its bytes.
    const std::vector<float> four = { 0.5f, -0.5f, 0.0f, 0.25f };
    EXPECT_EQ (sink.write (four), 2u);
    sink.finish();
    sink.commit();
    Bytes expected = expected_header (48000, 2, 16, 8);
    for (const unsigned char b : { 0x00, 0x40, 0x00, 0xc0, 0x00, 0x00, 0x00, 0x20 })
        expected.push_back (b);
    EXPECT_EQ (read_bytes (target), expected);
}

TEST (WavFileSink, RefusesAShortFile)
{
    const TempFolder folder;
    const auto target = folder.path() / "short.wav";
    {
        // The inner scope ends the life of the sink before the folder is looked at, because the
        // clean-up happens in its destructor.
        velmora::WavFileSink sink (target);
        sink.begin ({ 48000, 2, 16 }, 4);
        const std::vector<float> four (4, 0.1f);
        EXPECT_EQ (sink.write (four), 2u);
        EXPECT_EQ (error_text_of<velmora::ExportError> ([&] { sink.finish(); }), "The WAV file got 2 frames where 4 were said.");
    }
    EXPECT_FALSE (std::filesystem::exists (target));
    EXPECT_EQ (entries_in (folder.path()), 0u) << "an uncommitted sink leaves nothing behind";
}

TEST (WavFileSink, RefusedHeaderLeavesTheFileEmpty)
{
    const TempFolder folder;
    const auto target = folder.path() / "refused.wav";
    velmora::WavFileSink sink (target);
    // A refused begin writes no header bytes, and commit can still be called after it.
    EXPECT_THROW (sink.begin ({ 48000, 1, 8 }, 1), velmora::ExportError);
    sink.commit();
    EXPECT_TRUE (read_bytes (target).empty());
}

} // namespace
