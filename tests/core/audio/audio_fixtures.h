#pragma once

// Audio fixtures for the tests: containers written byte by byte here, and the Debian tools
// (sox, flac, lame) run on them in a scratch folder.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora_test
{

using Bytes = std::vector<unsigned char>;

/** A RIFF/WAVE file with one fmt chunk (format tag, bits per sample) and one data chunk. */
Bytes wav_file (std::uint16_t format_tag, std::uint16_t bits, std::uint16_t channels, std::uint32_t rate, const Bytes& data);

/** The RF64 form of a file made by wav_file: a "ds64" chunk after "WAVE" holds the RIFF and
    data sizes, and both 32-bit size fields hold 0xFFFFFFFF. */
Bytes rf64_file (const Bytes& wav);

/** An AIFF file of big-endian integer PCM. */
Bytes aiff_file (std::uint16_t bits, std::uint16_t channels, std::uint32_t rate, const Bytes& data);

/** An AIFF-C file whose sound data uses the four-character compression type ("ulaw", "alaw"). */
Bytes aifc_file (const char* compression, std::uint16_t channels, std::uint32_t rate, const Bytes& data);

/** Integers packed as `bytes`-wide two's complement, little- or big-endian. */
Bytes pack_integers (const std::vector<std::int32_t>& values, int bytes, bool big_endian);

/** Seeded values spread over the whole signed range of `bits` bits, extremes included. */
std::vector<std::int32_t> spread_integers (std::size_t count, int bits, std::uint32_t seed);

/** A stereo mix of three steady tones (440 Hz, 5 kHz, 9.1 kHz) as 16-bit values, interleaved. */
std::vector<std::int32_t> tone_mix (std::size_t frames, std::uint32_t rate);

/** A fresh folder under the temporary folder, removed with the object. */
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;

    std::filesystem::path write (const std::string& name, const Bytes& bytes) const;
    Bytes read (const std::string& name) const;
    std::filesystem::path operator/ (const std::string& name) const { return path / name; }

    std::filesystem::path path;
};

/** True when every named program is on PATH; the missing ones are listed in `missing`. */
bool tools_present (const std::vector<std::string>& names, std::string& missing);

/** Runs a shell command quietly; true when it exits with 0. */
bool run (const std::string& command);

/** A path quoted for the shell. */
std::string quoted (const std::filesystem::path& path);

} // namespace velmora_test
