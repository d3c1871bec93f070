#pragma once

// Test support: an honest WAV of any length up to what its sizes can say, 16-bit mono, made
// sparse so that hours of silence take a few kilobytes on disk.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace velmora::test
{

/** Writes a WAV whose header truly declares `seconds` of 16-bit mono at `rate` Hz, the file as
    long as its sizes say (the holes read as silence). The data must stay under 4 GiB. */
inline void write_long_wav (const std::filesystem::path& path, std::uint64_t seconds, std::uint32_t rate = 8000)
{
    const std::uint64_t data = seconds * rate * 2;
    const auto le32 = [] (std::uint64_t value)
    {
        std::string bytes (4, '\0');
        for (std::size_t k = 0; k < 4; ++k)
            bytes[k] = static_cast<char> (value >> (8 * k));
        return bytes;
    };
    const std::string header = "RIFF" + le32 (36 + data) + "WAVEfmt " + le32 (16) + std::string ("\x01\0\x01\0", 4) + le32 (rate)
                               + le32 (std::uint64_t { rate } * 2) + std::string ("\x02\0\x10\0", 4) + "data" + le32 (data);
    std::ofstream (path, std::ios::binary) << header;
    std::filesystem::resize_file (path, 44 + data);
}

} // namespace velmora::test
