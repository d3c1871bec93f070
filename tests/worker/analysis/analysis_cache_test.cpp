// A whole analysis into a fresh cache with the generated test models, then the same request
// again, which the cache serves without decoding.

#include "analysis_test_support.h"
#include "test_song.h"

#include "core/analysis/analysis_folder.h"
#include "core/audio/audio_file.h"
#include "core/audio/pcm_hash.h"
#include "core/files/files.h"
#include "core/hash/sha256.h"
#include "core/npy/npy_array.h"
#include "tests/support/npy_file.h"

#include <algorithm>
#include <set>

namespace
{

using namespace analysis_test;

// Names of everything in the folder, subfolders included, so an empty set means a truly empty
// folder. A folder that is not there throws, so the checks on locks and tmp also need those
// folders to exist.
std::set<std::string> names_in (const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator (folder))
        names.insert (entry.path().filename().string());
    return names;
}

// Leaves subfolders out: a run into a plain folder puts its vocals into a subfolder beside the
// result files, and that must not count as an unlisted file.
std::set<std::string> files_in (const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator (folder))
        if (! entry.is_directory())
            names.insert (entry.path().filename().string());
    return names;
}

/** Checks a published folder against its own manifest, file by file, and gives the manifest. */
velmora::Json check_listed_files (const std::filesystem::path& folder, const std::set<std::string>& expected,
                                   bool named_by_key = true)
{
    // The last argument is false for a result written to a folder of the caller's choice, whose
    // name is not its analysis key.
    const auto manifest = velmora::read_analysis_manifest (folder, named_by_key);
    EXPECT_TRUE (manifest.has_value()) << folder;
    // EXPECT_TRUE records the failure but goes on, and gtest's ASSERT macros cannot be used in a
    // function that returns a value. This return keeps the empty optional from being dereferenced.
    if (! manifest)
        return {};
    std::set<std::string> listed;
    for (const auto& [name, entry] : manifest->find ("files")->as_object())
    {
        listed.insert (name);
        // Size and hash are both taken from the bytes on disk, so a manifest written for other
        // contents shows up under the file's name.
        const std::vector<unsigned char> bytes = velmora::read_file (folder / name);
        EXPECT_EQ (static_cast<std::int64_t> (bytes.size()), entry.find ("size")->as_int()) << name;
        EXPECT_EQ (velmora::sha256_hex (bytes), entry.find ("sha256")->as_text()) << name;
    }
    EXPECT_EQ (listed, expected) << folder;
    // The manifest does not list itself, so it is added before the comparison with the folder.
    std::set<std::string> present = listed;
    present.insert ("manifest.json");
    EXPECT_EQ (files_in (folder), present) << "no files but the listed ones and the manifest";
    return *manifest;
}

