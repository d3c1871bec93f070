// The main job's demo end to end, as scripts/analyse runs it: the song of scripts/demo-song
// through the vm-worker program with the generated test models, then through velmora-decode.
// The demo is a click track of 40 beats in 10 bars of 4/4 at 120 BPM with hi-hats between the
// beats; its map must say so, not count the hats as beats.

#include "worker_process.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace
{

using namespace commands_test;

using velmora::test::TempFolder;

nlohmann::json final_event (const std::string& out)
{
    const std::size_t last = out.rfind ('\n', out.size() >= 2 ? out.size() - 2 : 0);
    return nlohmann::json::parse (out.substr (last == std::string::npos ? 0 : last + 1));
}

TEST (DemoSong, DecodesToFortyBeatsInTenBarsOfFourFourAt120Bpm)
{
    if (! VELMORA_HAVE_ONNX_RUNTIME)
        GTEST_SKIP() << "ONNX Runtime was not installed by scripts/setup.";
    if (std::system ("command -v sox > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    const TempFolder temp;
    const auto song = temp.path() / "velmora-demo.wav";
    const Outcome made = run_worker ({ song.string() }, {}, VELMORA_DEMO_SONG_SCRIPT, true);
    ASSERT_EQ (made.exit_code, 0) << made.err;

    const Outcome analysed = run_worker ({ "run" }, analysis_request_line (song, temp.path() / "cache", "demo"));
    ASSERT_EQ (analysed.exit_code, 0) << analysed.out << analysed.err;
    const nlohmann::json done = final_event (analysed.out);
    ASSERT_EQ (done["ev"], "done") << done.dump();

    const auto map_file = temp.path() / "velmora-demo.velmora";
    const Outcome decoded = run_worker ({ done["cacheDir"].get<std::string>(), map_file.string(), song.string() }, {},
                                        VELMORA_DECODE_PROGRAM, true);
    ASSERT_EQ (decoded.exit_code, 0) << decoded.err;
    // The kicks and hats are counted too; the other lanes are the lane picker's reading of the
    // clicks and the chord, not figures of the demo.
    // The tempo is the figure the program's song facts show.
    const std::string figures = "40 beats, 10 bars, meters 4/4 (10 bars), 120.0 BPM (median), lanes kick 10, ";
    EXPECT_EQ (decoded.out.substr (0, figures.size()), figures) << decoded.out;
    EXPECT_NE (decoded.out.find (", hihat 40, "), std::string::npos) << decoded.out;

    // Every beat within one frame (20 ms) of its click, every bar on a kick.
    std::ifstream in (map_file);
    const nlohmann::json map = nlohmann::json::parse (in);
    EXPECT_EQ (map["source"]["path"], song.string()) << "the map names the song it was made from";
    const nlohmann::json& beats = map["beats"];
    ASSERT_EQ (beats.size(), 40u);
    for (std::size_t i = 0; i < beats.size(); ++i)
        EXPECT_LT (std::abs (beats[i]["t"].get<double>() - 0.5 * static_cast<double> (i)), 0.02) << "beat " << i;
    const nlohmann::json& bars = map["bars"];
    ASSERT_EQ (bars.size(), 10u);
    for (std::size_t i = 0; i < bars.size(); ++i)
        EXPECT_EQ (bars[i]["startBeatId"], beats[4 * i]["id"]) << "bar " << i;
}

} // namespace
