// velmora-edit run as a program: the line it prints for each command, the map it writes (which
// velmora-check passes) and its exit status for a wrong command line or an unreadable map.

#include "core/document/beat_map_file.h"
#include "core/files/files.h"
#include "tests/core/decoder/decode_test_song.h"
#include "tests/support/dense_map.h"
#include "tests/support/many_lanes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/resource.h>

namespace
{

using velmora::test::ToolRun;

// Starts the program directly, without a shell, so the arguments reach it as they stand.
ToolRun run (const char* program, const std::vector<std::string>& arguments)
{
    return velmora::test::run_tool (program, arguments, 10000);
}

// Runs one command file through velmora-edit, then looks at the result in three ways: the printed
// lines, velmora-check's verdict on the written map, and the markers read back from it.
TEST (VelmoraEdit, PrintsEachLabelOrRefusalAndWritesAMapThatPassesTheChecks)
{
    const velmora::test::TempFolder folder;
    const auto map_path = folder.path() / "song.velmora";
    const auto commands_path = folder.path() / "commands.jsonl";
    const auto out_path = folder.path() / "edited.velmora";
    velmora::save_beat_map (decode_test::decoded_map (decode_test::half_tempo_song().evidence(), 60.0), map_path, false);
    const std::string commands = "{\"cmd\":\"AddMarker\",\"t\":5,\"name\":\"Drop\"}\n"
                                 "{\"cmd\":\"AddMarker\",\"t\":7.5}\n"
                                 "\n"
                                 "{\"cmd\":\"RenameMarkers\",\"ids\":[2,1],\"pattern\":\"Cue {n}\",\"first\":3}\r\n"
                                 "{\"cmd\":\"AddMarkersFromBars\",\"every\":4,\"t1\":20}\n"
                                 "{\"cmd\":\"DeleteMarkers\",\"ids\":[99]}\n"
                                 "{\"cmd\":\"Shout\"}\n"
                                 "{\"cmd\":\"AddMarker\",\"name\":\"Drop}\n";
    velmora::write_file_atomically (commands_path, commands, false);

    const ToolRun edited = run (VELMORA_EDIT_PROGRAM, { map_path.string(), commands_path.string(), out_path.string() });
    // Refused commands do not change the exit status: three of these lines are refused and the map
    // is still written.
    EXPECT_EQ (edited.exit_code, 0u);
    EXPECT_EQ (edited.out, "1: Add marker\n"
                           "2: Add marker\n"
                           "4: Rename 2 markers\n"
                           "5: Add markers from bars\n"
                           "6: refused: There is no marker with id 99.\n"
                           "7: refused: 'Shout' is not a command this version knows.\n"
                           "8: refused: The line is not valid JSON: the text that starts at line 1, column 27 is never closed.\n");

    const ToolRun checked = run (VELMORA_CHECK_PROGRAM, { out_path.string() });
    EXPECT_EQ (checked.exit_code, 0u) << checked.out;
    EXPECT_EQ (checked.out, "");
    // The names are collected in the order the file holds them, so the comparison below checks the
    // stored order as well.
    const auto map = velmora::read_beat_map_file (out_path);
    std::vector<std::string> names;
    for (const auto& cue : map.cues)
        names.push_back (std::to_string (cue.id) + " " + cue.name);
    // The rename lists ids 2 and 1, yet numbers by time from 3: marker 1 at 5 s becomes "Cue 3"
    // and marker 2 at 7.5 s "Cue 4". The bar markers come after the rename, so they take ids 3 to
    // 5 and keep their bar names.
    EXPECT_EQ (names, (std::vector<std::string> { "3 Bar 2", "1 Cue 3", "2 Cue 4", "4 Bar 6", "5 Bar 10" }))
        << "renamed in time order, bar markers up to 20 s, by time";
}

/** Processor seconds of the children that have ended so far. */
double children_cpu_seconds()
{
    // RUSAGE_CHILDREN counts only children that have ended and been waited for, and its sum keeps
    // growing over the life of this process. A caller therefore takes the difference of two
    // readings around finished runs.
    rusage usage {};
    ::getrusage (RUSAGE_CHILDREN, &usage);
    const auto seconds = [] (const timeval& t) { return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_usec) / 1e6; };
    // User and system time together, so the work of reading and writing files counts as well.
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// Measures the same two program runs at n and 4n lanes and compares the processor time. Time spent
// waiting for other programs does not enter it, as it would with a wall clock.
TEST (VelmoraEdit, AMapOfManyLanesIsWrittenAndCheckedInWorkThatGrowsWithItsLanes)
{
    // No command: the map is read, checked for writing and written, then checked. A name looked
    // up among the lanes for each lane or run would make 4n lanes sixteen times n.
    const velmora::test::TempFolder folder;
    const auto commands_path = folder.path() / "commands.jsonl";
    velmora::write_file_atomically (commands_path, "", false);
    // Gives the processor seconds of one edit and one check of a map with this many lanes. Making
    // and saving the map happens in this process and is not part of the sum.
    const auto cost = [&] (std::size_t lanes)
    {
        auto map = velmora::test::dense_map (60.0);
        map.lanes = std::make_shared<const velmora::Lanes> (velmora::test::many_lanes (lanes));
        // The lane count is in both file names, so the large run does not overwrite the files of
        // the small one.
        const auto map_path = folder.path() / ("lanes-" + std::to_string (lanes) + ".velmora");
        const auto out_path = folder.path() / ("edited-" + std::to_string (lanes) + ".velmora");
        velmora::save_beat_map (map, map_path, false);
        const double start = children_cpu_seconds();
        // Calls run_tool itself because run fixes the last argument at 10000, and this passes
        // 120000.
        const ToolRun edited = velmora::test::run_tool (VELMORA_EDIT_PROGRAM, { map_path.string(), commands_path.string(), out_path.string() }, 120000);
        EXPECT_EQ (edited.exit_code, 0u) << edited.out;
        const ToolRun checked = velmora::test::run_tool (VELMORA_CHECK_PROGRAM, { out_path.string() }, 120000);
        EXPECT_EQ (checked.exit_code, 0u) << checked.out;
        const double spent = children_cpu_seconds() - start;
        const auto written = velmora::read_beat_map_file (out_path);
        // A fast run that dropped lanes would prove nothing, so the written map must still hold
        // each lane's hits and the same number of runs.
        EXPECT_EQ (written.lanes->hits.size(), lanes);
        EXPECT_EQ (written.lanes->runs.size(), map.lanes->runs.size());
        return spent;
    };
    constexpr std::size_t n = 10000;
    const double small = cost (n);
    const double large = cost (4 * n);
    // Work that grows with the lanes gives a ratio near 4, work that grows with their square one
    // near 16; the limit has to lie between the two.
    EXPECT_LT (large / small, velmora::test::linear_growth_limit) << small << " s for " << n << " lanes, " << large << " s for " << 4 * n;
}

TEST (VelmoraEdit, AWrongCommandLineOrAnUnreadableMapFails)
{
    const velmora::test::TempFolder folder;
    const auto missing = (folder.path() / "missing.velmora").string();
    // One argument where three are needed: the command line is judged before the map, so the
    // status is 2 although the file is missing too.
    EXPECT_EQ (run (VELMORA_EDIT_PROGRAM, { missing }).exit_code, 2u);
    // The command line is complete now, and the unreadable input gives 1. No output file may be
    // left behind.
    EXPECT_EQ (run (VELMORA_EDIT_PROGRAM, { missing, missing, (folder.path() / "out.velmora").string() }).exit_code, 1u);
    EXPECT_FALSE (std::filesystem::exists (folder.path() / "out.velmora"));
}

} // namespace
