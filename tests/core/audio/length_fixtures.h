#pragma once

// Test support: audio files made byte by byte whose shape would make a measure of their length
// costly: a FLAC tail of one frame header over and over, WAVs of many chunks.

#include <cstdint>
#include <string>
#include <vector>

namespace velmora_test
{

inline void put_be (std::vector<unsigned char>& out, std::uint64_t value, int bytes)
{
    for (int k = bytes - 1; k >= 0; --k)
        out.push_back (static_cast<unsigned char> (value >> (8 * k)));
}

inline void put_le (std::vector<unsigned char>& out, std::uint64_t value, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        out.push_back (static_cast<unsigned char> (value >> (8 * k)));
}

/** A FLAC of stereo 16-bit at 44.1 kHz in blocks of 4096 frames whose stream information gives
    no total and the largest frame size the field holds (16 MiB), then one valid 6-byte frame
    header (frame 0) over and over to `bytes` in all: every header's own check agrees, and a
    frame check ends the stream only by chance. */
inline std::vector<unsigned char> hostile_flac (std::size_t bytes)
{
    std::vector<unsigned char> out = { 'f', 'L', 'a', 'C', 0x80, 0, 0, 34 };
    put_be (out, 4096, 2);
    put_be (out, 4096, 2);
    put_be (out, 0, 3);
    put_be (out, 0xFFFFFF, 3);
    put_be (out, std::uint64_t { 44100 } << 44 | std::uint64_t { 1 } << 41 | std::uint64_t { 15 } << 36, 8);
    out.resize (out.size() + 16, 0);
    unsigned char header[6] = { 0xFF, 0xF8, 0xC9, 0x18, 0x00, 0 };
    unsigned crc = 0;
    for (int i = 0; i < 5; ++i)
    {
        crc ^= header[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) != 0 ? ((crc << 1) ^ 0x07) & 0xFF : (crc << 1) & 0xFF;
    }
    header[5] = static_cast<unsigned char> (crc);
    while (out.size() + sizeof header <= bytes)
        out.insert (out.end(), header, header + sizeof header);
    out.resize (bytes, 0x5A);
    return out;
}

/** The start of a RIFF/WAVE file of 16-bit stereo at 44.1 kHz: "RIFF", the RIFF size, "WAVE"
    and the fmt chunk. */
inline std::vector<unsigned char> wav_start (std::uint32_t riff_size)
{
    std::vector<unsigned char> out = { 'R', 'I', 'F', 'F' };
    put_le (out, riff_size, 4);
    for (const char c : std::string ("WAVEfmt "))
        out.push_back (static_cast<unsigned char> (c));
    put_le (out, 16, 4);
    put_le (out, 1, 2);
    put_le (out, 2, 2);
    put_le (out, 44100, 4);
    put_le (out, 44100 * 4, 4);
    put_le (out, 4, 2);
    put_le (out, 16, 2);
    return out;
}

inline void put_chunk_header (std::vector<unsigned char>& out, const char* id, std::uint32_t size)
{
    out.insert (out.end(), id, id + 4);
    put_le (out, size, 4);
}

/** A WAV of `chunks` empty JUNK chunks before its sound data, `data`. */
inline std::vector<unsigned char> junk_wav (std::size_t chunks, const std::vector<unsigned char>& data)
{
    auto wav = wav_start (0);
    for (std::size_t k = 0; k < chunks; ++k)
        put_chunk_header (wav, "JUNK", 0);
    put_chunk_header (wav, "data", static_cast<std::uint32_t> (data.size()));
    wav.insert (wav.end(), data.begin(), data.end());
    const auto riff = static_cast<std::uint32_t> (wav.size() - 8);
    for (int k = 0; k < 4; ++k)
        wav[4 + static_cast<std::size_t> (k)] = static_cast<unsigned char> (riff >> (8 * k));
    return wav;
}

} // namespace velmora_test
