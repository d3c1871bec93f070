#pragma once

// The singing curve that the analysis helper leaves in the cache when it was asked for vocals.

#include <filesystem>
#include <string>
#include <vector>

namespace velmora
{

/** The vocals result as read from its folder. */
struct CachedVocals
{
    std::vector<float> values;          ///< the singing curve, one level a frame (normally 0 to 1)
    double fps = 100.0;                 ///< frames per second; finite and above 0
    std::string model = "fireredvad-aed"; ///< the vocal model's id, never empty
    std::string model_sha256;           ///< the model file's SHA-256, 64 lower-case hexadecimal digits
};

/** Reads the folder's manifest.json (its "analysisKey" checked against the folder's name only
    when check_key is set) and its "singing.npy" of 32-bit floats. The manifest's "model" and
    "fps" default to "fireredvad-aed" and 100.
    @throws std::runtime_error with one sentence:
    "The vocals in the cache are not a valid result (<folder>)." without a usable manifest
    listing "singing.npy"; "The vocals in the cache do not say which model made them." for a
    missing or malformed "modelSha256", an empty or non-text "model" or a non-number "fps";
    "The vocals in the cache have no frame rate." for an "fps" that is not a finite number above
    0; "The vocals in the cache hold values that are not numbers." for a NaN or infinite level;
    and the .npy reader's own exception, unchanged, when the curve cannot be read. */
[[nodiscard]] CachedVocals read_cached_vocals (const std::filesystem::path& folder, bool check_key);

} // namespace velmora
