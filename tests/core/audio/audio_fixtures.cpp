/*
 * Builds small audio files in memory as byte vectors and gives them a temporary place on disk
 * where shell commands can use them. Sample values from the generators become bytes in
 * pack_integers, a container function wraps those bytes in chunks, and ScratchFolder writes the
 * result out; quoted then makes its path fit for a command passed to run. The containers share one
 * set of helpers that append to a buffer, so the order of the calls is the order of the fields in
 * the file. rf64_file is the exception: it rewrites finished wav_file output and depends on its
 * exact layout.
 */
#include "audio_fixtures.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>

namespace velmora_test
{

namespace
{
    void put_le (Bytes& out, std::uint64_t value, int bytes)
    {
        for (int k = 0; k < bytes; ++k)
            out.push_back (static_cast<unsigned char> (value >> (8 * k)));
    }

    void put_be (Bytes& out, std::uint64_t value, int bytes)
    {
        for (int k = bytes - 1; k >= 0; --k)
            out.push_back (static_cast<unsigned char> (value >> (8 * k)));
    }

    void put_text (Bytes& out, const char* text)
    {
        for (; *text != 0; ++text)
            out.push_back (static_cast<unsigned char> (*text));
    }

    /** A whole-number sample rate as an 80-bit IEEE extended value, as AIFF stores it. */
    void put_extended (Bytes& out, std::uint32_t rate)
    {
        // Shifts the rate left until its top bit is set, because this format stores the leading 1
        // explicitly. The rate must not be 0, or no bit ever reaches the top. For 44100 (0xAC44)
        // there are 16 shifts, so the exponent is 15, stored as 16398, and the mantissa begins
        // with AC44.
        int exponent = 31;
        while ((rate & 0x80000000u) == 0)
        {
            rate <<= 1;
            --exponent;
        }
        put_be (out, static_cast<std::uint64_t> (16383 + exponent), 2);
        put_be (out, static_cast<std::uint64_t> (rate) << 32, 8);
    }

    // The size field counts the body without its pad byte: a 5-byte body records 5 but takes 14
    // bytes with its header and padding. Every chunk therefore has even length and can be joined
    // directly to the next.
    Bytes chunk (const char* id, const Bytes& body, bool big_endian)
    {
        Bytes out;
        put_text (out, id);
        if (big_endian)
            put_be (out, body.size(), 4);
        else
            put_le (out, body.size(), 4);
        out.insert (out.end(), body.begin(), body.end());
        if (body.size() % 2 != 0)
            out.push_back (0);
        return out;
    }

    Bytes form (const char* type, const std::vector<Bytes>& chunks)
    {
        Bytes body;
        put_text (body, type);
        for (const auto& c : chunks)
            body.insert (body.end(), c.begin(), c.end());
        return chunk ("FORM", body, true);
    }

