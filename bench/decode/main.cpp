// Decoding speed of read_audio_file on one core: seconds per file and the real-time factor.
//
//   bench_decode                      makes a 5-minute stereo 44.1 kHz WAV (and from it a FLAC
//                                     with flac and an MP3 with lame) in a temporary folder
//   bench_decode FILE...              decodes the given files instead
//   bench_decode --hostile [ROOM_MB]  the memory and time of refusing files whose headers hide
//                                     their length (a FLAC of unknown length, an MP3 without
//                                     an Info frame, WAVs whose sizes are placeholders over 40 GB
//                                     sparse files), in the program's reader and the helper's;
//                                     ROOM_MB limits each child's address space, for a reader
//                                     that would take all the machine's memory

#include "bench/decode/hostile.h"
#include "core/audio/audio_file.h"
#include "core/files/files.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr std::uint32_t rate_hz = 44100;
constexpr std::uint32_t seconds = 300;
constexpr int runs = 3;

void put_le (std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        out.push_back (static_cast<unsigned char> (value >> (8 * k)));
}

/** Tones that change every few seconds over a little noise, so that FLAC and MP3 have to work
    about as hard as on music. */
std::vector<unsigned char> make_wav()
{
    const std::uint32_t frames = rate_hz * seconds;
    std::vector<unsigned char> out;
    out.reserve (44 + std::size_t { frames } * 4);
    for (const char c : std::string ("RIFF"))
        out.push_back (static_cast<unsigned char> (c));
    put_le (out, 36 + frames * 4, 4);
    for (const char c : std::string ("WAVEfmt "))
        out.push_back (static_cast<unsigned char> (c));
    put_le (out, 16, 4);
    put_le (out, 1, 2);
    put_le (out, 2, 2);
    put_le (out, rate_hz, 4);
    put_le (out, rate_hz * 4, 4);
    put_le (out, 4, 2);
    put_le (out, 16, 2);
    for (const char c : std::string ("data"))
        out.push_back (static_cast<unsigned char> (c));
    put_le (out, frames * 4, 4);

    std::mt19937 random (2024);
    std::normal_distribution<double> noise (0.0, 0.02);
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double> (i) / rate_hz;
        const double root = 110.0 * std::pow (2.0, static_cast<double> ((i / (rate_hz * 2)) % 12) / 12.0);
        const double tones = 0.3 * std::sin (2 * std::numbers::pi * root * t) + 0.15 * std::sin (2 * std::numbers::pi * root * 3.01 * t)
                           + 0.08 * std::sin (2 * std::numbers::pi * root * 7.3 * t);
        for (int channel = 0; channel < 2; ++channel)
        {
            const double x = tones * (channel == 0 ? 1.0 : 0.8) + noise (random);
            put_le (out, static_cast<std::uint32_t> (static_cast<std::int16_t> (std::lround (std::clamp (x, -1.0, 1.0) * 32767.0))), 2);
        }
    }
    return out;
}

std::string quoted (const std::filesystem::path& path) { return "'" + path.string() + "'"; }

void decode (const std::filesystem::path& path)
{
    const auto bytes = velmora::read_file (path);
    double best = 1e300;
    velmora::PcmAudio audio;
    for (int run = 0; run < runs; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        audio = velmora::read_audio_file (bytes, path.filename().string());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min (best, took.count());
    }
    const double length_s = static_cast<double> (audio.frames) / audio.sampleRate;
    std::printf ("%-12s %8.1f s of audio  %8.3f s to decode  %8.0fx real time  (%s, best of %d)\n",
                 path.filename().string().c_str(), length_s, best, length_s / best, audio.decoder.c_str(), runs);
}

} // namespace

int main (int argc, char** argv)
{
    try
    {
        if (argc > 1 && std::string (argv[1]) == "--hostile")
            return run_hostile (argc > 2 ? std::stoull (argv[2]) << 20 : 0);
        std::vector<std::filesystem::path> files;
        std::filesystem::path folder;
        if (argc > 1)
        {
            files.assign (argv + 1, argv + argc);
        }
        else
        {
            folder = std::filesystem::temp_directory_path() / ("bench-decode-" + std::to_string (std::random_device {}()));
            std::filesystem::create_directories (folder);
            const auto wav = folder / "song.wav";
            velmora::write_file_atomically (wav, make_wav(), false);
            files.push_back (wav);
            if (std::system (("flac -s -f -o " + quoted (folder / "song.flac") + " " + quoted (wav)).c_str()) == 0)
                files.push_back (folder / "song.flac");
            else
                std::fprintf (stderr, "flac could not be run; no FLAC figure.\n");
            if (std::system (("lame --quiet " + quoted (wav) + " " + quoted (folder / "song.mp3")).c_str()) == 0)
                files.push_back (folder / "song.mp3");
            else
                std::fprintf (stderr, "lame could not be run; no MP3 figure.\n");
        }
        for (const auto& file : files)
            decode (file);
        if (! folder.empty())
            std::filesystem::remove_all (folder);
        return 0;
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "%s\n", e.what());
        return 1;
    }
}
