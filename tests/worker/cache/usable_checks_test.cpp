#include "worker/cache/usable_checks.h"

#include "cache_test_support.h"
#include "core/analysis/analysis_folder.h"

#include <gtest/gtest.h>


namespace
{

namespace fs = std::filesystem;
using nlohmann::json;

TEST (UsableChecks, FeaturesAndVocals)
{
    const json with_lanes = { { "files", { { "beat_logits.npy", json::object() }, { "lanes.json", json::object() } } } };
    const json without_lanes = { { "files", { { "beat_logits.npy", json::object() } } } };
    const json files_a_list = { { "files", json::array ({ "lanes.json", "singing.npy" }) } };
    const json singing = { { "files", { { "singing.npy", json::object() } } } };

    struct Row { const char* name; std::optional<json> manifest; bool features_lanes; bool features_plain; bool vocals; };
    const Row rows[] {
        { "no manifest", std::nullopt, false, false, false },
        { "features with lanes", with_lanes, true, true, false },
        { "features without lanes", without_lanes, false, true, false },
        { "files as a list", files_a_list, false, true, false },
        { "a list as manifest", json::array ({ 1 }), false, true, false },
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

    EXPECT_TRUE (vm_worker::vocals_cached (root.path(), pcm_sha, false, vocals)) << "not wanted";
    EXPECT_FALSE (vocals.cacheDir.has_value());

    EXPECT_FALSE (vm_worker::vocals_cached (root.path(), pcm_sha, true, vocals)) << "nothing there yet";
    EXPECT_FALSE (vocals.cacheDir.has_value());
    EXPECT_FALSE (vocals.fromCache);

    const fs::path folder = velmora::analysis_folder (root.path(), pcm_sha, vocals.key);
    cache_test::make_result (folder, "cvo1-other", { { "singing.npy", "x" } });
    EXPECT_FALSE (vm_worker::vocals_cached (root.path(), pcm_sha, true, vocals)) << "a manifest naming another key";

    cache_test::make_result (folder, vocals.key, { { "singing.npy", "x" } });
    EXPECT_TRUE (vm_worker::vocals_cached (root.path(), pcm_sha, true, vocals));
    EXPECT_EQ (vocals.cacheDir, folder);
    EXPECT_TRUE (vocals.published);
    EXPECT_TRUE (vocals.fromCache);
    EXPECT_EQ (vocals.modelSha256, "89abcdef");

    // The same size with other bytes is no hit.
    vm_worker::VocalsResult again;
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
        void (*change) (const fs::path& folder);
        bool usable;
    };
    const Case cases[] = {
        { "as written", [] (const fs::path&) {}, true },
        { "one byte changed", [] (const fs::path& f) { cache_test::write_text (f / "onset.npy", "abcdeF"); }, false },
        { "a file missing", [] (const fs::path& f) { fs::remove (f / "lanes.json"); }, false },
        { "no hash recorded", [] (const fs::path& f) {
              auto manifest = json::parse (cache_test::read_text (f / "manifest.json"));
              manifest["files"]["onset.npy"].erase ("sha256");
              cache_test::write_text (f / "manifest.json", manifest.dump());
          }, false },
    };
    for (const auto& c : cases)
    {
        fs::remove_all (folder);
        cache_test::make_result (folder, "cfe2-cft5-0123abcd", { { "onset.npy", "abcdef" }, { "lanes.json", "{}" } });
        c.change (folder);
        EXPECT_EQ (vm_worker::read_cached_manifest (folder).has_value(), c.usable) << c.name;
    }
}

} // namespace
