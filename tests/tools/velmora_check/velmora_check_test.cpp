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
    return velmora::test::run_tool ("/bin/sh", { "-c", "exec \"$0\" \"$1\" 2>&1", VELMORA_CHECK_PROGRAM, map.string() }, 30000);
}

TEST (VelmoraCheck, AMapHoldingFarMoreThanAMapNeedsIsRefusedWithItsSentence)
{
    const velmora::test::TempFolder folder;
    const auto path = folder.path() / "song.velmora";
    // A minute of beats in a song of 60.5 s, whose evidence holds 3001 frames and 20672 onset
    // values; the song has room for 3029 frames.
    const auto map = velmora::test::dense_map (60.0);
    const auto document = map.to_json();
    const auto room = velmora::beat_map_value_limit - velmora::test::value_count (document) - 1;
    const auto top = [&] (const std::string& member) { return velmora::test::with_member (document.dump(), "zz", member); };
    const auto evidence = [&] (const std::vector<std::pair<const char*, Json>>& members)
    {
        auto changed = document;
        for (const auto& [key, value] : members)
            changed.find ("evidence")->set (key, value);
        return changed.dump();
    };
    const std::string too_many = "The file holds more than two million values, far more than any real beat map needs, so it is "
                                 "not read.";
    const struct
    {
        const char* name;
        std::string text;
        std::uint32_t exit_code;
        std::string said; ///< after "velmora-check: <path>: "
    } cases[] = {
        { "the map as written", document.dump(), 0, "" },
        { "zeros up to the bound", top (velmora::test::zeros_text (room)), 0, "" },
        { "zeros past the bound", top (velmora::test::zeros_text (room + 1)), 1, too_many },
        { "nested lists past the bound", top (velmora::test::nested_text (room / 3 + 1, 2)), 1, too_many },
        { "many keys past the bound", top (velmora::test::keys_text (room + 1)), 1, too_many },
        { "more frames than the song has",
          evidence ({ { "nFrames", Json (3030) }, { "beat", Json (velmora::test::zero_bytes_field (0)) }, { "downbeat", Json (velmora::test::zero_bytes_field (0)) } }),
          1, "evidence.nFrames: expected at most 3029 frames for a song of 60.5 seconds (50.0 frames a second), found 3030." },
        { "a beat field of 256 MiB", evidence ({ { "beat", Json (velmora::test::zero_bytes_field (std::size_t (256) << 20)) } }), 1,
          "evidence.beat: expected 3001 bytes, one for each frame, found more." },
        { "an onset field of 256 MiB",
          evidence ({ { "onset", [&] {
                            auto onset = *document.find ("evidence")->find ("onset");
                            onset.find ("low")->set ("data", Json (velmora::test::zero_bytes_field (std::size_t (256) << 20)));
                            return onset;
                        }() } }),
          1, "evidence.onset.low.data: expected 20672 bytes, one for each value, found more." },
    };
    for (const auto& c : cases)
    {
        velmora::write_file_atomically (path, c.text, false);
        const auto run = check (path);
        EXPECT_EQ (run.exit_code, c.exit_code) << c.name << ": " << run.out.substr (0, 300);
        EXPECT_EQ (run.out, c.said.empty() ? "" : "velmora-check: " + path.string() + ": " + c.said + "\n") << c.name;
    }
}

} // namespace
