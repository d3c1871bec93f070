/*
 * Follows a finished result from its staging folder in tmp to its final place in the cache.
 * publish_result gets the staging folder, the target and a check that decides whether a result
 * already at the target may stay. Depending on that, the staging folder is moved in, dropped in
 * favour of the existing result, or moved in after the old content was set aside in tmp. The tests
 * look at the returned path, at the marker in result.bin to see whose result won, and at what is
 * left in tmp.
 */
#include "worker/cache/publish.h"

#include "cache_test_support.h"
#include "core/analysis/analysis_folder.h"
#include "worker/cache/process_checks.h"
#include "worker/cache/cache_layout.h"
#include "worker/cache/tmp_cleanup.h"
#include "worker/cache/usable_checks.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using cache_test::TempFolder;
using cache_test::make_result;
using cache_test::read_text;

const std::string key = "cfe3-cft5-0123abcd";

// Demands lanes as well, so a result that is intact but was made without them counts as unusable
// and gets replaced.
const vm_worker::UsableCheck with_lanes = [] (const std::optional<velmora::Json>& manifest) {
    return vm_worker::features_usable (manifest, true);
};

struct Cache
{
    // Must stay the first member: tmp and target are built from its path, and members are
    // initialised in the order of their declaration.
    TempFolder root;
    fs::path tmp = vm_worker::cache_tmp_folder (root.path());
    fs::path target = root.path() / ("pcm-" + std::string (64, 'b')) / key;

    /** A complete staging folder in "tmp" whose result.bin holds `marker`. */
    fs::path staging (const std::string& marker, bool lanes = true)
    {
        // A new name on each call lets one test keep two stagings side by side.
        const fs::path folder = tmp / vm_worker::unique_entry_name();
        std::map<std::string, std::string> files { { "result.bin", marker } };
        if (lanes)
            files["lanes.json"] = "{}";
        make_result (folder, key, files);
        return folder;
    }

    [[nodiscard]] std::vector<std::string> tmp_names() const
    {
        // If tmp does not exist, the iterator starts at its end and the list is empty, so a
        // missing folder and an empty one look the same to the tests.
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator (tmp, ignored))
            names.push_back (entry.path().filename().string());
        return names;
    }
};

TEST (Publish, AFreshTargetGetsTheStagingFolder)
{
    Cache cache;
    const fs::path staging = cache.staging ("first");
    EXPECT_EQ (vm_worker::publish_result (staging, cache.target, with_lanes), cache.target);
    EXPECT_FALSE (fs::exists (staging));
    EXPECT_EQ (read_text (cache.target / "result.bin"), "first");
    EXPECT_TRUE (cache.tmp_names().empty());
}

TEST (Publish, TwoStagingsForOneTargetTheFirstWins)
{
    Cache cache;
    const fs::path first = cache.staging ("first");
    const fs::path second = cache.staging ("second");
    EXPECT_EQ (vm_worker::publish_result (first, cache.target, with_lanes), cache.target);
    // The loser is also given the target, so its caller can read the result from there although
    // its own staging folder is gone.
    EXPECT_EQ (vm_worker::publish_result (second, cache.target, with_lanes), cache.target);
    EXPECT_FALSE (fs::exists (second));
    EXPECT_EQ (read_text (cache.target / "result.bin"), "first");
    EXPECT_TRUE (cache.tmp_names().empty());
}

TEST (Publish, TwoStagingsPublishedAtOnceLeaveOneWholeResult)
{
    // The outcome depends on how the two threads interleave, so the race is run twenty times, each
    // time in a new cache.
    for (int round = 0; round < 20; ++round)
    {
        Cache cache;
        const fs::path first = cache.staging ("first");
        const fs::path second = cache.staging ("second");
        fs::path given_first;
        fs::path given_second;
        std::thread one ([&] { given_first = vm_worker::publish_result (first, cache.target, with_lanes); });
        std::thread two ([&] { given_second = vm_worker::publish_result (second, cache.target, with_lanes); });
        one.join();
        two.join();

        EXPECT_EQ (given_first, cache.target) << "round " << round;
        EXPECT_EQ (given_second, cache.target) << "round " << round;
        const std::string winner = read_text (cache.target / "result.bin");
        EXPECT_TRUE (winner == "first" || winner == "second") << "round " << round;
        // Finding one marker does not prove a whole folder, so the manifest that was published is
        // checked too.
        EXPECT_TRUE (vm_worker::features_usable (velmora::read_analysis_manifest (cache.target, true), true)) << "round " << round;
        EXPECT_TRUE (cache.tmp_names().empty()) << "round " << round;
    }
}

