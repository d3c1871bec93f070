// velmora-export run as a program on maps that give some kinds of file nothing to write (no
// markers, no hit at the map's sensitivity): it says so in words of what it can do, writes the
// rest and ends with 0; a file it could not write ends it with 3.

#include "core/document/beat_map_file.h"
#include "tests/core/export/export_test_support.h"
#include "tests/support/map_builder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace
{

using velmora::test::ToolRun;

/** velmora-export's exit status and everything it printed, errors included. */
ToolRun export_map (const std::filesystem::path& map, const std::filesystem::path& folder)
{
    return velmora::test::run_tool ("/bin/sh", { "-c", "exec \"$0\" \"$1\" \"$2\" 2>&1", VELMORA_EXPORT_PROGRAM, map.string(), folder.string() },
                                    60000);
}

/** Four 4/4 bars at 120 BPM in an 8 s song whose audio is not there, with the given markers and
    one kick lane holding no hit; lanes that name their default level say so. */
velmora::BeatMap map_of (std::vector<double> marker_times, std::optional<double> default_level, double project_offset = 0.0)
{
    auto map = velmora::test::build_map ({ { 4 }, { 4 }, { 4 }, { 4 } }, 0.0, 0.5, 8.0);
    for (std::size_t i = 0; i < marker_times.size(); ++i)
        map.cues.push_back (velmora::test::make_marker (static_cast<std::int64_t> (i + 1), marker_times[i], "Cue"));
    auto lanes = velmora::test::hit_lanes ({ { "kick", {} } });
    if (default_level.has_value())
    {
        auto params = velmora::Json::object();
        params.set ("default_level", velmora::Json (*default_level));
        lanes.params = params;
    }
    map.lanes = std::make_shared<const velmora::Lanes> (std::move (lanes));
    map.source.path = "/nowhere/Take.wav";
    map.source.projectOffsetSec = project_offset;
    velmora::test::make_writable (map);
    return map;
}

std::vector<std::string> files_in (const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator (folder))
        names.push_back (entry.path().filename().string());
    std::sort (names.begin(), names.end());
    return names;
}

const std::string no_hits_at_50 = "Take hits.csv is not written, since no hit stands out at sensitivity 50, the sensitivity this "
                                  "map opens with; velmora-export writes only the hits shown there, so for more, raise Sensitivity "
                                  "in Velmora and export them from its Export box.\n";
const std::string no_markers = " is not written: This song has no markers yet, so there is nothing to write.\n";

TEST (VelmoraExport, AKindWithNothingToWriteIsSaidInTheToolsWordsAndIsNoFailure)
{
    const struct
    {
        const char* name;
        std::vector<double> markers;
        std::optional<double> defaultLevel;
        double projectOffset;
        std::uint32_t exitCode; ///< 3 only for the timecode WAV, which such a start refuses
        std::vector<std::string> said;    ///< lines that must be printed
        std::vector<std::string> written; ///< the folder afterwards
    } cases[] = {
        { "markers but no hit", { 1.0 }, std::nullopt, 0.0, 0, { no_hits_at_50 },
          { "Take MagicQ.csv", "Take bars.csv", "Take click.wav", "Take cue list.csv", "Take markers.csv", "Take tempo map.mid",
            "Take timecode.wav" } },
        { "neither markers nor hits", {}, std::nullopt, 0.0, 0,
          { "Take markers.csv" + no_markers, no_hits_at_50, "Take cue list.csv" + no_markers, "Take MagicQ.csv" + no_markers },
          { "Take bars.csv", "Take click.wav", "Take tempo map.mid", "Take timecode.wav" } },
        { "lanes naming their own level, 0.3: sensitivity 70", { 1.0 }, 0.3, 0.0, 0,
          { "Take hits.csv is not written, since no hit stands out at sensitivity 70, the sensitivity this map opens with;" }, {} },
        { "every marker at 24:00:00:00 or later", { 1.0 }, std::nullopt, 86399.0, 3,
          { "Take MagicQ.csv is not written, since no marker lies within 00:00:00:00 to 24:00:00:00 of the timecode velmora-export "
            "writes (30 fps, 00:00:00:00 at the start of the song, moved by the map's project offset); Velmora's Export box can "
            "set another start.\n" }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const velmora::test::TempFolder folder;
        const auto path = folder.path() / "Take.wav.velmora";
        velmora::save_beat_map (map_of (c.markers, c.defaultLevel, c.projectOffset), path, false);
        const auto out = folder.path() / "out";
        std::filesystem::create_directory (out);

        const auto run = export_map (path, out);
        EXPECT_EQ (run.exit_code, c.exitCode) << run.out;
        for (const auto& line : c.said)
            EXPECT_NE (run.out.find (line), std::string::npos) << line << "\nin:\n" << run.out;
        // The Export box's advice names its own controls, which the tool does not have.
        EXPECT_EQ (run.out.find ("Raise Sensitivity."), std::string::npos) << run.out;
        EXPECT_EQ (run.out.find ("under Timecode."), std::string::npos) << run.out;
        if (c.exitCode == 0)
        {
            EXPECT_EQ (run.out.find ("Not written"), std::string::npos) << run.out;
        }
        if (! c.written.empty())
        {
            EXPECT_EQ (files_in (out), c.written);
        }
    }
}

std::size_t count_of (const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find (part); at != std::string::npos; at = text.find (part, at + 1))
        ++count;
    return count;
}

