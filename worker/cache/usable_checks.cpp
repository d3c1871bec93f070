#include "worker/cache/usable_checks.h"

#include "core/analysis/analysis_folder.h"
#include "core/hash/sha256.h"
#include "core/platform/paths.h"

namespace vm_worker
{
namespace
{

bool lists_file (const nlohmann::json& manifest, const char* name)
{
    if (! manifest.is_object())
        return false;
    const auto files = manifest.find ("files");
    return files != manifest.end() && files->is_object() && files->contains (name);
}

} // namespace

std::optional<nlohmann::json> read_cached_manifest (const std::filesystem::path& folder) noexcept
{
    auto manifest = velmora::read_analysis_manifest (folder, true);
    if (! manifest)
        return std::nullopt;
    try
    {
        // A file changed at its own size passes the size check; hashing the result again costs
        // milliseconds beside an analysis.
        const auto place = velmora::long_path (folder, 30);
        for (const auto& [name, entry] : (*manifest)["files"].items())
        {
            const auto recorded = entry.find ("sha256");
            if (recorded == entry.end() || ! recorded->is_string())
                return std::nullopt;
            const auto actual = velmora::sha256_file (place / std::filesystem::path (name));
            if (! actual || *actual != recorded->get_ref<const std::string&>())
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

bool features_usable (const std::optional<nlohmann::json>& manifest, bool lanes)
{
    return manifest.has_value() && (! lanes || lists_file (*manifest, "lanes.json"));
}

bool vocals_usable (const std::optional<nlohmann::json>& manifest)
{
    return manifest.has_value() && lists_file (*manifest, "singing.npy");
}

bool vocals_cached (const std::filesystem::path& cache_root, std::string_view pcm_sha, bool wanted, VocalsResult& vocals)
{
    if (! wanted)
        return true;
    const std::filesystem::path folder = velmora::analysis_folder (cache_root, pcm_sha, vocals.key);
    if (! vocals_usable (read_cached_manifest (folder)))
        return false;
    vocals.cacheDir = velmora::display_path (folder);
    vocals.published = true;
    vocals.fromCache = true;
    return true;
}

} // namespace vm_worker
