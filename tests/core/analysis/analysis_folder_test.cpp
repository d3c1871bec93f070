/*
 * Checks how an analysis gets its key and folder, and when the manifest in such a folder is
 * accepted. The key joins a front-end version chosen by the view count, a feature version and the
 * start of the model's hash, and it becomes the last part of the folder's path. ManifestFolder
 * builds such a folder with one file of known size, and its tests write manifests there and read
 * them back. The reader gets just the folder and a flag, so the key it compares with has to come
 * from the folder's name.
 */
#include "core/analysis/analysis_folder.h"
#include "tests/support/npy_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

namespace
{

// Longer than eight characters, so the key tests show it being cut to its first eight.
const std::string model_sha = "0123abcd89ef4567fedcba9876543210aabbccddeeff00112233445566778899";

TEST (AnalysisKey, JoinsFrontendFeaturesAndModelPrefix)
{
    struct Case
    {
        const char* name;
        std::string sha;
        std::int32_t views;
        std::string key;
    };
    // Three views select cfe3 and one view cfe2, while the middle part stays the same. A hash of
    // eight characters or fewer is used whole, and an empty one leaves the key ending in its dash.
    const Case cases[] = {
        { "three views", model_sha, 3, "cfe3-cft5-0123abcd" },
        { "one view", model_sha, 1, "cfe2-cft5-0123abcd" },
        { "short model hash used whole", "abc", 3, "cfe3-cft5-abc" },
        { "exactly eight characters", "12345678", 1, "cfe2-cft5-12345678" },
        { "empty model hash", "", 3, "cfe3-cft5-" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::analysis_key (c.sha, c.views), c.key) << c.name;
    // The version asked for alone must agree with the first part of the keys above.
    EXPECT_EQ (velmora::frontend_version (1), "cfe2");
    EXPECT_EQ (velmora::frontend_version (3), "cfe3");
}

TEST (AnalysisKey, OtherViewCountsAreRefused)
{
    // Both neighbours of the two accepted counts are tried, then zero, a negative count and the
    // lowest 32-bit value, which must appear in the message unchanged.
    for (const std::int32_t views : { 2, 0, -1, 4, std::numeric_limits<std::int32_t>::min() })
    {
        const std::string expected = "An analysis has 1 or 3 views, not " + std::to_string (views) + ".";
        try
        {
            (void) velmora::analysis_key (model_sha, views);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << views << ": key made";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_EQ (std::string (e.what()), expected) << views;
        }
        try
        {
            (void) velmora::frontend_version (views);
            ADD_FAILURE() << views << ": frontend named";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_EQ (std::string (e.what()), expected) << views;
        }
    }
}

TEST (AnalysisFolder, LiesUnderPcmShaThenKey)
{
    // The audio's hash gets the prefix pcm- while the key is used as it is, so analyses of the
    // same audio under different keys lie side by side.
    EXPECT_EQ (velmora::analysis_folder ("/cache/root", "ab12", "cfe3-cft5-0123abcd"),
               std::filesystem::path ("/cache/root/pcm-ab12/cfe3-cft5-0123abcd"));
}

/** A published-looking folder: <tmp>/pcm-x/<key>/ with a 1024-byte beat_logits.npy. */
class ManifestFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A random name keeps test runs at the same time out of each other's folders, since
        // TearDown removes the whole root.
        std::mt19937_64 random (std::random_device {}());
        root = std::filesystem::temp_directory_path() / ("analysis-test-" + std::to_string (random()));
        folder = velmora::analysis_folder (root, "ab12", key);
        std::filesystem::create_directories (folder);
        // 448 half-precision values after a 128-byte header.
        std::ofstream (folder / "beat_logits.npy", std::ios::binary) << velmora::test::npy_file ("<f2", "(448,)", std::string (896, '\0'));
    }

    void TearDown() override { std::filesystem::remove_all (root); }

    void write_manifest (const std::string& text) const
    {
        // Opening the stream empties an earlier manifest, so each case replaces the one before.
        // The temporary stream is closed at the end of the statement, before anything reads the
        // file.
        std::ofstream (folder / "manifest.json", std::ios::binary) << text;
    }

    // The manifests in the tests spell this key out again, so the two have to be changed together.
    const std::string key = "cfe3-cft5-0123abcd";
    std::filesystem::path root;
    std::filesystem::path folder;
};

// key_member brings its own comma and space, or is empty to leave the key out. The extra member
// beats lets a test see that members the check does not need are returned too.
std::string manifest_with (const std::string& key_member, const std::string& files)
{
    return "{" + key_member + "\"files\": " + files + ", \"beats\": 7}";
}

