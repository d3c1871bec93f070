#include "bench/decode/hostile.h"

#include "core/audio/audio_bytes.h"
#include "core/audio/audio_file.h"
#include "core/audio/sample_sink.h"
#include "core/song/playback_audio.h"
#include "tests/support/hostile_audio.h"
#include "tests/support/limited_child.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>


namespace
{

std::string quoted (const std::filesystem::path& path) { return "'" + path.string() + "'"; }

/** What one child reported. */
struct Figure
{
    std::string outcome;
    double seconds = 0.0;
    double megabytes = 0.0;
};

/** Runs `work` in a child process whose address space may grow by `room_bytes` (0: as far as
    the machine lets it), timing it there. */
Figure measure (unsigned long long room_bytes, const std::function<std::string()>& work)
{
    // A petabyte stands for no limit at all.
    const std::uint64_t room = room_bytes != 0 ? room_bytes : std::uint64_t { 1 } << 50;
    const auto outcome = velmora::test::run_limited (room, [&] {
        const auto start = std::chrono::steady_clock::now();
        std::string text;
        try
        {
            text = work();
        }
        catch (const std::exception& e)
        {
            text = e.what();
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        return std::to_string (took.count()) + " " + text;
    });
    if (! outcome.ended)
        return { "the child ended without a report (killed?)" };
    Figure figure;
    const auto space = outcome.text.find (' ');
    figure.seconds = std::stod (outcome.text.substr (0, space));
    figure.outcome = outcome.text.substr (space + 1);
    figure.megabytes = outcome.grown_bytes / 1048576.0;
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
    velmora::test::forget_flac_length (flac);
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
    velmora::test::repeat_file (piece, mp3, 8640);
    // 40 GB behind sizes that say nothing, 4 KB on disk.
    const auto unknown_size = folder / "sizes 0xFFFFFFFF.wav";
    velmora::test::write_placeholder_wav (unknown_size, 0xFFFFFFFF, std::uint64_t { 40 } << 30);
    const auto zero_size = folder / "sizes 0.wav";
    velmora::test::write_placeholder_wav (zero_size, 0, std::uint64_t { 40 } << 30);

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
