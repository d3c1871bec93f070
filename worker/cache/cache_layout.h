#pragma once

// Where things live under a cache root: "pcm-<pcmSha>/<key>" result folders, "index/<fileSha>.json"
// entries, "locks/<fileSha>-<key>.lock" files and "tmp/<unique name>" staging folders.

#include <filesystem>
#include <string>
#include <string_view>

namespace vm_worker
{

/** cache_root / "index" / (file_sha + ".json"). */
[[nodiscard]] std::filesystem::path index_entry_path (const std::filesystem::path& cache_root, std::string_view file_sha);

/** cache_root / "locks" / (file_sha + "-" + analysis_key + ".lock"). */
[[nodiscard]] std::filesystem::path analysis_lock_path (const std::filesystem::path& cache_root,
                                                        std::string_view file_sha,
                                                        std::string_view analysis_key);

/** cache_root / "tmp": staging folders and results moved aside. */
[[nodiscard]] std::filesystem::path cache_tmp_folder (const std::filesystem::path& cache_root);

/** The vocals key: "cvo1-" and the first 8 characters of the singing model's SHA-256 (all of it
    when shorter). */
[[nodiscard]] std::string vocals_key (std::string_view model_sha256);

/** A name no other entry of "tmp" has: this process's id in decimal, "-", the milliseconds since
    1970-01-01 00:00 UTC on the system clock in decimal (signed), "-", and 8 lower-case hex digits
    from this thread's random generator. */
[[nodiscard]] std::string unique_entry_name();

} // namespace vm_worker
