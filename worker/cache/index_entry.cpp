/*
 * Keeps a small JSON entry per audio file that leads from the hash of its bytes to the hash of its
 * decoded audio. Reading treats every failure as a miss, and record_index_entry turns a failed
 * write into a warning, so a broken index costs a decode and not the analysis.
 */
#include "worker/cache/index_entry.h"

#include "core/files/files.h"
#include "worker/cache/cache_errors.h"
#include "worker/cache/cache_layout.h"
#include "worker/protocol/request.h"

#include <nlohmann/json.hpp>

namespace vm_worker
{

std::optional<std::string> find_index_entry (const std::filesystem::path& cache_root, std::string_view file_sha) noexcept
{
    try
    {
        const std::vector<unsigned char> bytes = velmora::read_file (index_entry_path (cache_root, file_sha));
        // With exceptions switched off, malformed text gives a discarded value, which the
        // is_object test below turns away. Comments in the JSON count as errors.
        const auto entry = nlohmann::ordered_json::parse (bytes.begin(), bytes.end(), nullptr, false, false);
        if (! entry.is_object())
            return std::nullopt;
        const auto found = entry.find ("pcmSha");
        if (found == entry.end() || ! found->is_string())
            return std::nullopt;
        std::string pcm_sha = found->get<std::string>();
        if (! is_sha256_hex (pcm_sha))
            return std::nullopt;
        return pcm_sha;
    }
    catch (const std::exception&)
    {
        // A missing file ends here when read_file throws; the function is noexcept, so an escaping
        // exception would end the program.
        return std::nullopt;
    }
}

void write_index_entry (const std::filesystem::path& cache_root, std::string_view file_sha, std::string_view pcm_sha)
{
    const std::filesystem::path path = index_entry_path (cache_root, file_sha);
    std::filesystem::create_directories (path.parent_path());

    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["pcmSha"] = std::string (pcm_sha);
    // Replaced as a whole, so a reader meets the old entry or the new one, never a part.
    velmora::write_file_atomically (path, entry.dump(), false);
}

void record_index_entry (const std::filesystem::path& cache_root, std::string_view file_sha,
                         std::string_view pcm_sha, std::vector<std::string>& warnings)
{
    try
    {
        write_index_entry (cache_root, file_sha, pcm_sha);
    }
    catch (const std::exception& error)
    {
        warnings.push_back ("The index entry of this file could not be written (" + describe_exception (error)
                            + "). The result is in place; the next run decodes the file again to find it.");
    }
}

} // namespace vm_worker
