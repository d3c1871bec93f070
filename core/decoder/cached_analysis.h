#pragma once

// One analysis folder as the helper program published it, read into memory for the decoder.

#include "core/hits/lanes_file.h"
#include "core/json/json.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace velmora
{

/** The contents of one analysis folder. The four arrays are taken at whatever lengths the files
    have; the beat and downbeat arrays run at 50 frames a second, the onset envelopes at hop 64
    of 22050 Hz. */
struct CachedAnalysis
{
    Json manifest;                      ///< the parsed manifest.json, an object
    std::vector<float> beatLogits;      ///< beat_logits.npy
    std::vector<float> downbeatLogits;  ///< downbeat_logits.npy
    std::vector<float> onset;           ///< onset.npy, the full-band onset envelope
    std::vector<float> onsetLow;        ///< onset_low.npy, the low-band onset envelope
    /** lanes.json, present only when the manifest's "files" lists it. */
    std::optional<std::vector<LaneFileHits>> lanes;
};

/** Reads the analysis folder. `published` says whether the helper published the folder into the
    cache, in which case the manifest's "analysisKey" must equal the folder's name.
    @throws DecodeError (code "E_IO") when the folder is not a valid result, an array cannot be
    read or holds a value that is not finite, or a listed lanes file cannot be read; each
    message names the folder. Nothing in the folder is changed. */
[[nodiscard]] CachedAnalysis read_cached_analysis (const std::filesystem::path& folder, bool published);

/** The values of one .npy file of 16-bit or 32-bit floats, as 32-bit floats, refused from its
    header when it holds more than most_elements.
    @throws std::runtime_error "the array is neither float16 nor float32" for another element
    type, and whatever read_npy throws. */
[[nodiscard]] std::vector<float> read_analysis_array (const std::filesystem::path& path, std::uint64_t most_elements);

} // namespace velmora
