// Writing every export of a 30-minute map (all eight kinds at the export box's defaults: the
// WAV files mono, 48 kHz, 16-bit) into a folder, against `cp -r` of the written folder into a
// folder that does not exist yet. Each run writes into a fresh folder and copies into another
// fresh one, since copying over the files of an earlier run costs more than making new ones and
// would flatter the writing. Pairs alternate, the medians are printed. Aim: writing at most 3
// times the copy.

#include "bench/support/export_map.h"
#include "bench/support/timing.h"
#include "core/export/export_writing.h"
#include "tests/support/map_builder.h"
#include "tests/support/temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

constexpr int runs = 5;
constexpr double song_seconds = 1800.0;

/** 4/4 bars at 120 bpm over the song, a marker every 7 s and a kick on every beat. */
velmora::BeatMap long_map()
{
    auto map = velmora::bench::export_map (song_seconds);
    std::vector<double> kicks;
    for (const auto& beat : *map.beats)
        kicks.push_back (beat.t);
    map.lanes = std::make_shared<const velmora::Lanes> (velmora::test::hit_lanes ({ { "kick", kicks } }));
    return map;
}

std::uintmax_t bytes_in (const std::filesystem::path& folder)
{
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator (folder))
        bytes += entry.file_size();
    return bytes;
}

} // namespace

int main()
{
    const auto map = long_map();
    const velmora::test::TempFolder scratch ("velmora-bench-export");
    velmora::ExportSettings settings;
    settings.nameStart = "Song";
    settings.bars = settings.hits = settings.midi = settings.ltc = settings.click = true;

    std::vector<double> write_times, copy_times;
    std::size_t files = 0;
    std::uintmax_t bytes = 0;
    for (int r = 0; r < runs; ++r)
    {
        const auto written = scratch.path() / ("written-" + std::to_string (r));
        const auto copied = scratch.path() / ("copied-" + std::to_string (r));
        std::filesystem::create_directory (written);
        settings.folder = written;
        const auto plan = velmora::plan_export (map, settings, nullptr);
        auto start = velmora::bench::Clock::now();
        const auto outcome = velmora::write_export (plan, {}, nullptr);
        write_times.push_back (velmora::bench::ms_since (start) / 1000.0);
        files = outcome.written.size();
        if (! outcome.notWritten.empty())
        {
            std::fprintf (stderr, "%s\n", outcome.message.c_str());
            return 1;
        }

        const std::string copy = "cp -r " + written.string() + " " + copied.string();
        start = velmora::bench::Clock::now();
        if (std::system (copy.c_str()) != 0)
        {
            std::fprintf (stderr, "cp failed\n");
            return 1;
        }
        copy_times.push_back (velmora::bench::ms_since (start) / 1000.0);

        // Removed before the next run, so the disk holds one written and one copied set at most.
        bytes = bytes_in (written);
        std::filesystem::remove_all (written);
        std::filesystem::remove_all (copied);
    }
    const double write = velmora::bench::median (write_times);
    const double copy = velmora::bench::median (copy_times);
    std::printf ("every export of a 30-minute map: %zu files, %.0f MB; writing %.3f s, cp -r into a new folder %.3f s: "
                 "%.1f times cp (aim: at most 3)\n",
                 files, static_cast<double> (bytes) / 1.0e6, write, copy, write / copy);
    return 0;
}
