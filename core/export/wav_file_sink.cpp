#include "core/export/wav_file_sink.h"

#include "core/export/export_error.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace velmora
{
namespace
{

constexpr std::uint64_t largest_riff_size = 4'294'967'295;
constexpr std::size_t pcm_chunk = 64;

void put_u16 (unsigned char* at, std::uint32_t value)
{
    at[0] = static_cast<unsigned char> (value & 0xff);
    at[1] = static_cast<unsigned char> ((value >> 8) & 0xff);
}

void put_u32 (unsigned char* at, std::uint32_t value)
{
    put_u16 (at, value & 0xffff);
    put_u16 (at + 2, value >> 16);
}

void put_tag (unsigned char* at, const char (&tag)[5])
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char> (tag[i]);
}

/** The sample as a whole number of the format's steps: rounded half away from zero, clamped,
    0 for a NaN or an infinity. x times a power of two is exact in float, so is the fraction
    left after truncating, and clamping before rounding gives what rounding first would; the
    result is the one of rounding the double product. Written branch-free to vectorise (the
    file is built without trapping maths, so that the compiler may select between results). */
inline std::int32_t pcm_step (float x, float scale) noexcept
{
    const float product = x * scale;
    float v = std::abs (x) <= std::numeric_limits<float>::max() ? product : 0.0f;
    v = std::min (std::max (v, -scale), scale - 1.0f);
    std::int32_t whole = static_cast<std::int32_t> (v);
    const float fraction = v - static_cast<float> (whole);
    whole += static_cast<std::int32_t> (fraction >= 0.5f) - static_cast<std::int32_t> (fraction <= -0.5f);
    return whole;
}

/** Converts n samples, at most pcm_chunk. Given as std::integral_constant, n makes loops of a
    fixed count, which the compiler vectorises; the tail of a block comes as a plain count. */
template <typename Count>
void convert_chunk (const float* in, Count n, std::uint16_t bits, unsigned char* out)
{
    if (bits == 16)
    {
        std::int16_t words[pcm_chunk];
        for (std::size_t i = 0; i < n; ++i)
            words[i] = static_cast<std::int16_t> (pcm_step (in[i], 32768.0f));
        if constexpr (std::endian::native == std::endian::little)
        {
            // An empty block may come with no buffer at all, which memcpy must not be given.
            if (n != 0)
                std::memcpy (out, words, n * 2);
        }
        else
        {
            for (std::size_t i = 0; i < n; ++i)
            {
                const auto pattern = static_cast<std::uint16_t> (words[i]);
                out[2 * i] = static_cast<unsigned char> (pattern & 0xff);
                out[2 * i + 1] = static_cast<unsigned char> (pattern >> 8);
            }
        }
        return;
    }
    std::int32_t steps[pcm_chunk];
    for (std::size_t i = 0; i < n; ++i)
        steps[i] = pcm_step (in[i], 8388608.0f);
    for (std::size_t i = 0; i < n; ++i)
    {
        const auto pattern = static_cast<std::uint32_t> (steps[i]);
        out[3 * i] = static_cast<unsigned char> (pattern & 0xff);
        out[3 * i + 1] = static_cast<unsigned char> ((pattern >> 8) & 0xff);
        out[3 * i + 2] = static_cast<unsigned char> ((pattern >> 16) & 0xff);
    }
}

} // namespace

WavSink::~WavSink() = default;

