/*
 * Turns payloads into files with a size and SHA-256 record each, gathered in a `files` object that
 * the caller places in the manifest, where read_cached_manifest later compares the hashes with the
 * bytes on disk.
 */
#include "worker/cache/result_files.h"

#include "core/files/files.h"
#include "core/hash/sha256.h"
#include "core/version/version.h"

namespace vm_worker
{

std::string worker_version()
{
    return std::string (velmora::library_version()) + "+cpp";
}

std::string model_id (std::string_view sha256)
{
    return std::string (sha256.substr (0, 8));
}

void write_result_file (const std::filesystem::path& folder, const std::string& name,
                        std::span<const unsigned char> bytes, nlohmann::ordered_json& files)
{
    // Comes before the entry is made, so a throw here leaves no record of a file that was not
    // written.
    velmora::write_new_file (folder / name, bytes.data(), bytes.size());
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["size"] = static_cast<std::uint64_t> (bytes.size());
    entry["sha256"] = velmora::sha256_hex (bytes);
    files[name] = std::move (entry);
}

void write_manifest (const std::filesystem::path& folder, const nlohmann::ordered_json& manifest)
{
    velmora::write_file_atomically (folder / "manifest.json", manifest.dump (2), false);
}

} // namespace vm_worker
