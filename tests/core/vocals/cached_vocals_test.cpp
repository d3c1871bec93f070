/*
 * Writes vocal result folders in good and damaged states and checks what read_cached_vocals
 * returns or which sentence it throws. A result is a singing.npy curve plus a manifest.json that
 * lists it and names the model, its SHA-256 and the frame rate. put_vocals writes both files for
 * most tests; the tests that need a raw manifest, another array type or another key write theirs
 * directly. The reader's second argument decides whether the analysis key is compared.
 */
#include "core/vocals/cached_vocals.h"

#include "../decoder/analysis_fixture.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{

using decoder_test::AnalysisFolder;
using velmora::Json;

// Exactly 64 lower-case hex digits, the form the reader accepts; the damaged SHAs below break the
// case, the length or the type.
const std::string good_sha = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// A manifest with the given model, SHA-256 and fps members (each left out when null) listing
// "singing.npy" of the given values.
void put_vocals (const AnalysisFolder& f, const std::vector<float>& values, const Json& model, const Json& sha, const Json& fps,
                 bool listed = true)
{
    // The array is written even when listed is false, so that case is refused for the manifest's
    // list and not for a missing file.
    f.put ("singing.npy", decoder_test::npy_f4 (values));
    Json members = Json::object();
    // The pairs hold pointers to the parameters, so no Json is copied into the list. A null value
    // leaves its member out, so the reader meets an absent member and not a JSON null.
    for (const auto& [key, value] : { std::pair { "model", &model }, std::pair { "modelSha256", &sha }, std::pair { "fps", &fps } })
        if (value->kind() != Json::Kind::null)
            members.set (key, *value);
    f.put_manifest (members, listed ? std::vector<std::string> { "singing.npy" } : std::vector<std::string> {});
}

TEST (CachedVocals, AGoodResultReadsWithItsDefaults)
{
    const AnalysisFolder f;
    put_vocals (f, { 0.25f, 0.75f, 1.0f }, Json(), Json (good_sha), Json());
    const auto vocals = velmora::read_cached_vocals (f.folder, true);
    EXPECT_EQ (vocals.values, (std::vector<float> { 0.25f, 0.75f, 1.0f }));
    EXPECT_EQ (vocals.fps, 100.0);
    EXPECT_EQ (vocals.model, "fireredvad-aed");
    EXPECT_EQ (vocals.model_sha256, good_sha);

    // Writes over the same folder. Members given in the manifest win over the defaults 100.0 and
    // "fireredvad-aed", and the integer 50 is accepted as a rate of 50.0.
    put_vocals (f, { 0.5f }, Json ("other-vad"), Json (good_sha), Json (50));
    const auto named = velmora::read_cached_vocals (f.folder, true);
    EXPECT_EQ (named.model, "other-vad");
    EXPECT_EQ (named.fps, 50.0);
}