// Runs one request twice. The first run must do the whole work and publish it, the second must
// give the same identities and folders with no stage reported at all.
TEST (AnalysisInTheCache, PublishesEveryListedFileThenServesTheSecondRunFromTheCache)
{
    REQUIRE_ONNX_RUNTIME();
    const TempFolder temp;
    const auto song = temp.path() / "click song.wav";
    write_song (song, { 6.0, 44100, 2, 120.0 });
    const auto cache_root = temp.path() / "cache";   // not there yet: the run makes what it needs
    vm_worker::Request request = cache_request (song, cache_root);
    request.vocals = true;

    ProgressRecorder first_progress;
    const vm_worker::Report first = vm_worker::analyze (request, first_progress.callback());

    // Identities computed independently of the analysis.
    const std::vector<unsigned char> song_bytes = velmora::read_file (song);
    // The hash of the decoded audio names the cache folder and the hash of the file's bytes names
    // the index entry, so the two are worked out separately here.
    const std::string pcm_sha = velmora::pcm_sha256 (velmora::read_audio_file (song_bytes, "click song.wav"));
    const std::string model_sha = velmora::sha256_hex (velmora::read_file (test_models() / "beat_this-final0.onnx"));
    const std::string vocal_sha = velmora::sha256_hex (velmora::read_file (test_models() / "fireredvad_aed_fbank.onnx"));
    EXPECT_EQ (first.fileSha, velmora::sha256_hex (song_bytes));
    EXPECT_EQ (first.pcmSha, pcm_sha);
    // The key ends in the first 8 hex digits of the model's hash, so another model file leads to
    // another folder and does not meet old results.
    EXPECT_EQ (first.analysisKey, "cfe3-cft5-" + model_sha.substr (0, 8));
    EXPECT_TRUE (first.published);
    EXPECT_FALSE (first.fromCache);
    EXPECT_EQ (first.views, 3u);
    // Only a lower bound: the test does not fix how many of the 3 views run side by side.
    EXPECT_GE (first.viewsAtOnce, 1u);
    EXPECT_TRUE (first.warnings.empty());

    const auto features_folder = velmora::analysis_folder (cache_root, pcm_sha, first.analysisKey);
    EXPECT_EQ (first.cacheDir, features_folder);
    // The names are compared as a set both ways: a file missing from the manifest fails, and so
    // does one too many.
    const velmora::Json manifest = check_listed_files (features_folder, { "beat_logits.npy", "downbeat_logits.npy", "onset.npy",
                                                                           "onset_low.npy", "mel_bands.npy", "lanes.json" });
    // 6 s at 22050 Hz is 132300 samples: 300 spectrogram frames + 1, 2067 onset frames + 1.
    EXPECT_EQ (manifest.find ("nFrames")->as_int(), 301);
    // At 50 frames a second 132300 samples make 300 steps of 441; the onset's 2067 steps are of 64
    // samples, with the rest of the division dropped. Each count has one frame more than it has
    // steps.
    EXPECT_EQ (manifest.find ("onsetFrames")->as_int(), 2068);
    EXPECT_EQ (velmora::read_npy (features_folder / "mel_bands.npy").shape, (std::vector<std::uint64_t> { 301, 32 }));

    // ASSERT, since the lines below dereference the optional. The same holds for cacheDir further
    // down.
    ASSERT_TRUE (first.vocals.has_value());
    EXPECT_EQ (first.vocals->key, "cvo1-" + vocal_sha.substr (0, 8));
    EXPECT_EQ (first.vocals->modelSha256, vocal_sha);
    EXPECT_TRUE (first.vocals->missing.empty()) << first.vocals->missing;
    EXPECT_TRUE (first.vocals->published);
    ASSERT_TRUE (first.vocals->cacheDir.has_value());
    EXPECT_EQ (*first.vocals->cacheDir, velmora::analysis_folder (cache_root, pcm_sha, first.vocals->key));
    // The vocals have a folder, a key and a manifest of their own, so they can be served or made
    // again apart from the beat features.
    check_listed_files (*first.vocals->cacheDir, { "singing.npy" });

    // The index leads from the hash of the file's bytes to the hash of its decoded audio. With it
    // the second run finds the result folder without decoding.
    EXPECT_EQ (read_text (cache_root / "index" / (first.fileSha + ".json")), "{\"pcmSha\":\"" + pcm_sha + "\"}");
    EXPECT_TRUE (names_in (cache_root / "locks").empty()) << "the lock is gone with the run";
    EXPECT_TRUE (names_in (cache_root / "tmp").empty()) << "staging folders were all published";

    const std::vector<std::string> stages = first_progress.stages();
    // The order matters here: it is the order in which the stages report, with publishing last.
    EXPECT_EQ (stages, (std::vector<std::string> { "decode", "resample", "mel", "infer", "features", "lanes", "vocals", "publish" }));
    EXPECT_EQ (first_progress.events.back(), (std::pair<std::string, int> { "publish", 100 }));
    std::vector<std::string> keys;
    for (const auto& [key, seconds] : first.seconds)
    {
        keys.push_back (key);
        EXPECT_GE (seconds, 0.0) << key;
    }
    // These stand in alphabetical order, not in the order of the stages. The vocals have their
    // total and three entries for parts of their work.
    EXPECT_EQ (keys, (std::vector<std::string> { "decode", "features", "infer", "lanes", "mel", "publish", "resample", "vocals",
                                                 "vocalsFbank", "vocalsModel", "vocalsResample" }));

    ProgressRecorder second_progress;
    const vm_worker::Report second = vm_worker::analyze (request, second_progress.callback());
    EXPECT_TRUE (second.fromCache);
    // A result served from the cache counts as published as well; fromCache is what tells the two
    // runs apart.
    EXPECT_TRUE (second.published);
    EXPECT_EQ (second.cacheDir, features_folder);
    EXPECT_EQ (second.pcmSha, pcm_sha);
    // No view is run for a cached result, so the count is 0 and there are no times to report.
    EXPECT_EQ (second.viewsAtOnce, 0u);
    EXPECT_TRUE (second.seconds.empty());
    EXPECT_TRUE (second_progress.events.empty()) << "served by the index entry: no decode stage";
    ASSERT_TRUE (second.vocals.has_value());
    EXPECT_TRUE (second.vocals->fromCache);
}

