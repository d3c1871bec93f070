/*
 * Writes feature and vocals result folders into temporary folders and reads them back, as raw
 * text, as parsed JSON and through the application's own readers. A single-file writer stores the
 * bytes and adds a size and hash entry to a shared JSON object; the set writers produce several
 * arrays plus a manifest.json whose "files" member holds such entries. The sample set built near
 * the top serves as both input and expected output, so its values must survive the stored number
 * formats. Failure cases check which files are left behind, since the presence of manifest.json
 * marks a finished result.
 */
#include "worker/cache/result_files.h"
#include "worker/cache/result_sets.h"

#include "cache_test_support.h"
#include "core/analysis/analysis_folder.h"
#include "core/files/files.h"
#include "core/hash/sha256.h"
#include "core/npy/npy_array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using cache_test::TempFolder;

// Eight distinct characters followed by 56 equal ones make the 64 hex digits of a SHA-256. The
// model id is the first eight, so a wrong cut would show up in "0123abcd" at once.
const std::string model_sha = "0123abcd" + std::string (56, 'e');
const std::string file_sha (64, 'f');
const std::string pcm_sha (64, 'b');

// Builds one complete feature set; views and lanes are the two things the tests vary. Calling it
// twice with the same arguments gives equal sets, which lets a test write one and compare the
// files with another.
vm_worker::FeatureSet sample_features (std::uint32_t views, bool lanes)
{
    vm_worker::FeatureSet set;
    set.sampleRate = 44100;
    set.channels = 2;
    set.durationSec = 2.0;
    set.decoder = "libsndfile-1.2.0 caf\xc3\xa9";
    set.decoderOffsetSamples = -529;
    set.timingVerified = false;
    set.resampler = "0.1.3 HQ";
    set.views = views;
    // The logits are stored as 16-bit floats. Each of these values has an exact 16-bit form, so
    // the later comparison can demand equality without a tolerance.
    set.beat_logits = { 0.5f, -8.0f, 3.25f };
    set.downbeat_logits = { -1.0f, 0.0f, 1.0f };
    set.onset = { 0.1f, 0.2f, 0.3f, 0.4f };
    // 70000 is above 65504, the largest finite 16-bit float, so this array comes back intact only
    // if it is stored with 32 bits. The tenths in onset need 32 bits too, as rounding to 16 would
    // change them.
    set.onset_low = { 0.0f, 0.0f, 1.0f, 70000.0f };
    // This member has no file of its own: the file list expected further down does not contain it.
    set.lane_flux = { 9.0 };
    // Two rows over 64 values give 32 bands per row, hence the shape { 2, 32 } expected when the
    // file is read. The row count and the length of mel_bands must be changed together.
    set.mel_rows = 2;
    set.mel_bands = std::vector<float> (64, 0.25f);
    // Without this step the optional lanes stay empty, and the writer is then expected to leave
    // out lanes.json both on disk and in the manifest.
    if (lanes)
    {
        velmora::LaneSet set_of_lanes;
        set_of_lanes.kick.t = { 0.5 };
        set_of_lanes.kick.strength = { 1.0 };
        set.lanes = set_of_lanes;
    }
    return set;
}

// Collects the member names in the order they are stored. An ordered_json keeps insertion order
// through parsing, so comparing the result with a list checks the order of the written text as
// well as the set of names.
std::vector<std::string> keys_of (const Json& object)
{
    std::vector<std::string> keys;
    for (const auto& item : object.items())
        keys.push_back (item.key());
    return keys;
}

TEST (ResultFiles, VersionAndModelId)
{
    EXPECT_EQ (vm_worker::worker_version(), "0.0.1+cpp");
    EXPECT_EQ (vm_worker::model_id (model_sha), "0123abcd");
    // A text shorter than eight characters comes back whole rather than failing.
    EXPECT_EQ (vm_worker::model_id ("abc"), "abc");
}

