#pragma once

// The rules both programs apply to an analysis folder in the cache: the key that names it, its
// place under the cache root and the checks that make its manifest usable.

#include "core/document/beat_map_file.h"
#include "core/json/json.h"
#include "core/json/read_budget.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

/** The memory reading one analysis result may take: its manifest and lanes.json, as a map's. */
inline constexpr std::uint64_t analysis_read_budget = beat_map_read_budget;

/** The folder's manifest.json, read once with the program's own JSON reader charging budget,
    when the folder is usable: the manifest is an object; with `require_key`, its "analysisKey"
    text equals the folder's name; its "files" object lists files that all exist beside it with
    exactly the listed "size" in bytes; and the arrays of a result it lists hold what it says
    (their headers' counts its "nFrames" and "onsetFrames", which a song of its "durationSec",
    at most twelve hours, may have; only the headers are read). Nothing otherwise, and
    *not_utf8 is set when the manifest is not UTF-8 text. A folder whose parts disagree is so
    as unusable as one whose file was cut short. Never throws. */
[[nodiscard]] std::optional<Json> read_analysis_manifest (const std::filesystem::path& folder, bool require_key,
                                                          ReadBudget& budget, bool* not_utf8 = nullptr) noexcept;

/** As above, within a budget of its own (analysis_read_budget). */
[[nodiscard]] std::optional<Json> read_analysis_manifest (const std::filesystem::path& folder, bool require_key) noexcept;

} // namespace velmora
