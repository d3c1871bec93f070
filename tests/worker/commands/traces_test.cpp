// What a run of the helper leaves behind: its cache and nothing else. The ONNX Runtime library it
// loads would keep a device id and queued usage events under the home folder and a log file in
// the temporary folder at every run unless it is told not to before it loads.

#include "worker_process.h"

#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

using namespace commands_test;
namespace fs = std::filesystem;

std::string everythingIn (const fs::path& folder)
{
    std::string listing;
    for (const auto& entry : fs::recursive_directory_iterator (folder))
        listing += entry.path().string() + "\n";
    return listing;
}

TEST (WorkerTraces, AnAnalysisLeavesNoFileOutsideItsCache)
{
    if (! VELMORA_HAVE_ONNX_RUNTIME)
        GTEST_SKIP() << "ONNX Runtime was not installed by scripts/setup.";
    if (std::system ("command -v sox > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    const velmora::test::TempFolder temp;
    const auto song = temp.path() / "velmora-demo.wav";
    ASSERT_EQ (run_worker ({ song.string() }, {}, VELMORA_DEMO_SONG_SCRIPT, true).exit_code, 0);

    const fs::path home = temp.path() / "home";
    const fs::path tmp = temp.path() / "tmp";
    fs::create_directories (home);
    fs::create_directories (tmp);
    const velmora::test::ScopedEnv homeSet ("HOME", home.c_str());
    const velmora::test::ScopedEnv tmpSet ("TMPDIR", tmp.c_str());
    const velmora::test::ScopedEnv xdgCache ("XDG_CACHE_HOME", nullptr);
    const velmora::test::ScopedEnv telemetry ("ORT_DISABLE_TELEMETRY", nullptr);

    const Outcome analysed = run_worker ({ "run" }, analysis_request_line (song, temp.path() / "cache", "traces"));
    ASSERT_EQ (analysed.exit_code, 0) << analysed.out << analysed.err;
    ASSERT_NE (analysed.out.find ("\"ev\":\"done\""), std::string::npos) << analysed.out;

    EXPECT_EQ (everythingIn (home), "") << "the run left files in the home folder";
    EXPECT_EQ (everythingIn (tmp), "") << "the run left files in the temporary folder";
}

} // namespace