TEST (ResultFiles, AnEntryGivesSizeAndHash)
{
    const TempFolder folder;
    Json files = Json::object();
    const std::string abc = "abc";
    // The writer takes a view of bytes, so the text must outlive the call; that is why it sits in
    // a named string.
    vm_worker::write_result_file (folder.path(), "a.bin", { reinterpret_cast<const unsigned char*> (abc.data()), abc.size() }, files);
    // The same JSON object is passed again, and the second entry joins the first. An empty view is
    // valid input and still creates a file, with size 0.
    vm_worker::write_result_file (folder.path(), "empty.bin", {}, files);
    // These are the well-known SHA-256 values of "abc" and of no bytes at all. Comparing the
    // dumped text also fixes the order of the entries and of the members inside each one.
    EXPECT_EQ (files.dump(), "{\"a.bin\":{\"size\":3,\"sha256\":\"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\"},"
                             "\"empty.bin\":{\"size\":0,\"sha256\":\"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\"}}");
    EXPECT_EQ (cache_test::read_text (folder.path() / "a.bin"), "abc");
}

TEST (ResultFiles, AnExistingFileIsNeverOverwritten)
{
    const TempFolder folder;
    cache_test::write_text (folder.path() / "a.bin", "old");
    Json files = Json::object();
    // The exception is caught by hand because its message matters too: it must name the full path
    // of the file in the way.
    try
    {
        vm_worker::write_result_file (folder.path(), "a.bin", {}, files);
        FAIL() << "no error";
    }
    catch (const velmora::FileError& error)
    {
        EXPECT_EQ (std::string (error.what()), (folder.path() / "a.bin").string() + " is already there.");
    }
    // A refused write must add no entry, or a manifest could list a file that this run did not
    // write.
    EXPECT_EQ (files, Json::object());
    EXPECT_EQ (cache_test::read_text (folder.path() / "a.bin"), "old");
}

