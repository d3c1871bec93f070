#include "worker/cache/usable_checks.h"

#include "core/analysis/analysis_folder.h"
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
    if (! vocals_usable (velmora::read_analysis_manifest (folder, true)))
        return false;
    vocals.cacheDir = velmora::display_path (folder);
    vocals.published = true;
    vocals.fromCache = true;
    return true;
}

} // namespace vm_worker
