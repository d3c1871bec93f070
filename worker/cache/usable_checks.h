#pragma once

// Whether a result folder found in the cache serves the request at hand. The folder's manifest
// comes from read_cached_manifest, which vouches for its files, their sizes and their bytes.

#include "core/json/json.h"
#include "worker/protocol/report.h"

#include <filesystem>
#include <optional>
#include <string_view>


namespace vm_worker
{

/** The manifest of a result folder in the cache (named by its analysis key) as
    velmora::read_analysis_manifest gives it with its key check on, when every file it lists
    also has the SHA-256 text the manifest records for it; nothing otherwise. A file changed at
    its own size so makes the folder unusable, as a missing file does. Never throws. */
[[nodiscard]] std::optional<velmora::Json> read_cached_manifest (const std::filesystem::path& folder) noexcept;

/** True when there is a manifest and, when `lanes` is asked for, its "files" object lists
    "lanes.json". */
[[nodiscard]] bool features_usable (const std::optional<velmora::Json>& manifest, bool lanes);

/** True when there is a manifest, it is an object and its "files" object lists "singing.npy". */
[[nodiscard]] bool vocals_usable (const std::optional<velmora::Json>& manifest);

/** Whether the vocals a run needs for this decoded audio are satisfied: always when it does not
    want vocals; otherwise when the vocals folder of `pcm_sha` and `vocals.key` under the cache
    root is usable (read_cached_manifest), in which case `vocals` gets that folder as its
    cacheDir and published and fromCache set. `vocals` is left unchanged otherwise. */
[[nodiscard]] bool vocals_cached (const std::filesystem::path& cache_root, std::string_view pcm_sha,
                                  bool wanted, VocalsResult& vocals);

} // namespace vm_worker