TEST (FeaturesSet, ThreeViewsWithLanes)
{
    const TempFolder root;
    // The view count takes part in the key: 3 gives "cfe3-cft5-0123abcd", while 1 gives a key
    // starting with "cfe2". The folder carries the key as its name, as the reader at the end of
    // the test expects.
    const std::string key = velmora::analysis_key (model_sha, 3);
    const fs::path folder = root.path() / key;
    fs::create_directories (folder);
    vm_worker::write_features_set (folder, sample_features (3, true), model_sha, key, file_sha, pcm_sha);

    // The layout is checked on the raw text first, since parsing would hide indentation, line
    // feeds and number spelling.
    const std::string text = cache_test::read_text (folder / "manifest.json");
    EXPECT_EQ (text.back(), '}') << "no line feed after the closing brace";
    // Whole numbers in floating-point members keep their ".0", and each array element stands on
    // its own line with two spaces of indent per level.
    EXPECT_NE (text.find ("\n  \"viewFactors\": [\n    1.0,\n    0.96,\n    1.04\n  ],\n"), std::string::npos) << text;
    EXPECT_NE (text.find ("\n  \"durationSec\": 2.0,\n"), std::string::npos) << text;
    EXPECT_NE (text.find ("\"decoder\": \"libsndfile-1.2.0 caf\xc3\xa9\""), std::string::npos) << "non-ASCII kept as it is";

    const Json manifest = Json::parse (text);
    // The complete member list in its exact order; adding, dropping or moving a manifest member
    // makes this fail.
    EXPECT_EQ (keys_of (manifest), (std::vector<std::string> { "protocol", "workerVer", "frontendVer", "featuresVer", "modelId",
                                                               "modelSha256", "analysisKey", "fileSha", "pcmSha", "sampleRate",
                                                               "channels", "durationSec", "decoder", "decoderOffsetSamples",
                                                               "nFrames", "onsetFrames", "views", "viewFactors", "files",
                                                               "resampler", "timingVerified" }));
    EXPECT_EQ (manifest["protocol"], 1);
    EXPECT_EQ (manifest["workerVer"], "0.0.1+cpp");
    EXPECT_EQ (manifest["frontendVer"], "cfe3");
    EXPECT_EQ (manifest["featuresVer"], "cft5");
    EXPECT_EQ (manifest["modelId"], "0123abcd");
    EXPECT_EQ (manifest["modelSha256"], model_sha);
    EXPECT_EQ (manifest["analysisKey"], "cfe3-cft5-0123abcd");
    EXPECT_EQ (manifest["fileSha"], file_sha);
    EXPECT_EQ (manifest["pcmSha"], pcm_sha);
    EXPECT_EQ (manifest["sampleRate"], 44100);
    EXPECT_EQ (manifest["channels"], 2);
    EXPECT_EQ (manifest["decoderOffsetSamples"], -529);
    // The two frame counts come from different arrays: three beat logits, but four onset values.
    // Equal lengths in the sample would let a mix-up pass.
    EXPECT_EQ (manifest["nFrames"], 3);
    EXPECT_EQ (manifest["onsetFrames"], 4);
    EXPECT_EQ (manifest["views"], 3);
    EXPECT_EQ (manifest["resampler"], "0.1.3 HQ");
    EXPECT_EQ (manifest["timingVerified"], false);

    const Json& files = manifest["files"];
    EXPECT_EQ (keys_of (files), (std::vector<std::string> { "beat_logits.npy", "downbeat_logits.npy", "onset.npy", "onset_low.npy",
                                                            "mel_bands.npy", "lanes.json" }));
    // Size and hash are worked out again from the bytes on disk, so an entry taken from anything
    // other than the final file content would be caught.
    for (const auto& item : files.items())
    {
        const auto bytes = velmora::read_file (folder / item.key());
        EXPECT_EQ (keys_of (item.value()), (std::vector<std::string> { "size", "sha256" })) << item.key();
        EXPECT_EQ (item.value()["size"], bytes.size()) << item.key();
        EXPECT_EQ (item.value()["sha256"], velmora::sha256_hex (bytes)) << item.key();
    }

    // For each array, the file name, the NumPy type text, the shape and the values it must give
    // back. "<f2" and "<f4" are little-endian floats of 16 and 32 bits.
    struct Array { const char* file; const char* descr; std::vector<std::uint64_t> shape; std::vector<float> values; };
    const vm_worker::FeatureSet expected = sample_features (3, true);
    const Array arrays[] {
        { "beat_logits.npy", "<f2", { 3 }, expected.beat_logits },
        { "downbeat_logits.npy", "<f2", { 3 }, expected.downbeat_logits },
        { "onset.npy", "<f4", { 4 }, expected.onset },
        { "onset_low.npy", "<f4", { 4 }, expected.onset_low },
        { "mel_bands.npy", "<f2", { 2, 32 }, expected.mel_bands },
    };
    for (const auto& array : arrays)
    {
        const velmora::NpyArray read = velmora::read_npy (folder / array.file);
        EXPECT_EQ (read.descr, array.descr) << array.file;
        EXPECT_EQ (read.shape, array.shape) << array.file;
        // The type found in the file picks the accessor that widens or copies the values to 32-bit
        // floats; both results are compared exactly.
        EXPECT_EQ (read.descr == "<f2" ? read.float16_values() : read.float32_values(), array.values) << array.file;
    }

    // The application's reader accepts the folder under its key.
    EXPECT_TRUE (velmora::read_analysis_manifest (folder, true).has_value());
}

TEST (FeaturesSet, OneViewWithoutLanes)
{
    const TempFolder root;
    const std::string key = velmora::analysis_key (model_sha, 1);
    const fs::path folder = root.path() / key;
    fs::create_directories (folder);
    vm_worker::write_features_set (folder, sample_features (1, false), model_sha, key, file_sha, pcm_sha);

    const Json manifest = Json::parse (cache_test::read_text (folder / "manifest.json"));
    EXPECT_EQ (manifest["frontendVer"], "cfe2");
    EXPECT_EQ (manifest["views"], 1);
    // A single view has the factor 1.0 alone, still written as an array.
    EXPECT_EQ (manifest["viewFactors"].dump(), "[1.0]");
    EXPECT_EQ (key.substr (0, 4), "cfe2");
    EXPECT_FALSE (manifest["files"].contains ("lanes.json"));
    EXPECT_FALSE (fs::exists (folder / "lanes.json"));
    EXPECT_TRUE (velmora::read_analysis_manifest (folder, true).has_value());
}