/** Flips the bits of one byte in the middle of a file, keeping its size. */
void corrupt_one_byte (const std::filesystem::path& file)
{
    // An ASSERT in here ends only this function, not the test that called it; the failure is still
    // recorded there.
    auto bytes = velmora::read_file (file);
    ASSERT_FALSE (bytes.empty()) << file;
    // XOR with 0xFF turns every bit of the byte, so the new value differs from the old one
    // whatever it was.
    bytes[bytes.size() / 2] ^= 0xFF;
    write_text (file, std::string (bytes.begin(), bytes.end()));
    ASSERT_EQ (std::filesystem::file_size (file), bytes.size()) << file;
}

// A result file changed at the same size (a bad disk, a stray write) matches its manifest in
// size only; serving it would decode a map from wrong numbers.
TEST (AnalysisInTheCache, AResultFileChangedAtItsSizeIsAnalysedAgain)
{
    // Goes through three runs for each file: the first fills the cache, the second must notice the
    // damage and do the work again, and the third must be served from the cache once more.
    REQUIRE_ONNX_RUNTIME();
    struct Case
    {
        const char* file;
        bool vocals;
        // A stage that reports progress only when this part of the result is worked out anew,
        // which shows that the second run did not merely claim it.
        const char* redone_stage;
    };
    // One file from each of the two result folders, since beat features and vocals are checked and
    // redone separately.
    const Case cases[] = { { "onset.npy", false, "infer" }, { "singing.npy", true, "vocals" } };
    for (const auto& c : cases)
    {
        const TempFolder temp;
        const auto song = temp.path() / "song.wav";
        write_song (song, { 2.0, 22050, 1, 120.0 });
        vm_worker::Request request = cache_request (song, temp.path() / "cache");
        request.views = 1;
        request.vocals = c.vocals;
        const vm_worker::Report first = vm_worker::analyze (request, [] (std::string_view, int) {});
        // The vocals' optional is dereferenced only in the case that asked for vocals.
        const auto folder = c.vocals ? *first.vocals->cacheDir : first.cacheDir;
        // Read before the damage, for the comparison after the second run.
        const auto original = velmora::read_file (folder / c.file);
        corrupt_one_byte (folder / c.file);

        ProgressRecorder progress;
        const vm_worker::Report second = vm_worker::analyze (request, progress.callback());
        EXPECT_FALSE (c.vocals ? second.vocals->fromCache : second.fromCache) << c.file;
        EXPECT_TRUE (progress.saw (c.redone_stage)) << c.file;
        // Audio and model are the same, so the key is too, and the new result has to take the
        // place of the damaged one.
        EXPECT_EQ (c.vocals ? *second.vocals->cacheDir : second.cacheDir, folder) << c.file;
        // Comparing bytes works only because the analysis gives the same output for the same
        // input; a stage whose results vary from run to run would fail here.
        EXPECT_EQ (velmora::read_file (folder / c.file), original) << c.file << ": the result was put back whole";
        EXPECT_TRUE (names_in (temp.path() / "cache" / "tmp").empty()) << c.file << ": the damaged result was removed";

        // Shows that the replacement is accepted as a good result and the work is not repeated on
        // each request.
        const vm_worker::Report third = vm_worker::analyze (request, [] (std::string_view, int) {});
        EXPECT_TRUE (c.vocals ? third.vocals->fromCache : third.fromCache) << c.file;
    }
}

