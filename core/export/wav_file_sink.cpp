#include "core/export/wav_file_sink.h"

#include "core/export/export_error.h"

#include <cmath>
#include <string>

namespace velmora
{
namespace
{

constexpr std::uint64_t largest_riff_size = 4'294'967'295;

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

void append_pcm (std::span<const float> samples, std::uint16_t bits, std::vector<unsigned char>& bytes)
{
    const bool wide = bits == 24;
    const double scale = wide ? 8388608.0 : 32768.0;
    const std::size_t width = wide ? 3 : 2;
    bytes.reserve (bytes.size() + samples.size() * width);
    for (const float x : samples)
    {
        double v = std::isfinite (x) ? std::round (static_cast<double> (x) * scale) : 0.0;
        if (v > scale - 1.0)
            v = scale - 1.0;
        else if (v < -scale)
            v = -scale;
        const auto pattern = static_cast<std::uint32_t> (static_cast<std::int32_t> (v));
        for (std::size_t b = 0; b < width; ++b)
            bytes.push_back (static_cast<unsigned char> ((pattern >> (8 * b)) & 0xff));
    }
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
    buffer.clear();
    append_pcm (samples, format.bits, buffer);
    output.write (buffer.data(), buffer.size());
    const std::uint64_t frames = format.channels == 0 ? 0 : samples.size() / format.channels;
    frames_written += frames;
    return frames;
}

void WavFileSink::finish()
{
    if (frames_written != frames_declared)
        throw ExportError ("The WAV file got " + std::to_string (frames_written) + " frames where "
                           + std::to_string (frames_declared) + " were said.");
}

void WavFileSink::commit()
{
    output.commit();
}

} // namespace velmora
