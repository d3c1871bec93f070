/*
 * Decides whether a cached folder can stand in for a new analysis. read_cached_manifest gives a
 * manifest only after hashing the listed files, and the usable checks then ask just whether the
 * file a request needs is listed. They therefore rely on being handed a manifest from that
 * function. vocals_cached joins both steps and fills in the vocals result on a hit.
 */
#include "worker/cache/usable_checks.h"

#include "core/analysis/analysis_folder.h"
#include "core/hash/sha256.h"
#include "core/platform/paths.h"

namespace vm_worker
{
namespace
{

bool lists_file (const velmora::Json& manifest, const char* name)
{
    const velmora::Json* files = manifest.find ("files");
    return files != nullptr && files->find (name) != nullptr;
}

} // namespace

std::optional<velmora::Json> read_cached_manifest (const std::filesystem::path& folder) noexcept
{
    // The manifest reader's own checks come first, so a folder it rejects costs no hashing.
    auto manifest = velmora::read_analysis_manifest (folder, true);
    if (! manifest)
        return std::nullopt;
    try
    {
        // A file changed at its own size passes the size check; hashing the result again costs
        // milliseconds beside an analysis.
        const auto place = velmora::long_path (folder, 30);
        for (const auto& [name, entry] : manifest->find ("files")->as_object())
        {
            // A record without a hash cannot be verified, so one such entry makes the whole folder
            // unusable.
            const velmora::Json* recorded = entry.find ("sha256");
            if (recorded == nullptr || recorded->kind() != velmora::Json::Kind::text)
                return std::nullopt;
            const auto actual = velmora::sha256_file (place / std::filesystem::path (name));
            // An empty result from hashing counts like a mismatch; the texts must match exactly,
            // letter case included.
            if (! actual || *actual != recorded->as_text())
                return std::nullopt;
        }
        return manifest;
    }
    catch (...)
    {
        // As for the manifest itself: any failure means "no usable result".
        return std::nullopt;
    }
}

bool features_usable (const std::optional<velmora::Json>& manifest, bool lanes)
{
    return manifest.has_value() && (! lanes || lists_file (*manifest, "lanes.json"));
}

bool vocals_usable (const std::optional<velmora::Json>& manifest)
{
    return manifest.has_value() && lists_file (*manifest, "singing.npy");
}

bool vocals_cached (const std::filesystem::path& cache_root, std::string_view pcm_sha, bool wanted, VocalsResult& vocals)
{
    // True here means nothing is left to compute, not that a folder was found, so `vocals` stays
    // untouched.
    if (! wanted)
        return true;
    // `vocals.key` must be set before the call, as it selects the folder.
    const std::filesystem::path folder = velmora::analysis_folder (cache_root, pcm_sha, vocals.key);
    if (! vocals_usable (read_cached_manifest (folder)))
        return false;
    vocals.cacheDir = velmora::display_path (folder);
    vocals.published = true;
    vocals.fromCache = true;
    return true;
}

} // namespace vm_worker
