/*
 * Checks how a file of sound bands is decoded into frames of 32 floats, and how the folder holding
 * such a file is found in the analysis cache for a given map. The decoding tests write small .npy
 * files with put and compare either the values or the text of the refusal. The cache tests build
 * folders with publish, whose manifest agrees with the band file, and then spoil the folder or the
 * map's digests to see the lookup come back empty.
 */
#include "core/analysis/analysis_folder.h"
#include "core/beatmap/beat_map.h"
#include "core/similar/cached_sound_bands.h"
#include "core/similar/similar_features.h"
#include "core/similar/sound_bands.h"
#include "tests/support/npy_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using velmora::test::npy_file;
using velmora::test::raw_bytes;

// Creates the parent folders and replaces what the file held before, so one name can serve several
// cases in a loop. ASSERT_TRUE returns from put alone: a failed write is recorded, yet the calling
// test runs on.
void put (const fs::path& file, const std::string& bytes)
{
    fs::create_directories (file.parent_path());
    std::ofstream out (file, std::ios::binary | std::ios::trunc);
    out.write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
    ASSERT_TRUE (out.good()) << file;
}

// Turns the outcome into text that a table can compare: the message of the exception, or "read"
// when the file was accepted, which matches no expected refusal and so fails the case.
std::string error_of (const fs::path& file)
{
    try
    {
        (void) velmora::read_sound_bands (file);
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "read";
}

//==============================================================================
// The band file

TEST (ReadSoundBands, ReadsFramesOf32BandsAt50PerSecond)
{
    velmora::test::TempFolder temp;
    // 96 values, 0.0 to 47.5 in steps of 0.5, exact in binary, so plain equality is right after
    // the round trip. Value i belongs to frame i / 32 and band i % 32.
    std::vector<float> values;
    for (int i = 0; i < 3 * 32; ++i)
        values.push_back (static_cast<float> (i) * 0.5f);
    put (temp.path() / "f4.npy", npy_file ("<f4", "(3, 32)", raw_bytes (values)));
    const auto bands = velmora::read_sound_bands (temp.path() / "f4.npy");
    EXPECT_EQ (bands.frames, 3);
    EXPECT_EQ (bands.bands, 32);
    // The array is written with a type, a shape and values but no rate, so the 50 frames a second
    // come from the reader.
    EXPECT_EQ (bands.rate, 50.0);
    EXPECT_EQ (bands.values, values);

    // Half precision widens exactly: 0x3c00 is 1.0, 0xc000 is -2.0, 0x3555 is 0.333251953125.
    std::vector<std::uint16_t> halves (64, 0x3c00);
    halves[1] = 0xc000;
    halves[63] = 0x3555;
    put (temp.path() / "f2.npy", npy_file ("<f2", "(2, 32)", raw_bytes (halves)));
    const auto widened = velmora::read_sound_bands (temp.path() / "f2.npy");
    ASSERT_EQ (widened.values.size(), 64u);
    EXPECT_EQ (widened.values[0], 1.0f);
    EXPECT_EQ (widened.values[1], -2.0f);
    EXPECT_EQ (widened.values[63], 0.333251953125f);

    // No frames is a file of the right shape; the sound features refuse it.
    put (temp.path() / "empty.npy", npy_file ("<f4", "(0, 32)", ""));
    const auto empty = velmora::read_sound_bands (temp.path() / "empty.npy");
    EXPECT_EQ (empty.frames, 0);
    EXPECT_TRUE (empty.values.empty());
    EXPECT_THROW ((void) velmora::sound_features (empty), velmora::SimilarError);
}

TEST (ReadSoundBands, FilesOfAnotherShapeOrWithoutNumbersAreRefused)
{
    const std::string width = "The file of the sound's bands does not hold rows of 32 values.";
    const std::string not_numbers = "The file of the sound's bands holds values that are not numbers.";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Fills count values with 0.25 and replaces one; at must be below count. For example (64, 40,
    // nan) puts the NaN in band 8 of the second frame.
    auto with = [] (std::size_t count, std::size_t at, float value) {
        std::vector<float> values (count, 0.25f);
        values[at] = value;
        return values;
    };
    struct Case
    {
        const char* name;
        std::string file;
        std::string text;
    };
    // The 128 values of the first case would fill four rows of 32, so it is the stated shape that
    // counts and not the number of values. In half precision 0x7e00 has all exponent bits set and
    // a mantissa that is not zero, which makes it a NaN.
    const Case cases[] = {
        { "rows of 64", npy_file ("<f4", "(2, 64)", raw_bytes (std::vector<float> (128, 1.0f))), width },
        { "one dimension", npy_file ("<f4", "(32,)", raw_bytes (std::vector<float> (32, 1.0f))), width },
        { "three dimensions", npy_file ("<f4", "(1, 32, 1)", raw_bytes (std::vector<float> (32, 1.0f))), width },
        { "a NaN", npy_file ("<f4", "(2, 32)", raw_bytes (with (64, 40, nan))), not_numbers },
        { "an infinity", npy_file ("<f4", "(2, 32)", raw_bytes (with (64, 0, -inf))), not_numbers },
        { "a half-precision NaN", npy_file ("<f2", "(1, 32)", raw_bytes (std::vector<std::uint16_t> (32, 0x7e00))), not_numbers },
        { "another type", npy_file ("<f8", "(1, 32)", raw_bytes (std::vector<double> (32, 1.0))), "The array has the type <f8, not <f4." },
    };
    velmora::test::TempFolder temp;
    for (const auto& c : cases)
    {
        put (temp.path() / "bands.npy", c.file);
        EXPECT_EQ (error_of (temp.path() / "bands.npy"), c.text) << c.name;
    }
    // The .npy reader's own refusals pass through with the path.
    put (temp.path() / "bands.npy", "not an array");
    EXPECT_NE (error_of (temp.path() / "bands.npy").find ("Not a .npy file."), std::string::npos);
}

//==============================================================================
// The cache folder

const std::string pcm_sha = "ab12cd34ab12cd34ab12cd34ab12cd34ab12cd34ab12cd34ab12cd34ab12cd34";
const std::string model_sha = "0123abcd89ef4567fedcba9876543210aabbccddeeff00112233445566778899";

class CachedBands : public ::testing::Test
{
protected:
    velmora::test::TempFolder temp;
    // Must stay declared after temp, whose path it takes while the members are initialised in
    // order.
    fs::path root = temp.path() / "cache";

    static velmora::BeatMap map (std::optional<std::string> pcm, std::optional<std::string> model, std::string frontend)
    {
        velmora::BeatMap m;
        m.source.pcmSha256 = std::move (pcm);
        velmora::Engine engine;
        engine.modelSha256 = std::move (model);
        engine.frontendVer = std::move (frontend);
        m.engine = std::make_shared<const velmora::Engine> (engine);
        return m;
    }

    /** A published analysis of views with the band file listed, under the folder the key names
        (or under `place` when given); `key_text` is what its manifest claims. */
    fs::path publish (std::int32_t views, std::optional<fs::path> place = {}, std::optional<std::string> key_text = {})
    {
        // The key comes from model_sha whatever the arguments, so key_text alters the manifest's
        // claim and leaves the folder's name alone.
        const std::string key = velmora::analysis_key (model_sha, views);
        const fs::path folder = place ? *place : velmora::analysis_folder (root, pcm_sha, key);
        const std::string bands = npy_file ("<f4", "(1, 32)", raw_bytes (std::vector<float> (32, 1.0f)));
        put (folder / "mel_bands.npy", bands);
        // The size is that of the whole file, header included, and not of the 32 values; the
        // lookup compares it with the file on disk.
        put (folder / "manifest.json", "{\"analysisKey\": \"" + key_text.value_or (key) + "\", \"files\": {\"mel_bands.npy\": {\"size\": "
                                           + std::to_string (bands.size()) + "}}}");
        return folder;
    }
};

TEST_F (CachedBands, TheMapsOwnViewCountComesFirstThenTheOther)
{
    const fs::path three = publish (3);
    EXPECT_EQ (velmora::find_cached_sound_bands (map (pcm_sha, model_sha, "cfe3"), root), three);
    EXPECT_EQ (velmora::find_cached_sound_bands (map (pcm_sha, model_sha, "cfe2"), root), three) << "one-view map falls back";

    const fs::path one = publish (1);
    EXPECT_EQ (velmora::find_cached_sound_bands (map (pcm_sha, model_sha, "cfe2"), root), one);
    EXPECT_EQ (velmora::find_cached_sound_bands (map (pcm_sha, model_sha, "cfe3"), root), three);
    EXPECT_EQ (velmora::find_cached_sound_bands (map (pcm_sha, model_sha, "something else"), root), three);

    fs::remove_all (three);
    EXPECT_EQ (velmora::find_cached_sound_bands (map (pcm_sha, model_sha, "cfe3"), root), one) << "three-view map falls back";
}

TEST_F (CachedBands, FoldersThatDoNotHoldUsableBandsAreIgnored)
{
    const auto three_view = map (pcm_sha, model_sha, "cfe3");
    EXPECT_EQ (velmora::find_cached_sound_bands (three_view, root), std::nullopt) << "empty cache";

    const fs::path wrong_key = publish (3, std::nullopt, "cfe3-cft5-ffffffff");
    EXPECT_EQ (velmora::find_cached_sound_bands (three_view, root), std::nullopt) << "key mismatch";
    fs::remove_all (wrong_key);

    const fs::path cut = publish (3);
    // The manifest still lists the full size, so a file cut short after publishing is noticed.
    fs::resize_file (cut / "mel_bands.npy", 10);
    EXPECT_EQ (velmora::find_cached_sound_bands (three_view, root), std::nullopt) << "listed file of another size";

    put (cut / "manifest.json", "{\"analysisKey\": \"cfe3-cft5-0123abcd\", \"files\": {}}");
    EXPECT_EQ (velmora::find_cached_sound_bands (three_view, root), std::nullopt) << "band file not listed";

    // Writes both files anew, so a usable folder exists and the empty root alone explains finding
    // nothing.
    publish (3);
    EXPECT_EQ (velmora::find_cached_sound_bands (three_view, fs::path()), std::nullopt) << "no cache root";
}

TEST_F (CachedBands, OnlyDigestsNameTheFolder)
{
    // Both folders are usable, so the refusals below come from the map and not from an empty
    // cache.
    publish (3);
    publish (1);
    // The key takes the model hash's first 8 characters, so this text would reach the real folder.
    const std::string model_like = model_sha.substr (0, 8) + std::string (56, 'z');
    // A folder outside the cache that a climbing pcmSha256 would reach.
    fs::create_directories (root / "pcm-x");
    // With the climbing pcmSha256, root/pcm-x/../../outside leads to the folder outside next to
    // the cache, where a complete entry now lies. The folder pcm-x has to exist because the file
    // system walks through it before it climbs.
    publish (3, temp.path() / "outside" / velmora::analysis_key (model_sha, 3));
    struct Case
    {
        const char* name;
        std::optional<std::string> pcm;
        std::optional<std::string> model;
    };
    // model_like has the right length, 8 + 56 = 64, and fails on its letters z; the short one has
    // good digits and fails on its length.
    const Case cases[] = {
        { "no pcmSha256", std::nullopt, model_sha },
        { "no modelSha256", pcm_sha, std::nullopt },
        { "pcmSha256 climbing out", "x/../../outside", model_sha },
        { "pcmSha256 of a parent", "../x", model_sha },
        { "pcmSha256 upper case", "AB12CD34AB12CD34AB12CD34AB12CD34AB12CD34AB12CD34AB12CD34AB12CD34", model_sha },
        { "modelSha256 not hex past its prefix", pcm_sha, model_like },
        { "modelSha256 short", pcm_sha, model_sha.substr (0, 8) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::find_cached_sound_bands (map (c.pcm, c.model, "cfe3"), root), std::nullopt) << c.name;
    // Shows that the climbing path really leads to a manifest, so that case was refused for its
    // text and not for want of a file.
    ASSERT_TRUE (fs::exists (root / "pcm-x/../../outside" / velmora::analysis_key (model_sha, 3) / "manifest.json"));

    auto no_engine = map (pcm_sha, model_sha, "cfe3");
    no_engine.engine = nullptr;
    EXPECT_EQ (velmora::find_cached_sound_bands (no_engine, root), std::nullopt);
}

} // namespace
