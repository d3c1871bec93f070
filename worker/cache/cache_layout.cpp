/*
 * Composes the names and paths used under a cache root; nothing is created on disk here.
 */
#include "worker/cache/cache_layout.h"

#include "core/files/files.h"
#include "worker/cache/process_checks.h"

#include <chrono>

namespace vm_worker
{

std::filesystem::path index_entry_path (const std::filesystem::path& cache_root, std::string_view file_sha)
{
    return cache_root / "index" / (std::string (file_sha) + ".json");
}

std::filesystem::path analysis_lock_path (const std::filesystem::path& cache_root,
                                          std::string_view file_sha,
                                          std::string_view analysis_key)
{
    // The key is part of the name, so two different analyses of one file take different locks,
    // while the index has a single entry per file.
    return cache_root / "locks" / (std::string (file_sha) + "-" + std::string (analysis_key) + ".lock");
}

std::filesystem::path cache_tmp_folder (const std::filesystem::path& cache_root)
{
    return cache_root / "tmp";
}

std::string vocals_key (std::string_view model_sha256)
{
    // substr shortens the count to what is there: "0123456789ab" gives "cvo1-01234567", and an
    // empty hash gives just "cvo1-".
    return "cvo1-" + std::string (model_sha256.substr (0, 8));
}

std::string unique_entry_name()
{
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds> (since_epoch).count();
    // The id separates running processes, the time separates runs that reuse an id, and the suffix
    // separates calls within one millisecond.
    return std::to_string (current_process_id()) + "-" + std::to_string (milliseconds) + "-" + velmora::temp_suffix();
}

} // namespace vm_worker
