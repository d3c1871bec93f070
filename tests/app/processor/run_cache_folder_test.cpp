/*
 * Checks the cache folder a run makes for itself: the run removes it on a normal end, and a later
 * sweep of the root removes those that killed runs left behind. The sweep tests put real leftovers
 * beside folders, files and links that only look like them, sweep once and check what remains. A
 * second temporary folder holds the targets of the links, to show whether the sweep went through
 * them.
 */
#include "app/processor/RunCacheFolder.h"
#include "tests/support/ended_run.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

/** The folder a run made in `root` before it was killed with `signal`, with a file in it. */
fs::path folderOfAKilledRun (const fs::path& root, int signal)
{
    // Filled in with how the run ended. WIFSIGNALED is true only for an end by a signal; a run
    // that exited normally could have cleaned up after itself.
    int status = 0;
    const auto folder = velmora::test::folder_of_an_ended_run (root, signal, &status);
    EXPECT_TRUE (WIFSIGNALED (status)) << "the run was not killed";
    return folder;
}

TEST (RunCacheFolder, FoldersOfKilledRunsGoAtTheNextSweepAndEverythingElseStays)
{
    const velmora::test::TempFolder root;
    const velmora::test::TempFolder elsewhere;
    // SIGKILL cannot be caught, and SIGTERM by default also ends a process without running its
    // destructors, so both leave a folder behind.
    const fs::path killed = folderOfAKilledRun (root.path(), SIGKILL);
    const fs::path terminated = folderOfAKilledRun (root.path(), SIGTERM);
    ASSERT_TRUE (fs::is_regular_file (killed / "entry.npy")) << "a killed run removes nothing";
    ASSERT_TRUE (fs::is_regular_file (terminated / "entry.npy"));

    // Stays in scope until the test ends, so its run is still going during the sweep.
    const vm_app::RunCacheFolder live ({ root.path() });
    std::ofstream (live.path() / "entry.npy") << "data";
    const fs::path earlier = root.path() / "Velmora-cache-abc123";   // an earlier version's, without a lock
    fs::create_directories (earlier);
    const fs::path file = root.path() / "Velmora-cache-file";
    std::ofstream (file) << "data";
    // A real leftover that a sweep of its own root would remove, so its file survives only if the
    // link to it is not followed.
    const fs::path killedElsewhere = folderOfAKilledRun (elsewhere.path(), SIGKILL);
    const fs::path link = root.path() / "Velmora-cache-link";
    fs::create_directory_symlink (killedElsewhere, link);

    vm_app::sweepEndedRunFolders (root.path());

    EXPECT_FALSE (fs::exists (killed));
    EXPECT_FALSE (fs::exists (terminated));
    EXPECT_TRUE (fs::is_regular_file (live.path() / "entry.npy")) << "a live run's folder was swept";
    EXPECT_TRUE (fs::is_directory (earlier));
    EXPECT_TRUE (fs::is_regular_file (file));
    EXPECT_TRUE (fs::is_symlink (link));
    EXPECT_TRUE (fs::is_regular_file (killedElsewhere / "entry.npy")) << "the sweep followed a link";
}

TEST (RunCacheFolder, OnlyFoldersThisProgramMadeAreSweptAndNothingIsFollowedOutOfThem)
{
    const velmora::test::TempFolder root;
    const velmora::test::TempFolder elsewhere;
    std::ofstream (elsewhere.path() / "keep.txt") << "mine";

    // The user's own folder of a like name, with an unlocked file of the lock's name.
    const fs::path mine = root.path() / "Velmora-cache-mine";
    fs::create_directory (mine);
    std::ofstream (mine / "keep.txt") << "mine";
    std::ofstream (mine / "run.lock");
    // A copy of a real run folder, mark and all: not the folder the mark was written for.
    const fs::path ended = folderOfAKilledRun (root.path(), SIGKILL);
    const fs::path copy = root.path() / "Velmora-cache-copy";
    // Made after the run has ended, so the copy has the same files and no living owner. It differs
    // from the original only in where it is.
    fs::copy (ended, copy, fs::copy_options::recursive);
    ASSERT_TRUE (fs::is_regular_file (copy / "run.lock"));
    // A real ended run's folder, deep, with links out of it.
    fs::create_directories (ended / "a" / "b");
    std::ofstream (ended / "a" / "b" / "entry.npy") << "data";
    // One link to a folder and one to a file, at different depths: removing the tree must delete
    // the links and leave their targets.
    fs::create_directory_symlink (elsewhere.path(), ended / "a" / "out");
    fs::create_symlink (elsewhere.path() / "keep.txt", ended / "keep.txt");

    vm_app::sweepEndedRunFolders (root.path());

    EXPECT_TRUE (fs::is_regular_file (mine / "keep.txt")) << "a folder the program did not make was swept";
    EXPECT_TRUE (fs::is_regular_file (mine / "run.lock"));
    EXPECT_TRUE (fs::is_regular_file (copy / "entry.npy")) << "a copy of a run folder was swept";
    // symlink_status looks at the path itself and does not follow it.
    EXPECT_FALSE (fs::exists (fs::symlink_status (ended))) << "a real ended run's folder stays";
    EXPECT_TRUE (fs::is_regular_file (elsewhere.path() / "keep.txt")) << "the sweep followed a link";
}

TEST (RunCacheFolder, ARunRemovesItsFolderAsItEndsAndTakesOnlyAnAbsoluteRoot)
{
    const velmora::test::TempFolder root;
    fs::path made;
    {
        // The relative root is passed over and the next one is used, so the folder lies directly
        // in `root`.
        const vm_app::RunCacheFolder folder ({ fs::path ("relative"), root.path() });
        made = folder.path();
        ASSERT_EQ (made.parent_path(), root.path());
        // Only the owner may read, write or enter the folder; group and others get nothing.
        EXPECT_EQ (fs::status (made).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    EXPECT_FALSE (fs::exists (made));
    // A root that does not exist gives an empty path, which is how a caller can tell that there is
    // no folder.
    EXPECT_TRUE (vm_app::RunCacheFolder ({ root.path() / "missing" }).path().empty());
}

} // namespace
