// velmora-edit run as a program: the line it prints for each command, the map it writes (which
// velmora-check passes) and its exit status for a wrong command line or an unreadable map.

#include "core/document/beat_map_file.h"
#include "core/files/files.h"
#include "tests/core/decoder/decode_test_song.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using velmora::test::ToolRun;

ToolRun run (const char* program, const std::vector<std::string>& arguments)
{
    return velmora::test::run_tool (program, arguments, 10000);
}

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
                                 "{\"cmd\":\"Shout\"}\n";
    velmora::write_file_atomically (commands_path, commands, false);

    const ToolRun edited = run (VELMORA_EDIT_PROGRAM, { map_path.string(), commands_path.string(), out_path.string() });
    EXPECT_EQ (edited.exit_code, 0u);
    EXPECT_EQ (edited.out, "1: Add marker\n"
                           "2: Add marker\n"
                           "4: Rename 2 markers\n"
                           "5: Add markers from bars\n"
                           "6: refused: There is no marker with id 99.\n"
                           "7: refused: 'Shout' is not a command this version knows.\n");

    const ToolRun checked = run (VELMORA_CHECK_PROGRAM, { out_path.string() });
    EXPECT_EQ (checked.exit_code, 0u) << checked.out;
    EXPECT_EQ (checked.out, "");
    const auto map = velmora::read_beat_map_file (out_path);
    std::vector<std::string> names;
    for (const auto& cue : map.cues)
        names.push_back (std::to_string (cue.id) + " " + cue.name);
    EXPECT_EQ (names, (std::vector<std::string> { "3 Bar 2", "1 Cue 3", "2 Cue 4", "4 Bar 6", "5 Bar 10" }))
        << "renamed in time order, bar markers up to 20 s, by time";
}

TEST (VelmoraEdit, AWrongCommandLineOrAnUnreadableMapFails)
{
    const velmora::test::TempFolder folder;
    const auto missing = (folder.path() / "missing.velmora").string();
    EXPECT_EQ (run (VELMORA_EDIT_PROGRAM, { missing }).exit_code, 2u);
    EXPECT_EQ (run (VELMORA_EDIT_PROGRAM, { missing, missing, (folder.path() / "out.velmora").string() }).exit_code, 1u);
    EXPECT_FALSE (std::filesystem::exists (folder.path() / "out.velmora"));
}

} // namespace