TEST (Publish, AnUnusableTargetIsMovedAsideAndRemoved)
{
    Cache cache;
    make_result (cache.target, key, { { "result.bin", "old, without lanes" } });
    const fs::path staging = cache.staging ("new");

    EXPECT_EQ (vm_worker::publish_result (staging, cache.target, with_lanes), cache.target);
    EXPECT_EQ (read_text (cache.target / "result.bin"), "new");
    EXPECT_TRUE (fs::exists (cache.target / "lanes.json"));
    EXPECT_TRUE (cache.tmp_names().empty()) << "the stale result should have been removed";
}

TEST (Publish, ATargetChangedAtItsSizeIsReplaced)
{
    Cache cache;
    make_result (cache.target, key, { { "result.bin", "old" }, { "lanes.json", "{}" } });
    // Both texts are three bytes long, so the size in the manifest still fits and only the SHA-256
    // gives the change away.
    cache_test::write_text (cache.target / "result.bin", "odd");
    const fs::path staging = cache.staging ("new");

    EXPECT_EQ (vm_worker::publish_result (staging, cache.target, with_lanes), cache.target);
    EXPECT_EQ (read_text (cache.target / "result.bin"), "new");
    EXPECT_TRUE (cache.tmp_names().empty()) << "the damaged result should have been removed";
}

TEST (Publish, AStaleFolderThatIsNoResultStaysInTmp)
{
    Cache cache;
    // Without a manifest the folder cannot be recognised as a result. It is moved out of the way
    // but not deleted, since it may hold somebody's files.
    cache_test::write_text (cache.target / "notes.txt", "not a result");
    const fs::path staging = cache.staging ("new");

    EXPECT_EQ (vm_worker::publish_result (staging, cache.target, with_lanes), cache.target);
    EXPECT_EQ (read_text (cache.target / "result.bin"), "new");

    const auto names = cache.tmp_names();
    ASSERT_EQ (names.size(), 1u);
    EXPECT_EQ (names[0].rfind ("stale-", 0), 0u) << names[0];
    // The name given to the moved folder can be read back and leads to the process that moved it.
    const auto origin = vm_worker::tmp_entry_origin (names[0]);
    ASSERT_TRUE (origin.has_value()) << names[0];
    EXPECT_EQ (origin->pid, vm_worker::current_process_id());
    EXPECT_EQ (read_text (cache.tmp / names[0] / "notes.txt"), "not a result");
}

TEST (Publish, AFileInPlaceOfTheTargetIsMovedAside)
{
    Cache cache;
    cache_test::write_text (cache.target, "a file");
    const fs::path staging = cache.staging ("new");
    EXPECT_EQ (vm_worker::publish_result (staging, cache.target, with_lanes), cache.target);
    EXPECT_TRUE (fs::is_directory (cache.target));
    EXPECT_EQ (cache.tmp_names().size(), 1u);
}

TEST (Publish, TheTargetsParentCannotBeMade)
{
    Cache cache;
    // With a file in this place the parent folder cannot be created. That is thrown to the caller,
    // unlike the refused renames in the next test, and the staging folder survives both.
    cache_test::write_text (cache.target.parent_path(), "a file where the pcm folder goes");
    const fs::path staging = cache.staging ("new");
    EXPECT_THROW ((void) vm_worker::publish_result (staging, cache.target, with_lanes), fs::filesystem_error);
    EXPECT_TRUE (fs::exists (staging));
}

TEST (Publish, RenamesThatKeepFailingLeaveTheResultInStaging)
{
    Cache cache;
    const fs::path staging = cache.staging ("kept");
    // Made beforehand, so that creating the folder is not the step that fails.
    fs::create_directories (cache.target.parent_path());
    // The pcm folder takes no new entries, so every rename into it is refused.
    fs::permissions (cache.target.parent_path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
                                                     | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    // The child works on the same folders on disk, so the parent can inspect them afterwards. An
    // exception would come back as a text starting with "exception: " and fail the comparison
    // below.
    const auto given = cache_test::text_from_child (true, [&] {
        return vm_worker::publish_result (staging, cache.target, with_lanes).string();
    });
    if (! given)
        GTEST_SKIP() << "no unprivileged user to test with";
    EXPECT_EQ (*given, staging.string());
    EXPECT_EQ (read_text (staging / "result.bin"), "kept");
    EXPECT_FALSE (fs::exists (cache.target));
}

} // namespace