std::array<unsigned char, 44> wav_header (const WavFormat& format, std::uint64_t frames)
{
    if (format.bits != 16 && format.bits != 24)
        throw ExportError ("A WAV file is written with 16 or 24 bits, not " + std::to_string (format.bits) + ".");
    if (format.channels == 0 || format.sample_rate_hz == 0)
        throw ExportError ("A WAV file needs at least one channel and a sample rate.");

    const std::uint32_t block_align = static_cast<std::uint32_t> (format.bits / 8) * format.channels;
    // Compared as a frame count, so that no product can overflow 64 bits.
    if (frames > (largest_riff_size - 36) / block_align)
        throw ExportError ("The audio is too long for one WAV file (more than 4 GB). Choose 16 bits, mono, or a lower sample rate.");
    const auto data_bytes = static_cast<std::uint32_t> (frames * block_align);

    // Bytes a second can pass 32 bits only for formats no reader takes; it wraps as the field does.
    const auto bytes_per_second = static_cast<std::uint32_t> (static_cast<std::uint64_t> (format.sample_rate_hz) * block_align);

    std::array<unsigned char, 44> header {};
    put_tag (&header[0], "RIFF");
    put_u32 (&header[4], data_bytes + 36);
    put_tag (&header[8], "WAVE");
    put_tag (&header[12], "fmt ");
    put_u32 (&header[16], 16);
    put_u16 (&header[20], 1);
    put_u16 (&header[22], format.channels);
    put_u32 (&header[24], format.sample_rate_hz);
    put_u32 (&header[28], bytes_per_second);
    put_u16 (&header[32], block_align);
    put_u16 (&header[34], format.bits);
    put_tag (&header[36], "data");
    put_u32 (&header[40], data_bytes);
    return header;
}

void write_pcm (std::span<const float> samples, std::uint16_t bits, unsigned char* out)
{
    const std::size_t whole = samples.size() - samples.size() % pcm_chunk;
    for (std::size_t i = 0; i < whole; i += pcm_chunk, out += pcm_chunk * (bits / 8))
        convert_chunk (samples.data() + i, std::integral_constant<std::size_t, pcm_chunk> {}, bits, out);
    convert_chunk (samples.data() + whole, samples.size() - whole, bits, out);
}

void append_pcm (std::span<const float> samples, std::uint16_t bits, std::vector<unsigned char>& bytes)
{
    const std::size_t at = bytes.size();
    bytes.resize (at + samples.size() * (bits == 24 ? 3 : 2));
    write_pcm (samples, bits == 24 ? 24 : 16, bytes.data() + at);
}

void check_audio_bits (unsigned bits)
{
    if (bits != 16 && bits != 24)
        throw ExportError ("An audio file is written with 16 or 24 bits, not " + std::to_string (bits) + ".");
}

void check_audio_rate (std::uint32_t rate_hz)
{
    if (rate_hz < 8000 || rate_hz > 384000)
        throw ExportError ("The sample rate " + std::to_string (rate_hz) + " Hz is not one an audio file is written at.");
}

WavFileSink::WavFileSink (const std::filesystem::path& path) : output (path) {}

WavFileSink::~WavFileSink() = default;

void WavFileSink::begin (const WavFormat& new_format, std::uint64_t frames)
{
    format = new_format;
    frames_declared = frames;
    frames_written = 0;
    const auto header = wav_header (format, frames);
    output.write (header.data(), header.size());
}

std::uint64_t WavFileSink::write (std::span<const float> samples)
{
    // A stray sample would be written but not counted, leaving a data size that lies.
    if (format.channels != 0 && samples.size() % format.channels != 0)
        throw ExportError ("The WAV file got " + std::to_string (samples.size()) + " samples, which is not a whole number of frames of "
                           + std::to_string (format.channels) + " channels.");
    const std::uint64_t frames = format.channels == 0 ? 0 : samples.size() / format.channels;
    const std::size_t width = format.bits == 24 ? 3 : 2;
    if (buffer == nullptr)
        buffer = std::make_unique_for_overwrite<unsigned char[]> (sink_buffer_bytes);
    while (! samples.empty())
    {
        const std::size_t room = (sink_buffer_bytes - filled) / width;
        const std::size_t n = std::min (room, samples.size());
        write_pcm (samples.first (n), static_cast<std::uint16_t> (8 * width), buffer.get() + filled);
        filled += n * width;
        samples = samples.subspan (n);
        if (sink_buffer_bytes - filled < width)
            flush();
    }
    frames_written += frames;
    return frames;
}

void WavFileSink::flush()
{
    if (filled == 0)
        return;
    // Emptied first: a failed write discards the file, and nothing is written twice.
    const std::size_t bytes = std::exchange (filled, 0);
    output.write (buffer.get(), bytes);
}

void WavFileSink::finish()
{
    if (frames_written != frames_declared)
        throw ExportError ("The WAV file got " + std::to_string (frames_written) + " frames where "
                           + std::to_string (frames_declared) + " were said.");
    flush();
}

void WavFileSink::commit()
{
    flush();
    output.commit();
}

} // namespace velmora