// Puts arrays into a finished result that are sound as files and listed correctly but have the
// wrong length, so only a comparison of their shape with the manifest's frame count can find them
// out.
TEST (AnalysisInTheCache, AResultWhoseArraysDisagreeWithItsManifestIsAnalysedAgain)
{
    // Beat arrays an hour long beside the manifest's two seconds, listed at their sizes and
    // hashes: the open once took them and failed on every try as a fault of the program.
    REQUIRE_ONNX_RUNTIME();
    const TempFolder temp;
    const auto song = temp.path() / "song.wav";
    write_song (song, { 2.0, 22050, 1, 120.0 });
    vm_worker::Request request = cache_request (song, temp.path() / "cache");
    request.views = 1;
    request.vocals = false;
    const vm_worker::Report first = vm_worker::analyze (request, [] (std::string_view, int) {});
    const auto folder = first.cacheDir;
    auto manifest = velmora::Json::parse (read_text (folder / "manifest.json"), 65);
    // An hour at 50 frames a second is 180000 steps and one frame more, with two bytes for each
    // "<f2" value. The 2 s song has 101 frames.
    const std::string hour = velmora::test::npy_file ("<f2", "(180001,)", std::string (2 * 180'001, '\0'));
    const std::vector<unsigned char> bytes (hour.begin(), hour.end());
    // Both arrays get the same length, so they agree with each other and differ only from nFrames.
    for (const char* name : { "beat_logits.npy", "downbeat_logits.npy" })
    {
        velmora::write_file_atomically (folder / name, std::string_view (hour), false);
        auto* entry = manifest.find ("files")->find (name);
        // Size and hash are brought up to date with the new bytes; otherwise the check of the
        // files against their entries would refuse the folder first and the shapes would not be
        // tested.
        entry->set ("size", velmora::Json (static_cast<std::int64_t> (bytes.size())));
        entry->set ("sha256", velmora::Json (velmora::sha256_hex (bytes)));
    }
    velmora::write_file_atomically (folder / "manifest.json", std::string_view (manifest.dump_pretty()), false);
    // Reading the manifest already refuses the folder. The analysis below then has to treat that
    // as a result that is not there, not as an error.
    EXPECT_FALSE (velmora::read_analysis_manifest (folder, true).has_value());

    ProgressRecorder progress;
    const vm_worker::Report second = vm_worker::analyze (request, progress.callback());
    EXPECT_FALSE (second.fromCache);
    EXPECT_TRUE (progress.saw ("infer"));
    // The same key gives the same folder, so the damaged result had to make way for the new one.
    EXPECT_EQ (second.cacheDir, folder);
    EXPECT_TRUE (velmora::read_analysis_manifest (folder, true).has_value()) << "the result was put back whole";
    EXPECT_TRUE (names_in (temp.path() / "cache" / "tmp").empty()) << "the damaged result was removed";
}

// A file whose bytes are unknown to the index misses there, is decoded, and is then found by the
// hash of its samples.
TEST (AnalysisInTheCache, SameAudioWithOtherBytesIsFoundByItsDecodedAudio)
{
    REQUIRE_ONNX_RUNTIME();
    const TempFolder temp;
    const auto song = temp.path() / "song.wav";
    write_song (song, { 3.0, 22050, 1, 100.0 });
    const auto cache_root = temp.path() / "cache";
    const vm_worker::Report first = vm_worker::analyze (cache_request (song, cache_root), [] (std::string_view, int) {});

    // The same samples as FLAC: other file bytes, the same decoded audio.
    const auto flac = temp.path() / "song.flac";
    // Needs the sox program on the machine. The quotes keep the paths whole for the shell, and
    // ASSERT stops the test if no FLAC was made.
    ASSERT_EQ (std::system (("sox -q '" + song.string() + "' '" + flac.string() + "'").c_str()), 0);
    ProgressRecorder progress;
    const vm_worker::Report second = vm_worker::analyze (cache_request (flac, cache_root), progress.callback());
    EXPECT_NE (second.fileSha, first.fileSha);
    EXPECT_EQ (second.pcmSha, first.pcmSha);
    EXPECT_TRUE (second.fromCache);
    // Decoding is the only stage: it yields the hash that finds the result, and nothing after it
    // has to run.
    EXPECT_EQ (progress.stages(), (std::vector<std::string> { "decode" }));
    EXPECT_EQ (second.seconds.size(), 1u);
    EXPECT_TRUE (second.seconds.contains ("decode"));
    // With this entry the next request for the FLAC file can skip the decoding as well.
    EXPECT_TRUE (std::filesystem::exists (cache_root / "index" / (second.fileSha + ".json"))) << "the new file got its index entry";
}

TEST (AnalysisInAFolder, WritesTheResultIntoTheFolderAndNothingIntoACache)
{
    REQUIRE_ONNX_RUNTIME();
    const TempFolder temp;
    const auto song = temp.path() / "song.wav";
    write_song (song, { 3.0, 22050, 1, 100.0 });
    // The empty path stands for the cache root; the result goes to outDir instead.
    vm_worker::Request request = cache_request (song, {});
    // Neither "out" nor "here" exists yet, so the run has to make both levels.
    request.outDir = temp.path() / "out" / "here";
    request.views = 1;
    request.lanes = false;
    request.vocals = true;

    const vm_worker::Report report = vm_worker::analyze (request, [] (std::string_view, int) {});
    EXPECT_FALSE (report.published);
    EXPECT_FALSE (report.fromCache);
    EXPECT_EQ (report.cacheDir, *request.outDir);
    EXPECT_EQ (report.viewsAtOnce, 1u);
    // Only the first 10 characters are compared; the model's hash follows them. The prefix is cfe2
    // for this request, where the first test's request, with its lanes, gave cfe3.
    EXPECT_EQ (report.analysisKey.substr (0, 10), "cfe2-cft5-");
    // With lanes turned off, lanes.json must be neither listed nor present. The false is needed
    // because "here" is not an analysis key.
    check_listed_files (*request.outDir, { "beat_logits.npy", "downbeat_logits.npy", "onset.npy", "onset_low.npy", "mel_bands.npy" },
                        false);
    ASSERT_TRUE (report.vocals && report.vocals->cacheDir);
    // A subfolder with a fixed name, where the cache would use a folder named by the vocal key.
    EXPECT_EQ (*report.vocals->cacheDir, *request.outDir / "vocals");
    EXPECT_FALSE (report.vocals->published);
    EXPECT_FALSE (report.seconds.contains ("lanes"));

    // The folder is not empty now, so a second run into it is refused after the work.
    const auto failure = analysis_failure (request);
    // An output folder that already holds something is not overwritten; the caller gets an error
    // code and a sentence that names the folder.
    EXPECT_EQ (failure.first, "E_IO");
    EXPECT_EQ (failure.second, "The cache could not be written: " + request.outDir->string() + " is not empty.");
}

// Vocals are an extra: without their model the beat analysis still finishes and is published, and
// the report says why the vocals are missing.
TEST (AnalysisInTheCache, AMissingVocalModelIsAWarningNotAFailure)
{
    REQUIRE_ONNX_RUNTIME();
    const TempFolder temp;
    const auto song = temp.path() / "song.wav";
    write_song (song, { 2.0, 22050, 1, 120.0 });
    const auto models = temp.path() / "models";
    std::filesystem::create_directories (models);
    // Only the beat model is copied, so the folder is valid for everything but the vocals.
    std::filesystem::copy_file (test_models() / "beat_this-final0.onnx", models / "beat_this-final0.onnx");
    vm_worker::Request request = cache_request (song, temp.path() / "cache");
    request.modelDir = models;
    request.vocals = true;

    ProgressRecorder progress;
    const vm_worker::Report report = vm_worker::analyze (request, progress.callback());
    const std::string sentence = "The vocal model file " + (models / "fireredvad_aed_fbank.onnx").string()
                                 + " is not there, so the vocals were not found.";
    // The vocals part is there because vocals were asked for; the absent folder and the sentence
    // in missing tell that they were not found.
    ASSERT_TRUE (report.vocals.has_value());
    EXPECT_FALSE (report.vocals->cacheDir.has_value());
    EXPECT_EQ (report.vocals->missing, sentence);
    // The same sentence stands in the vocals part and among the warnings, and it must be the only
    // warning.
    EXPECT_EQ (report.warnings, std::vector<std::string> { sentence });
    EXPECT_TRUE (report.published);
    EXPECT_FALSE (progress.saw ("vocals"));
}

TEST (AnalysisInTheCache, TheFileHashOfTheRequestIsTakenAsItComes)
{
    REQUIRE_ONNX_RUNTIME();
    const TempFolder temp;
    const auto song = temp.path() / "song.wav";
    write_song (song, { 3.0, 22050, 1, 100.0 });
    const auto cache_root = temp.path() / "cache";
    // The program sends the hash it made of the file; one that is not the file's own shows
    // that the helper did not hash the file again.
    const std::string sent = velmora::sha256_hex (std::string_view ("the program's hash of the file"));
    // The hash of a short text, which has the form of a file hash but cannot be this song's.
    auto request = cache_request (song, cache_root);
    request.fileSha = sent;
    const vm_worker::Report report = vm_worker::analyze (request, [] (std::string_view, int) {});
    EXPECT_EQ (report.fileSha, sent);
    EXPECT_TRUE (std::filesystem::exists (cache_root / "index" / (sent + ".json"))) << "the index entry is under the hash sent";

    // Without a hash in the request the file's own is computed. It differs from the one sent
    // before, so the report shows which path was taken.
    request.fileSha.reset();
    const vm_worker::Report unsent = vm_worker::analyze (request, [] (std::string_view, int) {});
    EXPECT_EQ (unsent.fileSha, velmora::sha256_hex (velmora::read_file (song))) << "without one the helper hashes the file";
}

TEST (AnalysisInTheCache, WithTheFileHashSentAHitIsServedBeforeTheFileIsRead)
{
    REQUIRE_ONNX_RUNTIME();
    const TempFolder temp;
    const auto song = temp.path() / "song.wav";
    write_song (song, { 3.0, 22050, 1, 100.0 });
    const auto cache_root = temp.path() / "cache";
    auto request = cache_request (song, cache_root);
    // The file's true hash this time, taken while the file still exists; the first run stores its
    // index entry under it.
    request.fileSha = velmora::sha256_hex (velmora::read_file (song));
    const vm_worker::Report first = vm_worker::analyze (request, [] (std::string_view, int) {});
    // The rest of the test depends on a filled cache, so it stops here if nothing was published.
    ASSERT_TRUE (first.published);

    // Gone, the file cannot have been read: only the cache can give the second answer.
    std::filesystem::remove (song);
    ProgressRecorder progress;
    const vm_worker::Report second = vm_worker::analyze (request, progress.callback());
    EXPECT_TRUE (second.fromCache);
    EXPECT_EQ (second.pcmSha, first.pcmSha);
    EXPECT_EQ (second.cacheDir, first.cacheDir);
    // Index entry and result folder are enough for a hit; the path in the request is not needed
    // for it.
    EXPECT_FALSE (progress.saw ("decode"));

    // A miss still needs the file, and says so as before.
    std::filesystem::remove_all (cache_root);
    // With the cache gone, the same request has neither a stored result nor a file to decode.
    try
    {
        (void) vm_worker::analyze (request, [] (std::string_view, int) {});
        // Reached only when analyze returns normally. An exception of another type is not caught
        // here and fails the test by itself.
        ADD_FAILURE() << "a missing file with nothing cached must be refused";
    }
    catch (const vm_worker::AnalysisError& e)
    {
        EXPECT_EQ (e.code(), "E_DECODE");
    }
}

} // namespace
