// What a run of the helper leaves behind: its cache and nothing else. The ONNX Runtime library it
// loads would keep a device id and queued usage events under the home folder and a log file in
// the temporary folder at every run unless it is told not to before it loads.

#include "worker_process.h"

#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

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

// Runs the helper in the folder given as the working one, in a mount namespace of its own whose
// /tmp is `root` (with the test's folder inside it, where it was), so that what it leaves in
// /tmp itself is seen apart from what other programs of this machine leave there. Without user
// namespaces here, the helper runs in the real /tmp and that one folder goes unlooked at.
Outcome run_in (const fs::path& work, const fs::path& root, const fs::path& testFolder, const std::string& input, bool& privateTmp)
{
    const fs::path unshare = "/usr/bin/unshare";
    privateTmp = fs::exists (unshare) && std::system ("/usr/bin/unshare --user --map-root-user --mount true > /dev/null 2>&1") == 0;
    const std::string program = worker_program().string();
    if (! privateTmp)
        return run_worker ({ "-c", "cd \"$0\" && exec \"$@\"", work.string(), program, "run" }, input, "/bin/sh");
    fs::create_directories (root / testFolder.filename());
    return run_worker ({ "--user", "--map-root-user", "--mount", "--", "/bin/sh", "-c",
                         "set -e; mount --bind \"$0\" \"$1/$2\"; mount --rbind \"$1\" /tmp; cd \"$3\"; shift 3; exec \"$@\"",
                         testFolder.string(), root.string(), testFolder.filename().string(), work.string(), program, "run" },
                       input, unshare);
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

    // Every folder a run could write to outside its cache, each of the test's own and empty:
    // the variables' folders, the working folder and /tmp itself.
    const fs::path places = temp.path() / "places";
    const struct
    {
        const char* variable; ///< null for the working folder and /tmp
        const char* name;
        const char* shown;
    } folders[] = {
        { "HOME", "home", "the home folder" },
        { "TMPDIR", "tmpdir", "$TMPDIR" },
        { "XDG_CONFIG_HOME", "xdg-config", "$XDG_CONFIG_HOME" },
        { "XDG_CACHE_HOME", "xdg-cache", "$XDG_CACHE_HOME" },
        { "XDG_DATA_HOME", "xdg-data", "$XDG_DATA_HOME" },
        { "XDG_STATE_HOME", "xdg-state", "$XDG_STATE_HOME" },
        { "XDG_RUNTIME_DIR", "xdg-runtime", "$XDG_RUNTIME_DIR" },
        { nullptr, "work", "the working folder" },
        { nullptr, "tmp", "/tmp itself" },
    };
    std::vector<std::unique_ptr<velmora::test::ScopedEnv>> pointed;
    for (const auto& f : folders)
    {
        fs::create_directories (places / f.name);
        fs::permissions (places / f.name, fs::perms::owner_all); // as a runtime folder must be
        if (f.variable != nullptr)
            pointed.push_back (std::make_unique<velmora::test::ScopedEnv> (f.variable, (places / f.name).c_str()));
    }
    const velmora::test::ScopedEnv telemetry ("ORT_DISABLE_TELEMETRY", nullptr);

    bool privateTmp = false;
    const Outcome analysed = run_in (places / "work", places / "tmp", temp.path(),
                                     analysis_request_line (song, temp.path() / "cache", "traces"), privateTmp);
    ASSERT_EQ (analysed.exit_code, 0) << analysed.out << analysed.err;
    ASSERT_NE (analysed.out.find ("\"ev\":\"done\""), std::string::npos) << analysed.out;
    if (! privateTmp)
        std::cout << "No user namespaces here: /tmp itself is not looked at.\n";

    for (const auto& f : folders)
    {
        std::string left = everythingIn (places / f.name);
        // Where the test's own folder shows inside the run's /tmp.
        const auto mountPoint = (places / "tmp" / temp.path().filename()).string() + "\n";
        if (const auto at = left.find (mountPoint); at != std::string::npos)
            left.erase (at, mountPoint.size());
        EXPECT_EQ (left, "") << "the run left files in " << f.shown;
    }
}

} // namespace
