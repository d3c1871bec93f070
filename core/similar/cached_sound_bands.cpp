/*
 * Locates an earlier analysis of a map's song by deriving its cache folder from two digests and a
 * view count. Both digests are filtered before a path is built from them. The first folder whose
 * manifest lists the band file is returned.
 */
#include "core/similar/cached_sound_bands.h"

#include "core/analysis/analysis_folder.h"
#include "core/beatmap/beat_map.h"
#include "core/hash/sha256.h"

#include <cstdint>
#include <string>

namespace velmora
{

namespace
{
    const std::string band_file = "mel_bands.npy";

    std::optional<std::string> digest (const std::optional<std::string>& text)
    {
        if (text && is_sha256_hex (*text))
            return text;
        return std::nullopt;
    }

    bool holds_bands (const std::filesystem::path& folder)
    {
        const auto manifest = read_analysis_manifest (folder, true);
        if (! manifest)
            return false;
        const Json* files = manifest->find ("files");
        return files != nullptr && files->find (band_file) != nullptr;
    }
} // namespace

std::optional<std::filesystem::path> find_cached_sound_bands (const BeatMap& map, const std::filesystem::path& cache_root)
{
    const auto pcm_sha = digest (map.source.pcmSha256);
    // Without an engine there is no model digest, so the check below also guarantees that
    // map.engine can be dereferenced after it.
    const auto model_sha = map.engine != nullptr ? digest (map.engine->modelSha256) : std::nullopt;
    if (! pcm_sha || ! model_sha || cache_root.empty())
        return std::nullopt;

    const std::int32_t own_views = map.engine->frontendVer == frontend_version (1) ? 1 : 3;
    // 4 - own_views turns 1 into 3 and 3 into 1, so the second pass tries the other count.
    for (const std::int32_t views : { own_views, 4 - own_views })
    {
        try
        {
            auto folder = analysis_folder (cache_root, *pcm_sha, analysis_key (*model_sha, views));
            if (holds_bands (folder))
                return folder;
        }
        catch (const std::exception&)
        {
            // A view count that cannot be tried only moves on to the next.
        }
    }
    return std::nullopt;
}

} // namespace velmora
