/*
 * Checks the decisions on whether a cached result can be used again. The first test feeds parsed
 * manifests straight to the rules for features and vocals. The other two build result folders on
 * disk, where the manifest must name the expected key and the files must match their recorded
 * hashes. A hit also fills the caller's vocals result, while a miss leaves its cache fields unset.
 */
#include "worker/cache/usable_checks.h"

#include "cache_test_support.h"
#include "core/analysis/analysis_folder.h"
#include "tests/support/npy_file.h"

#include <gtest/gtest.h>


namespace
{

namespace fs = std::filesystem;
/** A .npy file of one 32-bit float, as a result's arrays are. */
const std::string one_value = velmora::test::npy_file ("<f4", "(1,)", std::string (4, '\0'));

TEST (UsableChecks, FeaturesAndVocals)
{
    const auto manifest = [] (const char* text) { return std::optional<velmora::Json> (velmora::Json::parse (text, 65)); };
    const auto with_lanes = manifest (R"({"files": {"beat_logits.npy": {}, "lanes.json": {}}})");
    const auto without_lanes = manifest (R"({"files": {"beat_logits.npy": {}}})");
    const auto files_a_list = manifest (R"({"files": ["lanes.json", "singing.npy"]})");
    const auto singing = manifest (R"({"files": {"singing.npy": {}}})");

    // Each row gives one manifest and three answers: features with lanes wanted, features without
    // lanes wanted, and vocals.
    struct Row { const char* name; std::optional<velmora::Json> manifest; bool features_lanes; bool features_plain; bool vocals; };
    // When lanes are not wanted, any manifest will do, even a list. The other two answers need
    // "files" to be an object with the right member, so a list that merely contains the text
    // "lanes.json" counts as lacking it, and nothing throws.
    const Row rows[] {
        { "no manifest", std::nullopt, false, false, false },
        { "features with lanes", with_lanes, true, true, false },
        { "features without lanes", without_lanes, false, true, false },
        { "files as a list", files_a_list, false, true, false },
        { "a list as manifest", manifest ("[1]"), false, true, false },
        { "vocals", singing, false, true, true },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (vm_worker::features_usable (row.manifest, true), row.features_lanes) << row.name;
        EXPECT_EQ (vm_worker::features_usable (row.manifest, false), row.features_plain) << row.name;
        EXPECT_EQ (vm_worker::vocals_usable (row.manifest), row.vocals) << row.name;
    }
}

TEST (UsableChecks, CachedVocalsFillTheResult)
{
    const cache_test::TempFolder root;
    const std::string pcm_sha (64, 'b');

    vm_worker::VocalsResult vocals;
    vocals.key = "cvo1-89abcdef";
    vocals.modelSha256 = "89abcdef";

    // When vocals are not wanted the answer is true, meaning that nothing is left to compute, yet
    // no folder is filled in. Callers therefore cannot take true as proof that cacheDir is set.
    EXPECT_TRUE (vm_worker::vocals_cached (root.path(), pcm_sha, false, vocals)) << "not wanted";
    EXPECT_FALSE (vocals.cacheDir.has_value());

    EXPECT_FALSE (vm_worker::vocals_cached (root.path(), pcm_sha, true, vocals)) << "nothing there yet";
    EXPECT_FALSE (vocals.cacheDir.has_value());
    EXPECT_FALSE (vocals.fromCache);

    const fs::path folder = velmora::analysis_folder (root.path(), pcm_sha, vocals.key);
    // The folder sits at the right path and its file is intact, but the manifest inside carries
    // another key, which must be enough for a miss.
    cache_test::make_result (folder, "cvo1-other", { { "singing.npy", one_value } });
    EXPECT_FALSE (vm_worker::vocals_cached (root.path(), pcm_sha, true, vocals)) << "a manifest naming another key";

    cache_test::make_result (folder, vocals.key, { { "singing.npy", one_value } });
    EXPECT_TRUE (vm_worker::vocals_cached (root.path(), pcm_sha, true, vocals));
    // A hit sets the folder and both flags; the model hash that the caller had put in beforehand
    // stays as it was.
    EXPECT_EQ (vocals.cacheDir, folder);
    EXPECT_TRUE (vocals.published);
    EXPECT_TRUE (vocals.fromCache);
    EXPECT_EQ (vocals.modelSha256, "89abcdef");

    // The same size with other bytes is no hit.
    vm_worker::VocalsResult again;
    // A fresh result with just the key is used because the earlier one already has its flags set,
    // which would hide a wrong answer.
    again.key = vocals.key;
    cache_test::write_text (folder / "singing.npy", "y");
    EXPECT_FALSE (vm_worker::vocals_cached (root.path(), pcm_sha, true, again)) << "a changed singing.npy";
    EXPECT_FALSE (again.fromCache);
}

TEST (UsableChecks, AResultFileMustHaveItsRecordedHash)
{
    const cache_test::TempFolder root;
    const fs::path folder = root.path() / "cfe2-cft5-0123abcd";
    struct Case
    {
        const char* name;
        // The damage done to a good result before it is read. The lambdas capture nothing, so they
        // convert to this plain function pointer.
        void (*change) (const fs::path& folder);
        bool usable;
    };
    const Case cases[] = {
        { "as written", [] (const fs::path&) {}, true },
        { "one byte changed", [] (const fs::path& f) { auto changed = one_value;
              // Changing the last byte from 0 to 1 leaves the length as recorded, so the hash
              // alone can reveal the change.
              changed.back() = '\1';
              cache_test::write_text (f / "onset.npy", changed); }, false },
        { "a file missing", [] (const fs::path& f) { fs::remove (f / "lanes.json"); }, false },
        { "no hash recorded", [] (const fs::path& f) {
              auto manifest = velmora::Json::parse (cache_test::read_text (f / "manifest.json"), 65);
              // The array itself stays intact here. A missing hash must count as unusable, not as
              // a check that can be skipped.
              manifest.find ("files")->find ("onset.npy")->erase ("sha256");
              cache_test::write_text (f / "manifest.json", manifest.dump());
          }, false },
    };
    for (const auto& c : cases)
    {
        // Each case starts from a newly built folder, so the damage of one cannot decide the
        // outcome of the next.
        fs::remove_all (folder);
        cache_test::make_result (folder, "cfe2-cft5-0123abcd", { { "onset.npy", one_value }, { "lanes.json", "{}" } });
        c.change (folder);
        EXPECT_EQ (vm_worker::read_cached_manifest (folder).has_value(), c.usable) << c.name;
    }
}

} // namespace