TEST_F (ManifestFolder, ChecksKeyAndListedSizes)
{
    const std::string own_key = "\"analysisKey\": \"cfe3-cft5-0123abcd\", ";
    const std::string listed = "{\"beat_logits.npy\": {\"size\": 1024}}";
    struct Case
    {
        const char* name;
        std::string manifest;
        bool require_key;
        bool usable;
    };
    // A size is cut to a whole number before it is compared, so 1024.75 matches the 1024-byte
    // file, while text, negative values and 1e30 are refused. A missing file does not pass for one
    // of size 0. An empty list of files is accepted, but a missing list is not. The last three
    // rows do not ask for a key, so their refusal comes from the manifest's form alone.
    const Case cases[] = {
        { "sizes right", manifest_with (own_key, listed), true, true },
        { "size one byte larger", manifest_with (own_key, "{\"beat_logits.npy\": {\"size\": 1025}}"), true, false },
        { "size one byte smaller", manifest_with (own_key, "{\"beat_logits.npy\": {\"size\": 1023}}"), true, false },
        { "size with a fraction", manifest_with (own_key, "{\"beat_logits.npy\": {\"size\": 1024.0}}"), true, true },
        { "fraction cut towards zero", manifest_with (own_key, "{\"beat_logits.npy\": {\"size\": 1024.75}}"), true, true },
        { "size as text", manifest_with (own_key, "{\"beat_logits.npy\": {\"size\": \"1024\"}}"), true, false },
        { "negative size", manifest_with (own_key, "{\"beat_logits.npy\": {\"size\": -1}}"), true, false },
        { "size beyond 64 bits", manifest_with (own_key, "{\"beat_logits.npy\": {\"size\": 1e30}}"), true, false },
        { "entry without size", manifest_with (own_key, "{\"beat_logits.npy\": {}}"), true, false },
        { "entry not an object", manifest_with (own_key, "{\"beat_logits.npy\": 1024}"), true, false },
        { "listed file missing", manifest_with (own_key, "{\"beat_logits.npy\": {\"size\": 1024}, \"mel.npy\": {\"size\": 0}}"), true, false },
        { "no files listed", manifest_with (own_key, "{}"), true, true },
        { "files missing", "{\"analysisKey\": \"cfe3-cft5-0123abcd\"}", true, false },
        { "files a list", manifest_with (own_key, "[]"), true, false },
        { "another key asked for", manifest_with ("\"analysisKey\": \"cfe2-cft5-0123abcd\", ", listed), true, false },
        { "another key not asked for", manifest_with ("\"analysisKey\": \"cfe2-cft5-0123abcd\", ", listed), false, true },
        { "no key asked for", manifest_with ("", listed), true, false },
        { "no key not asked for", manifest_with ("", listed), false, true },
        { "key not text", manifest_with ("\"analysisKey\": 3, ", listed), true, false },
        { "trailing comma", "{\"analysisKey\": \"cfe3-cft5-0123abcd\", \"files\": {},}", true, false },
        { "comment", "{\"analysisKey\": \"cfe3-cft5-0123abcd\", /* note */ \"files\": {}}", true, false },
        { "not an object", "[1, 2]", false, false },
        { "not JSON", "manifest", false, false },
        { "empty file", "", false, false },
    };
    for (const auto& c : cases)
    {
        write_manifest (c.manifest);
        const auto manifest = velmora::read_analysis_manifest (folder, c.require_key);
        EXPECT_EQ (manifest.has_value(), c.usable) << c.name;
        // A refused manifest has nothing to look into; a usable one must still hold the member
        // that the size and key checks do not use.
        if (manifest && manifest->find ("beats") != nullptr)
        {
            EXPECT_EQ (*manifest->find ("beats"), velmora::Json (7)) << c.name << ": the manifest comes back whole";
        }
    }
}

TEST_F (ManifestFolder, MissingManifestGivesNothing)
{
    // A missing file and a missing folder both give an empty result, not an exception.
    EXPECT_FALSE (velmora::read_analysis_manifest (folder, false).has_value());
    EXPECT_FALSE (velmora::read_analysis_manifest (root / "nowhere", false).has_value());
}

TEST_F (ManifestFolder, TrailingSeparatorStillNamesTheFolder)
{
    write_manifest (manifest_with ("\"analysisKey\": \"cfe3-cft5-0123abcd\", ", "{}"));
    // Appending an empty path adds a separator, after which filename() is empty. The key must
    // still be taken from the last named part.
    EXPECT_TRUE (velmora::read_analysis_manifest (folder / "", true).has_value());
}

} // namespace