TEST (VelmoraExport, AFolderThatIsNotThereIsSaidOnceAndEndsItWithThree)
{
    const velmora::test::TempFolder folder;
    const auto path = folder.path() / "Take.wav.velmora";
    velmora::save_beat_map (map_of ({ 1.0 }, std::nullopt), path, false);
    const auto missing = folder.path() / "gone";

    const auto run = export_map (path, missing);
    EXPECT_EQ (run.exit_code, 3u) << run.out;
    EXPECT_EQ (run.out, "velmora-export: the folder " + missing.string() + " is not there, so nothing was written: name a folder "
                        "that is there.\n");
    EXPECT_FALSE (std::filesystem::exists (missing));
}

TEST (VelmoraExport, ASongPlacedBeyondAFormatIsSaidInTheToolsWords)
{
    // Ten seconds earlier in the project: every marker and the first bar lie before the start of
    // the timeline, and the timecode would start before 00:00:00:00. The tool keeps the map's
    // project offset, so the export's advice (move the item, choose a start) is not its own.
    const velmora::test::TempFolder folder;
    const auto path = folder.path() / "Take.wav.velmora";
    velmora::save_beat_map (map_of ({ 1.0, 2.0 }, std::nullopt, -10.0), path, false);
    const auto out = folder.path() / "out";
    std::filesystem::create_directory (out);

    const auto run = export_map (path, out);
    EXPECT_EQ (run.exit_code, 3u) << run.out;
    EXPECT_NE (run.out.find ("Take markers.csv is not written, since every marker lies before the start of the timeline where the "
                             "map's project offset (-10.000000 s) puts the song, which velmora-export cannot change.\n"),
               std::string::npos) << run.out;
    EXPECT_NE (run.out.find ("Take bars.csv is not written: With the song at -10.000000 s in the project, the first bar would start "
                             "at -10.000000 s, before the start of the timeline. velmora-export places the song where the map's "
                             "project offset (-10.000000 s) puts it, which it cannot change.\n"),
               std::string::npos) << run.out;
    EXPECT_NE (run.out.find ("Take timecode.wav is not written: "), std::string::npos) << run.out;
    for (const char* advice : { "Move the song's item", "Choose a", "no markers yet", "under Timecode." })
        EXPECT_EQ (run.out.find (advice), std::string::npos) << advice << " in:\n" << run.out;
}

TEST (VelmoraExport, SaysItsUsageAndReturnValuesOnHelp)
{
    for (const char* word : { "--help", "-h" })
    {
        const auto run = velmora::test::run_tool ("/bin/sh", { "-c", "exec \"$0\" \"$1\" 2>&1", VELMORA_EXPORT_PROGRAM, word }, 60000);
        EXPECT_EQ (run.exit_code, 0u) << run.out;
        EXPECT_TRUE (run.out.starts_with ("usage: velmora-export MAP FOLDER\n")) << run.out;
        EXPECT_EQ (count_of (run.out, "Ends with 0 when"), 1u) << run.out;
    }
    const auto wrong = velmora::test::run_tool ("/bin/sh", { "-c", "exec \"$0\" 2>&1", VELMORA_EXPORT_PROGRAM }, 60000);
    EXPECT_EQ (wrong.exit_code, 2u) << wrong.out;
    EXPECT_TRUE (wrong.out.starts_with ("usage: velmora-export MAP FOLDER\n")) << wrong.out;
}

} // namespace
