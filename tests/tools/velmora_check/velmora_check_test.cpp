// velmora-check run as a program on map files that read as valid JSON but hold far more than any
// map needs: each is refused with its one sentence (exit 1), while the same map without the extra
// members passes.

#include "core/document/beat_map_file.h"
#include "core/files/files.h"
#include "tests/support/dense_map.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using velmora::Json;

using velmora::test::ToolRun;

/** velmora-check's exit status and everything it printed, errors included. */
ToolRun check (const std::filesystem::path& map)
{
    // The shell takes the program as $0 and the map as $1, both quoted, so a path with spaces
    // stays one argument. 2>&1 puts error output into the same text as normal output, and exec
    // replaces the shell, so the exit status is velmora-check's own.
    return velmora::test::run_tool ("/bin/sh", { "-c", "exec \"$0\" \"$1\" 2>&1", VELMORA_CHECK_PROGRAM, map.string() }, 30000);
}

// Builds one map that passes, derives each case's text from it, writes the texts in turn to the
// same path and compares the exit status and the whole output. The cases fall into two groups: an
// unknown member "zz" that weighs on the reading budget, and evidence fields whose sizes or rates
// do not fit the song.
TEST (VelmoraCheck, AMapHoldingFarMoreThanAMapNeedsIsRefusedWithItsSentence)
{
    const velmora::test::TempFolder folder;
    const auto path = folder.path() / "song.velmora";
    // A minute of beats in a song of 60.5 s, whose evidence holds 3001 frames and 20672 onset
    // values; the song has room for 3029 frames.
    const auto map = velmora::test::dense_map (60.0);
    const auto document = map.to_json();
    // What the reading budget has left once the map itself is charged. A member sized to room
    // therefore still passes beside the map, and one of twice that size must not.
    const auto room = velmora::test::zeros_within (velmora::beat_map_read_budget - velmora::test::tree_charge (document.dump()));
    // Works on the JSON text, not on a parsed document. The name "zz" has to match the one quoted
    // in too_much.
    const auto top = [&] (const std::string& member) { return velmora::test::with_member (document.dump(), "zz", member); };
    const auto evidence = [&] (const std::vector<std::pair<const char*, Json>>& members, double song_seconds = 60.5)
    {
        // A fresh copy for each call, so one case's changes do not leak into the next.
        auto changed = document;
        for (const auto& [key, value] : members)
            changed.find ("evidence")->set (key, value);
        // Set on each call; the default of 60.5 is the length the map already has, so only the
        // case that passes 6.0e6 changes the song.
        changed.find ("source")->set ("durationSec", Json (song_seconds));
        return changed.dump();
    };
    // Built from the same constant as the tool's limit, so a changed budget needs no new text
    // here.
    const std::string too_much = "The file holds more than any real beat map needs: its member \"zz\" would take the reading past "
                                 + std::to_string (velmora::beat_map_read_budget_mib) + " MiB of memory, so it is not read.";
    // 2^28 frames, the same number as the 256 * 2^20 bytes of field below. At one byte a frame the
    // two agree, so a case that uses both cannot be refused for a wrong length and has to be
    // caught by its rate or its song length.
    const auto frames = Json (std::int64_t (1) << 28);
    const auto field = Json (velmora::test::zero_bytes_field (std::size_t (256) << 20));
    // A copy of the map's onset part in which n and both data fields agree on 2^28 values, so that
    // nothing inside it contradicts itself.
    auto onset = *document.find ("evidence")->find ("onset");
    onset.set ("n", frames);
    onset.find ("full")->set ("data", field);
    onset.find ("low")->set ("data", field);
    // At 2e9 Hz and a hop of 1, 2^28 values last only about 0.13 s, which fits a song of 60.5 s. A
    // check of the count against the song's length would let them through, so the sample rate
    // needs a limit of its own. The case with 2e7 frames a second works alike: 2^28 frames last
    // about 13.4 s.
    auto fast_onset = onset;
    fast_onset.set ("sampleRate", Json (std::int64_t (2'000'000'000)));
    fast_onset.set ("hop", Json (std::int64_t (1)));
    // One time beside 2^28 bytes of values: the length of v is judged by the number of entries in
    // t.
    Json::Object novelty;
    novelty.emplace_back ("t", Json (Json::List { Json (0.0) }));
    novelty.emplace_back ("v", field);
    // An empty said means that the tool must print nothing. In the frame count case 3030 is one
    // more than the song's room of 3029. In the 6e6 s case the song would have room for 3e8 frames
    // at 50 a second, more than 2^28, so only the limit on the song's length refuses it.
    const struct
    {
        const char* name;
        std::string text;
        std::uint32_t exit_code;
        std::string said; ///< after "velmora-check: <path>: "
    } cases[] = {
        { "the map as written", document.dump(), 0, "" },
        { "zeros the budget holds", top (velmora::test::zeros_text (room)), 0, "" },
        { "twice as many zeros", top (velmora::test::zeros_text (2 * room)), 1, too_much },
        { "nested lists past the budget", top (velmora::test::nested_text (room, 2)), 1, too_much },
        { "many keys past the budget", top (velmora::test::keys_text (room)), 1, too_much },
        { "the same names in many objects", top (velmora::test::repeated_names_text (velmora::test::names_objects_past (velmora::beat_map_read_budget), 1024, 16)), 1, too_much },
        { "distinct names in one object", top (velmora::test::unique_names_text (room, 16)), 1, too_much },
        { "more frames than the song has",
          evidence ({ { "nFrames", Json (3030) }, { "beat", Json (velmora::test::zero_bytes_field (0)) }, { "downbeat", Json (velmora::test::zero_bytes_field (0)) } }),
          1, "evidence.nFrames: expected at most 3029 frames for a song of 60.5 seconds (50.0 frames a second), found 3030." },
        { "a beat field of 256 MiB", evidence ({ { "beat", field } }), 1,
          "evidence.beat: expected 3001 bytes, one for each frame, found more." },
        { "an onset field of 256 MiB",
          evidence ({ { "onset", [&] {
                            // Only low is enlarged; n and full keep their true sizes, so the
                            // sentence has to name low.data.
                            auto o = *document.find ("evidence")->find ("onset");
                            o.find ("low")->set ("data", field);
                            return o;
                        }() } }),
          1, "evidence.onset.low.data: expected 20672 bytes, one for each value, found more." },
        { "2^28 frames at 2e7 frames a second",
          evidence ({ { "fps", Json (2.0e7) }, { "nFrames", frames }, { "beat", field }, { "downbeat", field } }), 1,
          "evidence.fps: expected a frame rate of at most 100.0 frames a second, found 20000000.0." },
        { "2^28 onset values at 2e9 Hz and a hop of 1", evidence ({ { "onset", fast_onset } }), 1,
          "evidence.onset.sampleRate: expected a sample rate of at most 192000 Hz, found 2000000000." },
        { "2^28 frames for a song of 6e6 s",
          evidence ({ { "nFrames", frames }, { "beat", field }, { "downbeat", field }, { "onset", onset } }, 6.0e6), 1,
          "evidence.nFrames: expected frames of a song of at most 43200.0 seconds, found a song of 6000000.0 seconds." },
        { "a novelty curve of 256 MiB for one time", evidence ({ { "novelty", Json (novelty) } }), 1,
          "evidence.novelty.v: expected 1 byte, one for each time, found more." },
    };
    for (const auto& c : cases)
    {
        velmora::write_file_atomically (path, c.text, false);
        const auto run = check (path);
        EXPECT_EQ (run.exit_code, c.exit_code) << c.name << ": " << run.out.substr (0, 300);
        // Compares the whole output, so a second line or a stray warning fails the case too.
        EXPECT_EQ (run.out, c.said.empty() ? "" : "velmora-check: " + path.string() + ": " + c.said + "\n") << c.name;
    }
}

TEST (VelmoraCheck, SaysItsUsageAndReturnValuesOnHelpAndEndsWithTheirCodes)
{
    // Takes the arguments by value because it puts the shell's own in front of them. "$@" passes
    // on however many follow, none included, which the call without a map relies on.
    const auto run = [] (std::vector<std::string> arguments)
    {
        arguments.insert (arguments.begin(), { "-c", "exec \"$0\" \"$@\" 2>&1", VELMORA_CHECK_PROGRAM });
        return velmora::test::run_tool ("/bin/sh", arguments, 30000);
    };
    for (const char* word : { "--help", "-h" })
    {
        const auto help = run ({ word });
        EXPECT_EQ (help.exit_code, 0u) << help.out;
        EXPECT_TRUE (help.out.starts_with ("usage: velmora-check MAP\n")) << help.out;
        EXPECT_NE (help.out.find ("Ends with 0 when it breaks none, 3 when it breaks some, 1 when MAP cannot be read"), std::string::npos)
            << help.out;
    }
    // Without a map the usage comes again, but with 2, which sets a wrong command line apart from
    // a map that cannot be read (1).
    const auto wrong = run ({});
    EXPECT_EQ (wrong.exit_code, 2u) << wrong.out;
    EXPECT_TRUE (wrong.out.starts_with ("usage: velmora-check MAP\n")) << wrong.out;

    const velmora::test::TempFolder folder;
    // The folder exists and only the file in it does not, so the command line is right and the
    // reading fails.
    const auto missing = run ({ (folder.path() / "gone.velmora").string() });
    EXPECT_EQ (missing.exit_code, 1u) << missing.out;
}

} // namespace