TEST (FeaturesSet, AFailureLeavesNoManifest)
{
    const TempFolder root;
    const fs::path folder = root.path() / "cfe3-cft5-0123abcd";
    fs::create_directories (folder);
    // A file that is already there makes the writer fail halfway. beat_logits.npy comes earlier in
    // the order and is therefore written, while the manifest, which comes last, must not appear.
    cache_test::write_text (folder / "onset.npy", "in the way");
    EXPECT_THROW (vm_worker::write_features_set (folder, sample_features (3, true), model_sha, "cfe3-cft5-0123abcd", file_sha, pcm_sha),
                  velmora::FileError);
    EXPECT_TRUE (fs::exists (folder / "beat_logits.npy"));
    EXPECT_FALSE (fs::exists (folder / "manifest.json"));

    vm_worker::FeatureSet bad_shape = sample_features (3, true);
    // 64 values cannot be split into three equal rows, so the set contradicts itself and must be
    // refused without a manifest.
    bad_shape.mel_rows = 3;
    const fs::path other = root.path() / "other";
    fs::create_directories (other);
    EXPECT_THROW (vm_worker::write_features_set (other, bad_shape, model_sha, "other", file_sha, pcm_sha), std::runtime_error);
    EXPECT_FALSE (fs::exists (other / "manifest.json"));

    const fs::path two_views = root.path() / "two";
    fs::create_directories (two_views);
    // A view count of 2 is refused with its own exception type, and before anything is written:
    // the folder must still be empty, unlike after the halfway failure above.
    EXPECT_THROW (vm_worker::write_features_set (two_views, sample_features (2, true), model_sha, "two", file_sha, pcm_sha),
                  std::invalid_argument);
    EXPECT_TRUE (fs::is_empty (two_views));
}

TEST (VocalsSet, FilesAndManifest)
{
    const TempFolder root;
    const fs::path folder = root.path() / "cvo1-89abcdef";
    fs::create_directories (folder);
    vm_worker::VocalsSet vocals;
    vocals.singing = { 0.0f, 0.5f, 1.0f };
    // Three frames at 100 frames per second last 0.03 seconds, which keeps the sample consistent
    // with the fps and nFrames members checked below.
    vocals.durationSec = 0.03;
    vocals.resampler = "0.1.3 HQ";
    const std::string vocal_sha = "89abcdef" + std::string (56, '1');
    vm_worker::write_vocals_set (folder, vocals, vocal_sha, "cvo1-89abcdef", file_sha, pcm_sha);

    const std::string text = cache_test::read_text (folder / "manifest.json");
    EXPECT_NE (text.find ("\n  \"fps\": 100.0,\n"), std::string::npos) << text;
    const Json manifest = Json::parse (text);
    EXPECT_EQ (keys_of (manifest), (std::vector<std::string> { "protocol", "workerVer", "vocalsVer", "model", "modelId", "modelSha256",
                                                               "analysisKey", "fileSha", "pcmSha", "fps", "nFrames", "durationSec",
                                                               "resampler", "files" }));
    EXPECT_EQ (manifest["vocalsVer"], "cvo1");
    EXPECT_EQ (manifest["model"], "fireredvad-aed");
    EXPECT_EQ (manifest["modelId"], "89abcdef");
    EXPECT_EQ (manifest["analysisKey"], "cvo1-89abcdef");
    EXPECT_EQ (manifest["nFrames"], 3);
    EXPECT_EQ (manifest["durationSec"], 0.03);
    EXPECT_EQ (keys_of (manifest["files"]), (std::vector<std::string> { "singing.npy" }));
    // Reading with the 32-bit accessor and comparing exactly shows that the singing values reach
    // the file unrounded.
    EXPECT_EQ (velmora::read_npy (folder / "singing.npy").float32_values(), vocals.singing);
    EXPECT_TRUE (velmora::read_analysis_manifest (folder, true).has_value());
}

} // namespace
