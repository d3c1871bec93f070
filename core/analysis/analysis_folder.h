#pragma once

// The rules both programs apply to an analysis folder in the cache: the key that names it, its
// place under the cache root and the checks that make its manifest usable.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmora
{

/** "cfe2" for an analysis of 1 view, "cfe3" for one of 3 views.
    @throws std::invalid_argument "An analysis has 1 or 3 views, not <views>." for any other count. */
[[nodiscard]] std::string frontend_version (std::int32_t views);

/** The analysis key: frontend version, "-cft5-", and the first 8 characters of the model file's
    SHA-256 text (all of it when shorter), for example "cfe3-cft5-0123abcd".
    @throws std::invalid_argument as frontend_version does. */
[[nodiscard]] std::string analysis_key (std::string_view model_sha256, std::int32_t views);

/** cache_root / ("pcm-" + pcm_sha) / key, the two texts taken as path components as they stand. */
[[nodiscard]] std::filesystem::path analysis_folder (const std::filesystem::path& cache_root,
                                                     std::string_view pcm_sha,
                                                     std::string_view key);

/** The folder's manifest.json, parsed as strict JSON, when the folder is usable: the manifest is
    an object; with `require_key`, its "analysisKey" text equals the folder's name; its "files"
    object lists files that all exist beside it with exactly the listed "size" in bytes. Nothing
    otherwise. Never throws. */
[[nodiscard]] std::optional<nlohmann::json> read_analysis_manifest (const std::filesystem::path& folder,
                                                                    bool require_key) noexcept;

} // namespace velmora
