#pragma once

// Whether a result folder found in the cache serves the request at hand. The folder's manifest
// comes from velmora::read_analysis_manifest, which already vouches for its files and sizes.

#include "worker/protocol/report.h"

#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vm_worker
{

/** True when there is a manifest and, when `lanes` is asked for, its "files" object lists
    "lanes.json". */
[[nodiscard]] bool features_usable (const std::optional<nlohmann::json>& manifest, bool lanes);

/** True when there is a manifest, it is an object and its "files" object lists "singing.npy". */
[[nodiscard]] bool vocals_usable (const std::optional<nlohmann::json>& manifest);

/** Whether the vocals a run needs for this decoded audio are satisfied: always when it does not
    want vocals; otherwise when the vocals folder of `pcm_sha` and `vocals.key` under the cache
    root is usable (key check on), in which case `vocals` gets that folder as its cacheDir and
    published and fromCache set. `vocals` is left unchanged otherwise. */
[[nodiscard]] bool vocals_cached (const std::filesystem::path& cache_root, std::string_view pcm_sha,
                                  bool wanted, VocalsResult& vocals);

} // namespace vm_worker
