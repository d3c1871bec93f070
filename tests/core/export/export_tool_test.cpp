// velmora-export on a saved map and a song made by sox; the files it writes are read back by
// libltc, sox and our own file reader.

#include "core/document/beat_map_file.h"
#include "core/files/files.h"
#include "tests/core/export/export_test_support.h"
#include "tests/support/map_builder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{

using velmora::test::command_output;

TEST (ExportTool, WritesEveryKindItCanFromAMapFile)
{
    const velmora::test::TempFolder folder;
    const auto song = folder.path() / "Take 1.wav";
    command_output (std::string (VELMORA_SOX) + " -n -r 44100 -c 2 -b 16 '" + song.string() + "' synth 6 sine 220 vol 0.3");
    auto map = velmora::test::build_map ({ { 4 }, { 4 }, { 4 } }, 0.5, 0.5, 6.0);
    map.cues = { velmora::test::make_marker (1, 2.6, "Verse, one") };
    map.source.path = song.string();
    velmora::test::make_writable (map);
    const auto map_path = folder.path() / "Take 1.wav.velmora";
    velmora::save_beat_map (map, map_path, false);
    const auto out = folder.path() / "out";
    std::filesystem::create_directory (out);

    const std::string output = command_output (std::string (VELMORA_EXPORT_TOOL) + " '" + map_path.string() + "' '" + out.string()
                                               + "'; echo \"exit $?\"");
    EXPECT_NE (output.find ("Wrote 2 files to " + out.string() + ": Take 1 timecode.wav (LTC at 30 fps, 00:00:00:00 to "
                            "00:00:05:29, mono, 48 kHz, 16-bit), Take 1 click.wav (11 clicks (3 bars) and 1 marker, with the song, "
                            "44.1 kHz, 16-bit)."),
               std::string::npos)
        << output;
    EXPECT_NE (output.find ("exit 3"), std::string::npos) << "the kinds without a writer are not written: " << output;

    const auto magicq = velmora::read_file (out / "Take 1 MagicQ.csv");
    EXPECT_EQ (std::string (magicq.begin(), magicq.end()), "Timecode,Name,Comment\r\n00:00:02:18,\"Verse, one\",\r\n");

    const auto click = out / "Take 1 click.wav";
    EXPECT_EQ (command_output (std::string (VELMORA_SOXI) + " -c '" + click.string() + "'"), "2\n");
    EXPECT_EQ (command_output (std::string (VELMORA_SOXI) + " -s '" + click.string() + "'"), "264600\n");

    std::istringstream frames (command_output (std::string (VELMORA_LTC_READER) + " '" + (out / "Take 1 timecode.wav").string() + "' 30"));
    std::string first;
    int df = 0;
    long long at = 0;
    ASSERT_TRUE (frames >> first >> df >> at);
    EXPECT_EQ (first, "00:00:00:00");
    EXPECT_LE (at, 2);
}

} // namespace
