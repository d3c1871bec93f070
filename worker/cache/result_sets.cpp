/*
 * Turns the values of one analysis into a result folder: arrays become .npy files, lanes become
 * JSON, and a manifest describes them. Both writers follow the same path: each write_result_file
 * call adds its record to a local `files` object, which is then moved into the manifest. The
 * manifest goes out last, so a failure on the way leaves a folder without one. Nothing here
 * removes files already written.
 */
#include "worker/cache/result_sets.h"

#include "core/analysis/analysis_folder.h"
#include "worker/cache/result_files.h"
#include "worker/features/lanes_json.h"
#include "worker/output/npy_writer.h"
#include "worker/inference/view_stretch.h"

#include <span>

#include <nlohmann/json.hpp>

namespace vm_worker
{
namespace
{

using Json = nlohmann::ordered_json;

// The span only borrows the text. A temporary string may be passed straight into a
// write_result_file call, since it lives until that call has returned, but a span kept longer
// would dangle.
std::span<const unsigned char> bytes_of (const std::string& text)
{
    return { reinterpret_cast<const unsigned char*> (text.data()), text.size() };
}

} // namespace

void write_features_set (const std::filesystem::path& folder, const FeatureSet& features,
                         std::string_view model_sha256, std::string_view analysis_key,
                         std::string_view file_sha, std::string_view pcm_sha)
{
    // Checked before anything is written, so that a bad count leaves no half-made folder.
    const std::string frontend = velmora::frontend_version (static_cast<std::int32_t> (features.views));
    const std::vector<double> factors = velmora::view_factors (features.views);

    // The ordered JSON type keeps insertion order, so the records appear in the manifest in the
    // order of the writes below.
    Json files = Json::object();
    write_result_file (folder, "beat_logits.npy", npy_float16 (features.beat_logits), files);
    write_result_file (folder, "downbeat_logits.npy", npy_float16 (features.downbeat_logits), files);
    write_result_file (folder, "onset.npy", npy_float32 (features.onset), files);
    write_result_file (folder, "onset_low.npy", npy_float32 (features.onset_low), files);
    // The row and column counts must multiply to the number of values, such as 500 x 32 for 16000.
    // A mismatch throws here, when the four files above are already in the folder.
    write_result_file (folder, "mel_bands.npy", npy_float16 (features.mel_bands, features.mel_rows, features.mel_columns), files);
    // features_usable looks for this exact name when a request wants lanes; a set without lanes
    // still serves the requests that do not.
    if (features.lanes)
        write_result_file (folder, "lanes.json", bytes_of (velmora::lanes_to_json (*features.lanes, velmora::LaneParams {})), files);

    Json manifest = Json::object();
    manifest["protocol"] = 1;
    manifest["workerVer"] = worker_version();
    manifest["frontendVer"] = frontend;
    manifest["featuresVer"] = "cft5";
    manifest["modelId"] = model_id (model_sha256);
    manifest["modelSha256"] = std::string (model_sha256);
    manifest["analysisKey"] = std::string (analysis_key);
    manifest["fileSha"] = std::string (file_sha);
    manifest["pcmSha"] = std::string (pcm_sha);
    manifest["sampleRate"] = features.sampleRate;
    manifest["channels"] = features.channels;
    manifest["durationSec"] = features.durationSec;
    manifest["decoder"] = features.decoder;
    manifest["decoderOffsetSamples"] = features.decoderOffsetSamples;
    // The two counts run on different clocks: ten seconds of audio give about 500 model frames at
    // 50 a second, but about 3445 onset values at 22050 / 64 a second.
    manifest["nFrames"] = static_cast<std::uint64_t> (features.beat_logits.size());
    manifest["onsetFrames"] = static_cast<std::uint64_t> (features.onset.size());
    manifest["views"] = features.views;
    manifest["viewFactors"] = factors;
    manifest["files"] = std::move (files);
    manifest["resampler"] = features.resampler;
    manifest["timingVerified"] = features.timingVerified;
    write_manifest (folder, manifest);
}

void write_vocals_set (const std::filesystem::path& folder, const VocalsSet& vocals,
                       std::string_view model_sha256, std::string_view vocals_key,
                       std::string_view file_sha, std::string_view pcm_sha)
{
    Json files = Json::object();
    write_result_file (folder, "singing.npy", npy_float32 (vocals.singing), files);

    Json manifest = Json::object();
    manifest["protocol"] = 1;
    manifest["workerVer"] = worker_version();
    manifest["vocalsVer"] = "cvo1";
    manifest["model"] = "fireredvad-aed";
    manifest["modelId"] = model_id (model_sha256);
    manifest["modelSha256"] = std::string (model_sha256);
    // The vocals key goes under the same member name as the features key, so both kinds of folder
    // carry their key in one place.
    manifest["analysisKey"] = std::string (vocals_key);
    manifest["fileSha"] = std::string (file_sha);
    manifest["pcmSha"] = std::string (pcm_sha);
    manifest["fps"] = 100.0;
    // At 100 frames a second, 1000 values cover ten seconds.
    manifest["nFrames"] = static_cast<std::uint64_t> (vocals.singing.size());
    manifest["durationSec"] = vocals.durationSec;
    manifest["resampler"] = vocals.resampler;
    manifest["files"] = std::move (files);
    write_manifest (folder, manifest);
}

} // namespace vm_worker
