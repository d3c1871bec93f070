#include "bench/decode/hostile.h"

#include "core/audio/audio_bytes.h"
#include "core/audio/audio_file.h"
#include "core/audio/sample_sink.h"
#include "core/song/playback_audio.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

std::string quoted (const std::filesystem::path& path) { return "'" + path.string() + "'"; }

std::uint64_t status_bytes (const char* key)
{
    std::ifstream in ("/proc/self/status");
    std::string line;
    const std::string prefix = std::string (key) + ":";
    while (std::getline (in, line))
        if (line.rfind (prefix, 0) == 0)
            return std::stoull (line.substr (prefix.size())) * 1024;
    return 0;
}

void write_placeholder_wav (const std::filesystem::path& path, std::uint32_t size, std::uint64_t total_bytes)
{
    std::string header = std::string ("RIFF") + std::string (4, '\0') + "WAVEfmt "
                         + std::string ("\x10\0\0\0\x01\0\x02\0\x44\xAC\0\0\x10\xB1\x02\0\x04\0\x10\0", 20) + "data" + std::string (4, '\0');
    for (const std::size_t at : { std::size_t { 4 }, std::size_t { 40 } })
        for (std::size_t k = 0; k < 4; ++k)
            header[at + k] = static_cast<char> (size >> (8 * k));
    std::ofstream (path, std::ios::binary) << header;
    std::filesystem::resize_file (path, total_bytes);
}

/** What one child reported. */
struct Figure
{
    std::string outcome;
    double seconds = 0.0;
    double megabytes = 0.0;
};

Figure measure (unsigned long long room_bytes, const std::function<std::string()>& work)
{
    int ends[2];
    if (::pipe (ends) != 0)
        return { "pipe failed" };
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close (ends[0]);
        if (room_bytes != 0)
        {
            rlimit limit {};
            ::getrlimit (RLIMIT_AS, &limit);
            limit.rlim_cur = status_bytes ("VmSize") + room_bytes;
            if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max)
                limit.rlim_cur = limit.rlim_max;
            (void) ::setrlimit (RLIMIT_AS, &limit);
        }
        std::ofstream ("/proc/self/clear_refs") << "5";
        const auto resting = status_bytes ("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        std::string outcome;
        try
        {
            outcome = work();
        }
        catch (const std::exception& e)
        {
            outcome = e.what();
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        const auto peak = status_bytes ("VmHWM");
        const std::string report = std::to_string (took.count()) + " " + std::to_string ((peak > resting ? peak - resting : 0) / 1048576.0)
                                   + "\n" + outcome;
        (void) ::write (ends[1], report.data(), report.size());
        ::_exit (0);
    }
    ::close (ends[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read (ends[0], buffer, sizeof buffer)) > 0;)
        report.append (buffer, static_cast<std::size_t> (n));
    ::close (ends[0]);
    int status = 0;
    ::waitpid (pid, &status, 0);
    Figure figure;
    const auto space = report.find (' ');
    const auto newline = report.find ('\n');
    if (space == std::string::npos || newline == std::string::npos)
        return { "the child ended without a report (killed?)" };
    figure.seconds = std::stod (report.substr (0, space));
    figure.megabytes = std::stod (report.substr (space + 1, newline - space - 1));
    figure.outcome = report.substr (newline + 1);
    return figure;
}

} // namespace

int run_hostile (unsigned long long room_bytes)
{
    const auto folder = std::filesystem::temp_directory_path() / ("bench-hostile-" + std::to_string (std::random_device {}()));
    std::filesystem::create_directories (folder);

    // Ten minutes of silence at 768 kHz in 8 channels, its total zeroed ("length unknown"):
    // 3.7 billion samples in about 4 MB.
    const auto flac = folder / "unknown length.flac";
    std::printf ("Making the files in %s ...\n", folder.string().c_str());
    std::fflush (stdout);
    if (std::system (("head -c 7372800000 /dev/zero | flac -s -f --lax --force-raw-format --endian=little --sign=signed --channels=8 "
                      "--bps=16 --sample-rate=768000 -o " + quoted (flac) + " -").c_str()) != 0)
    {
        std::fprintf (stderr, "flac could not be run.\n");
        return 1;
    }
    {
        std::fstream file (flac, std::ios::binary | std::ios::in | std::ios::out);
        char info[26];
        file.read (info, sizeof info);
        info[21] = static_cast<char> (info[21] & 0xF0);
        for (int k = 22; k < 26; ++k)
            info[k] = 0;
        file.seekp (0);
        file.write (info, sizeof info);
    }
    // 24 hours of stereo silence at 48 kHz without an Info frame: ten seconds from lame -t,
    // repeated.
    const auto piece = folder / "piece.mp3";
    const auto mp3 = folder / "no info frame.mp3";
    if (std::system (("head -c 1920000 /dev/zero | lame --quiet -t -r -s 48 --bitwidth 16 --signed --little-endian -m s -b 32 "
                      "--resample 48 - " + quoted (piece) + " 2>/dev/null").c_str()) != 0)
    {
        std::fprintf (stderr, "lame could not be run.\n");
        return 1;
    }
    {
        std::ifstream in (piece, std::ios::binary);
        const std::string frames ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        std::ofstream out (mp3, std::ios::binary);
        for (int k = 0; k < 8640; ++k)
            out << frames;
    }
    // 40 GB behind sizes that say nothing, 4 KB on disk.
    const auto unknown_size = folder / "sizes 0xFFFFFFFF.wav";
    write_placeholder_wav (unknown_size, 0xFFFFFFFF, std::uint64_t { 40 } << 30);
    const auto zero_size = folder / "sizes 0.wav";
    write_placeholder_wav (zero_size, 0, std::uint64_t { 40 } << 30);

    std::printf ("%-22s %-8s %9s %12s  %s\n", "file", "reader", "seconds", "MB above", "outcome");
    for (const auto& path : { flac, mp3, unknown_size, zero_size })
    {
        const auto name = path.filename().string();
        // The program's reader as a cold open runs it, beside the helper.
        const auto program = measure (room_bytes, [&] {
            (void) velmora::load_playback_audio (path, nullptr, nullptr, 2);
            return std::string ("decoded");
        });
        // The helper's: its look at the header before it hashes the file, then its decode.
        const auto helper = measure (room_bytes, [&] {
            {
                velmora::FileBytes header (path, false);
                velmora::check_audio_fits (header, name, 2);
            }
            std::vector<float> floats;
            std::vector<double> doubles;
            velmora::ExactSink sink (floats, doubles, 2);
            velmora::FileBytes bytes (path, false);
            (void) velmora::read_audio_file (bytes, name, sink);
            return std::string ("decoded");
        });
        for (const auto& [reader, figure] : { std::pair { "program", program }, std::pair { "helper", helper } })
            std::printf ("%-22s %-8s %9.2f %12.1f  %s\n", name.c_str(), reader, figure.seconds, figure.megabytes, figure.outcome.c_str());
    }
    std::printf ("Aim: each refused within 1 s and 100 MB above the resting size.\n");
    std::filesystem::remove_all (folder);
    return 0;
}
