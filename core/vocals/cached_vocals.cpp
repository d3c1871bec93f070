/*
 * Turns a cached analysis folder into a checked singing curve. The manifest comes first and must
 * list the curve file; the model, hash and frame rate are taken from it, and its frame count
 * bounds the read of the curve. Each failed check throws, so the caller gets a complete result or
 * none.
 */
#include "core/vocals/cached_vocals.h"

#include "core/analysis/analysis_folder.h"
#include "core/beatmap/evidence.h"
#include "core/hash/sha256.h"
#include "core/npy/npy_array.h"
#include "core/platform/paths.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velmora
{

namespace
{
    constexpr const char* curve_file = "singing.npy";

    // Never returns, so code after a failed check can rely on the value being usable.
    [[noreturn]] void no_model()
    {
        throw std::runtime_error ("The vocals in the cache do not say which model made them.");
    }
} // namespace

CachedVocals read_cached_vocals (const std::filesystem::path& folder, bool check_key)
{
    const auto manifest = read_analysis_manifest (folder, check_key);
    const Json* files = manifest ? manifest->find ("files") : nullptr;
    if (files == nullptr || files->find (curve_file) == nullptr)
        throw std::runtime_error ("The vocals in the cache are not a valid result (" + display_path (folder).string() + ").");

    CachedVocals vocals;
    // A missing model keeps the struct's default id, whereas the hash below has no default and
    // must be present.
    if (const Json* model = manifest->find ("model"))
    {
        // An empty id would leave the map's vocals naming no model, which its checks refuse.
        if (model->kind() != Json::Kind::text || model->as_text().empty())
            no_model();
        vocals.model = model->as_text();
    }
    const Json* sha = manifest->find ("modelSha256");
    if (sha == nullptr || sha->kind() != Json::Kind::text || ! is_sha256_hex (sha->as_text()))
        no_model();
    vocals.model_sha256 = sha->as_text();
    if (const Json* fps = manifest->find ("fps"))
    {
        if (fps->kind() != Json::Kind::whole && fps->kind() != Json::Kind::fraction && fps->kind() != Json::Kind::big_whole)
            no_model();
        bool lost = false;
        vocals.fps = fps->as_number (lost);
    }

    // The manifest's check bounded the curve by its frame count and song length.
    const Json* frames = manifest->find ("nFrames");
    // Without a whole frame count, the cap is the longest song times the highest frame rate,
    // rounded up, plus 4.
    const auto most = frames != nullptr && frames->kind() == Json::Kind::whole
                          ? static_cast<std::uint64_t> (frames->as_int())
                          : static_cast<std::uint64_t> (std::ceil (evidence_longest_song_seconds * evidence_most_frames_per_second)) + 4;
    vocals.values = read_npy (long_path (folder, 30) / curve_file, most).float32_values();

    // The negated test catches zero, negatives and NaN, and the second one infinity. Both come
    // after the curve is read, so an unreadable curve is reported before a bad rate.
    if (! (vocals.fps > 0.0) || ! std::isfinite (vocals.fps))
        throw std::runtime_error ("The vocals in the cache have no frame rate.");
    // One bad level refuses the whole curve; a curve with no levels passes.
    if (! std::all_of (vocals.values.begin(), vocals.values.end(), [] (float v) { return std::isfinite (v); }))
        throw std::runtime_error ("The vocals in the cache hold values that are not numbers.");
    return vocals;
}

} // namespace velmora
