#pragma once

// Test support: audio files whose headers hide or misstate their length, made from files our
// tools write: a FLAC with its total zeroed, frames repeated without an Info frame, and WAVs
// whose sizes are a streaming writer's placeholders over sparse files.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace velmora::test
{

/** Zeroes the total of a FLAC's stream information ("length unknown"), as a streaming encoder
    leaves it. */
inline void forget_flac_length (const std::filesystem::path& path)
{
    std::fstream file (path, std::ios::binary | std::ios::in | std::ios::out);
    char info[26];
    file.read (info, sizeof info);
    // The 36-bit total follows the rate, the channels and the bits: bytes 21 (low half) to 25.
    info[21] = static_cast<char> (info[21] & 0xF0);
    for (int k = 22; k < 26; ++k)
        info[k] = 0;
    file.seekp (0);
    file.write (info, sizeof info);
}

/** Writes `from` `times` over into `to`: MPEG frames stand alone, so a few seconds of lame's
    frames become hours. */
inline void repeat_file (const std::filesystem::path& from, const std::filesystem::path& to, int times)
{
    std::ifstream in (from, std::ios::binary);
    const std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    std::ofstream out (to, std::ios::binary);
    for (int k = 0; k < times; ++k)
        out << bytes;
}

/** A WAV header of 16-bit stereo at 44.1 kHz whose RIFF and data sizes both say `size`, the
    file then made `total_bytes` long (sparse: the holes read as silence). */
inline void write_placeholder_wav (const std::filesystem::path& path, std::uint32_t size, std::uint64_t total_bytes)
{
    std::string header = std::string ("RIFF") + std::string (4, '\0') + "WAVEfmt "
                         + std::string ("\x10\0\0\0\x01\0\x02\0\x44\xAC\0\0\x10\xB1\x02\0\x04\0\x10\0", 20) + "data" + std::string (4, '\0');
    for (const std::size_t at : { std::size_t { 4 }, std::size_t { 40 } })
        for (std::size_t k = 0; k < 4; ++k)
            header[at + k] = static_cast<char> (size >> (8 * k));
    std::ofstream (path, std::ios::binary) << header;
    std::filesystem::resize_file (path, total_bytes);
}

} // namespace velmora::test