    Bytes sound_data (const Bytes& data)
    {
        Bytes body;
        // SSND starts with an offset and a block size; zero for both means the samples follow at
        // once, unaligned.
        put_be (body, 0, 4);
        put_be (body, 0, 4);
        body.insert (body.end(), data.begin(), data.end());
        return chunk ("SSND", body, true);
    }
} // namespace

Bytes wav_file (std::uint16_t format_tag, std::uint16_t bits, std::uint16_t channels, std::uint32_t rate, const Bytes& data)
{
    // Bits are rounded up to whole bytes per sample, so 12-bit stereo gives 2 * 2 = 4 bytes per
    // frame.
    const std::uint32_t block_align = channels * ((bits + 7u) / 8u);
    Bytes format;
    put_le (format, format_tag, 2);
    put_le (format, channels, 2);
    put_le (format, rate, 4);
    put_le (format, rate * block_align, 4);
    put_le (format, block_align, 2);
    put_le (format, bits, 2);
    // Formats other than plain PCM carry an extension size, here 0, which makes the fmt body 18
    // bytes instead of 16.
    if (format_tag != 1)
        put_le (format, 0, 2);

    Bytes body;
    put_text (body, "WAVE");
    const auto fmt = chunk ("fmt ", format, false);
    body.insert (body.end(), fmt.begin(), fmt.end());
    const auto samples = chunk ("data", data, false);
    body.insert (body.end(), samples.begin(), samples.end());
    return chunk ("RIFF", body, false);
}

Bytes rf64_file (const Bytes& wav)
{
    // wav_file writes "RIFF", size, "WAVE", then the fmt chunk and the data chunk.
    const auto u32_at = [&wav] (std::size_t at) {
        return static_cast<std::uint32_t> (wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 | static_cast<std::uint32_t> (wav[at + 3]) << 24);
    };
    // The fmt size is at offset 16 and its body at 20, so a 16-byte body ends at 36, where the
    // data chunk begins. Block align is at offset 32 and must not be 0, as it divides below.
    const std::size_t fmt_end = 20 + u32_at (16) + u32_at (16) % 2;
    const std::uint32_t data_bytes = u32_at (fmt_end + 4);
    const std::uint32_t block_align = wav[32] | wav[33] << 8;

    Bytes sizes;
    // The ds64 chunk adds 36 bytes, 8 of header and 28 of body, while the RIFF size leaves out the
    // first 8 bytes of the file.
    put_le (sizes, wav.size() + 36 - 8, 8);
    put_le (sizes, data_bytes, 8);
    put_le (sizes, data_bytes / block_align, 8);
    put_le (sizes, 0, 4);
    Bytes out;
    put_text (out, "RF64");
    put_le (out, 0xFFFFFFFFu, 4);
    put_text (out, "WAVE");
    const auto ds64 = chunk ("ds64", sizes, false);
    out.insert (out.end(), ds64.begin(), ds64.end());
    out.insert (out.end(), wav.begin() + 12, wav.begin() + static_cast<std::ptrdiff_t> (fmt_end));
    put_text (out, "data");
    put_le (out, 0xFFFFFFFFu, 4);
    // Copies from just past the old data header to the end, which keeps any pad byte.
    out.insert (out.end(), wav.begin() + static_cast<std::ptrdiff_t> (fmt_end + 8), wav.end());
    return out;
}

Bytes aiff_file (std::uint16_t bits, std::uint16_t channels, std::uint32_t rate, const Bytes& data)
{
    const auto frame_bytes = static_cast<std::size_t> (channels) * ((bits + 7u) / 8u);
    Bytes common;
    put_be (common, channels, 2);
    put_be (common, data.size() / frame_bytes, 4);
    put_be (common, bits, 2);
    put_extended (common, rate);
    return form ("AIFF", { chunk ("COMM", common, true), sound_data (data) });
}

Bytes aifc_file (const char* compression, std::uint16_t channels, std::uint32_t rate, const Bytes& data)
{
    Bytes version;
    put_be (version, 0xA2805140u, 4);
    Bytes common;
    put_be (common, channels, 2);
    // Each compressed sample takes one byte, so bytes divided by channels gives frames, although
    // the sample size below is recorded as 16.
    put_be (common, data.size() / channels, 4);
    put_be (common, 16, 2);
    put_extended (common, rate);
    put_text (common, compression);
    put_be (common, 0, 2); // empty compression name, padded
    return form ("AIFC", { chunk ("FVER", version, true), chunk ("COMM", common, true), sound_data (data) });
}

Bytes pack_integers (const std::vector<std::int32_t>& values, int bytes, bool big_endian)
{
    Bytes out;
    out.reserve (values.size() * static_cast<std::size_t> (bytes));
    for (const auto v : values)
    {
        // Going through 32 unsigned bits keeps the two's complement pattern, and the writers drop
        // the high bytes: -2 in 3 little-endian bytes is FE FF FF. Widths above 4 would be filled
        // with zeros, not the sign.
        const auto bits = static_cast<std::uint64_t> (static_cast<std::uint32_t> (v));
        if (big_endian)
            put_be (out, bits, bytes);
        else
            put_le (out, bits, bytes);
    }
    return out;
}

std::vector<std::int32_t> spread_integers (std::size_t count, int bits, std::uint32_t seed)
{
    // 64-bit arithmetic lets bits be 32 without overflow; 16 gives a range of -32768 to 32767.
    const std::int64_t top = (std::int64_t { 1 } << (bits - 1)) - 1;
    std::mt19937 random (seed);
    std::uniform_int_distribution<std::int64_t> pick (-top - 1, top);
    std::vector<std::int32_t> values (count);
    for (auto& v : values)
        v = static_cast<std::int32_t> (pick (random));
    // Random picks may miss the limits, so the first two values are overwritten with them; a
    // shorter list has no such guarantee.
    if (count >= 2)
    {
        values[0] = static_cast<std::int32_t> (-top - 1);
        values[1] = static_cast<std::int32_t> (top);
    }
    return values;
}

std::vector<std::int32_t> tone_mix (std::size_t frames, std::uint32_t rate)
{
    std::vector<std::int32_t> values (frames * 2);
    for (std::size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double> (i) / rate;
        // The amplitudes add up to 0.6, so peaks stay within about 19660 and never clip. The right
        // channel is the left inverted at half level, which makes swapped or merged channels show.
        const double x = 0.25 * std::sin (2 * std::numbers::pi * 440.0 * t) + 0.2 * std::sin (2 * std::numbers::pi * 5000.0 * t)
                       + 0.15 * std::sin (2 * std::numbers::pi * 9100.0 * t);
        values[2 * i] = static_cast<std::int32_t> (std::lround (x * 32767.0));
        values[2 * i + 1] = static_cast<std::int32_t> (std::lround (-0.5 * x * 32767.0));
    }
    return values;
}

ScratchFolder::ScratchFolder()
{
    std::mt19937_64 random (std::random_device {}());
    path = std::filesystem::temp_directory_path() / ("audio-test-" + std::to_string (random()));
    std::filesystem::create_directories (path);
}

ScratchFolder::~ScratchFolder()
{
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all (path, ignored);
}

std::filesystem::path ScratchFolder::write (const std::string& name, const Bytes& bytes) const
{
    const auto file = path / name;
    // The stream closes on return, so the bytes are flushed before the caller gets the path.
    std::ofstream out (file, std::ios::binary);
    out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
    return file;
}

Bytes ScratchFolder::read (const std::string& name) const
{
    std::ifstream in (path / name, std::ios::binary);
    // A file that can't be opened reads as empty.
    return Bytes (std::istreambuf_iterator<char> (in), {});
}

bool tools_present (const std::vector<std::string>& names, std::string& missing)
{
    missing.clear();
    // Names go into the shell command unquoted, so they must be plain program names. The missing
    // ones are joined as in "flac, lame".
    for (const auto& name : names)
        if (! run ("command -v " + name))
            missing += (missing.empty() ? "" : ", ") + name;
    return missing.empty();
}

bool run (const std::string& command)
{
    // The redirection is appended to the text, so in a sequence of commands it silences only the
    // last.
    return std::system ((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string quoted (const std::filesystem::path& path)
{
    std::string out = "'";
    for (const char c : path.string())
        out += c == '\'' ? std::string ("'\\''") : std::string (1, c);
    return out + "'";
}

} // namespace velmora_test