TEST (CachedVocals, EachDamagedResultGivesItsSentence)
{
    const std::string no_model = "The vocals in the cache do not say which model made them.";
    const std::string no_rate = "The vocals in the cache have no frame rate.";
    const std::string not_numbers = "The vocals in the cache hold values that are not numbers.";
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        std::vector<float> values;
        Json model;
        Json sha;
        Json fps;
        bool listed;
        std::string expected; // empty: the not-valid sentence naming the folder
    };
    // Each row breaks one thing and keeps the rest good, so its sentence can have only one cause.
    // A member of the wrong type gives the no_model sentence, even for fps; no_rate is for an fps
    // that is a number but not above 0. The upper-case SHA still has 64 digits, which separates it
    // from the short one.
    const Case cases[] = {
        { "singing.npy not listed", { 0.5f }, Json(), Json (good_sha), Json(), false, "" },
        { "no modelSha256", { 0.5f }, Json(), Json(), Json(), true, no_model },
        { "an upper-case SHA", { 0.5f }, Json(), Json ("0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef"), Json(), true, no_model },
        { "a short SHA", { 0.5f }, Json(), Json ("0123abcd"), Json(), true, no_model },
        { "a SHA that is a number", { 0.5f }, Json(), Json (12), Json(), true, no_model },
        { "an empty model", { 0.5f }, Json (""), Json (good_sha), Json(), true, no_model },
        { "a model that is a number", { 0.5f }, Json (3), Json (good_sha), Json(), true, no_model },
        { "an fps that is text", { 0.5f }, Json(), Json (good_sha), Json ("100"), true, no_model },
        { "fps 0", { 0.5f }, Json(), Json (good_sha), Json (0), true, no_rate },
        { "a negative fps", { 0.5f }, Json(), Json (good_sha), Json (-100.0), true, no_rate },
        { "a NaN frame", { 0.5f, nan }, Json(), Json (good_sha), Json(), true, not_numbers },
        { "an infinite frame", { -inf, 0.5f }, Json(), Json (good_sha), Json(), true, not_numbers },
    };
    for (const Case& c : cases)
    {
        // A new folder per case, so no file of an earlier case can change the result.
        const AnalysisFolder f;
        put_vocals (f, c.values, c.model, c.sha, c.fps, c.listed);
        // The folder's path is known only here, so the table leaves this sentence empty and it is
        // built for the case at hand.
        const std::string expected = c.expected.empty() ? "The vocals in the cache are not a valid result (" + f.folder.string() + ")."
                                                        : c.expected;
        EXPECT_EQ (velmora::test::error_text_of<std::runtime_error> ([&] { (void) velmora::read_cached_vocals (f.folder, true); }),
                   expected)
            << c.name;
    }
}

TEST (CachedVocals, AnInfiniteFrameRateNeverPassesAsOne)
{
    // Strict JSON holds no infinity: an fps too large for a double leaves no usable manifest.
    const AnalysisFolder f;
    f.put ("singing.npy", decoder_test::npy_f4 ({ 0.5f }));
    // The manifest is raw text because 1e999 has to reach the parser as written. The listed size
    // and the key are right, which leaves the fps as the only thing to refuse.
    const auto size = std::to_string (std::filesystem::file_size (f.folder / "singing.npy"));
    f.put ("manifest.json", R"({"analysisKey": ")" + std::string (AnalysisFolder::key) + R"(", "modelSha256": ")" + good_sha
                                + R"(", "fps": 1e999, "files": {"singing.npy": {"size": )" + size + "}}}");
    EXPECT_EQ (velmora::test::error_text_of<std::runtime_error> ([&] { (void) velmora::read_cached_vocals (f.folder, true); }),
               "The vocals in the cache are not a valid result (" + f.folder.string() + ").");
}

TEST (CachedVocals, TheKeyIsCheckedOnlyWhenAsked)
{
    const AnalysisFolder f;
    put_vocals (f, { 0.5f }, Json(), Json (good_sha), Json());
    // The array from put_vocals stays and only the manifest is written again, with a different
    // key. Both reads below see the same folder, so the flag alone decides between success and an
    // error.
    Json members = Json::object();
    members.set ("analysisKey", Json ("cfe2-cft5-ffffffff"));
    members.set ("modelSha256", Json (good_sha));
    f.put_manifest (members, { "singing.npy" });
    EXPECT_EQ (velmora::read_cached_vocals (f.folder, false).values.size(), 1u);
    EXPECT_THROW ((void) velmora::read_cached_vocals (f.folder, true), std::runtime_error);
}

TEST (CachedVocals, AnUnreadableCurvePassesTheReadersSentenceOn)
{
    const AnalysisFolder f;
    // Eight-byte floats under a correct listing: put_vocals cannot make this, as it writes <f4.
    // The array reader's own sentence must come through, not the general not-valid one.
    f.put ("singing.npy", decoder_test::npy_f8 ({ 0.5 }));
    Json members = Json::object();
    members.set ("modelSha256", Json (good_sha));
    f.put_manifest (members, { "singing.npy" });
    EXPECT_EQ (velmora::test::error_text_of<std::runtime_error> ([&] { (void) velmora::read_cached_vocals (f.folder, true); }),
               "The array has the type <f8, not <f4.");
}

} // namespace
