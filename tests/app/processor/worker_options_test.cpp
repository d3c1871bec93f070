/*
 * Checks how the options for the worker are put together from environment variables, the folder of
 * the running module and the files that exist around it. The fixture first unsets the variables
 * and lays out the paths of a bundle without creating them. Each test then adds variables or files
 * step by step and asks workerOptionsFor() again, so the order of preference shows in which
 * candidate wins.
 */
#include "app/build/BuildInfo.h"
#include "tests/support/processor_maker.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

namespace fs = std::filesystem;
using velmora::test::ScopedEnv;

void touch (const fs::path& path)
{
    fs::create_directories (path.parent_path());
    std::ofstream (path) << "#!/bin/sh\n";
}

/** A plug-in bundle in a temporary folder: the module's folder and the bundle's Resources. */
class WorkerOptions : public ::testing::Test
{
protected:
    // The folder has to be declared first, because the two paths below are built from it during
    // initialisation.
    velmora::test::TempFolder folder;
    fs::path program = folder.path() / "Velmora.vst3" / "Contents" / "x86_64-linux";
    fs::path bundled = folder.path() / "Velmora.vst3" / "Contents" / "Resources" / "worker" / "vm-worker";
    ScopedEnv exe { "VELMORA_WORKER_EXE", nullptr };
    ScopedEnv models { "VELMORA_MODELS", nullptr };
    ScopedEnv data { "VELMORA_DATA", nullptr };
    ScopedEnv cache { "VELMORA_CACHE", nullptr };
    ScopedEnv home { "HOME", "/home/tester" };
};

TEST_F (WorkerOptions, MissingNamedHelperFallsToTheNextExistingCandidate)
{
    const fs::path named = folder.path() / "nowhere" / "vm-worker";
    const ScopedEnv set ("VELMORA_WORKER_EXE", named.c_str());
    fs::create_directories (program);
    // With no candidate on disk, the named path comes back although it does not exist. The files
    // are then created from the lowest rank to the highest, so each new one overtakes the one
    // before.
    EXPECT_EQ (vm_app::workerOptionsFor (program).helperPath, named);

    touch (program / "vm-worker");
    EXPECT_EQ (vm_app::workerOptionsFor (program).helperPath, program / "vm-worker");
    touch (bundled);
    EXPECT_EQ (vm_app::workerOptionsFor (program).helperPath, bundled);
    touch (program / "worker" / "vm-worker");
    EXPECT_EQ (vm_app::workerOptionsFor (program).helperPath, program / "worker" / "vm-worker");
}

TEST_F (WorkerOptions, ModelsNamingAFileFallsToTheNextCandidate)
{
    touch (bundled);
    const fs::path file = folder.path() / "models.txt";
    touch (file);
    const ScopedEnv set ("VELMORA_MODELS", file.c_str());
    // A plain file does not count as a models folder, and with no other candidate the option stays
    // empty.
    EXPECT_TRUE (vm_app::workerOptionsFor (program).modelsFolder.empty());

    fs::create_directories (bundled.parent_path() / "models");
    EXPECT_EQ (vm_app::workerOptionsFor (program).modelsFolder, bundled.parent_path() / "models");
    fs::create_directories (folder.path() / "data" / "models");
    // The data folder's models rank above those beside the bundled helper, which still exist at
    // this point.
    const ScopedEnv dataSet ("VELMORA_DATA", (folder.path() / "data").c_str());
    EXPECT_EQ (vm_app::workerOptionsFor (program).modelsFolder, folder.path() / "data" / "models");
}

TEST_F (WorkerOptions, CacheRootFollowsTheXdgVariableOnlyWhenAbsolute)
{
    struct Case
    {
        const char* xdg;
        const char* root;
    };
    // An absolute value gets "/Velmora/cache" appended. A relative or unset one is passed over,
    // and the root is built from HOME and ".cache" instead.
    const Case cases[] = {
        { "/var/cache/me", "/var/cache/me/Velmora/cache" },
        { "relative", "/home/tester/.cache/Velmora/cache" },
        { nullptr, "/home/tester/.cache/Velmora/cache" },
    };
    for (const Case& c : cases)
    {
        const ScopedEnv xdg ("XDG_CACHE_HOME", c.xdg);
        EXPECT_EQ (vm_app::workerOptionsFor (program).cacheRoot, fs::path (c.root)) << (c.xdg ? c.xdg : "unset");
    }
    // This variable names the root itself, so nothing is appended to it.
    const ScopedEnv named ("VELMORA_CACHE", "/srv/cache");
    EXPECT_EQ (vm_app::workerOptionsFor (program).cacheRoot, fs::path ("/srv/cache"));
}

TEST_F (WorkerOptions, DefaultsCarryTheBuild)
{
    const auto options = vm_app::workerOptionsFor (program);
    EXPECT_EQ (options.shownBy, vm_app::versionLine());
    EXPECT_EQ (options.model, "full");
    EXPECT_TRUE (options.keepAudio);
    EXPECT_FALSE (options.findVocals);
    EXPECT_EQ (options.views, 3);
}

} // namespace
