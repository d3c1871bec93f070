#include "core/vocals/cached_vocals.h"

#include "core/analysis/analysis_folder.h"
#include "core/hash/sha256.h"
#include "core/npy/npy_array.h"
#include "core/platform/paths.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velmora
{

namespace
{
    constexpr const char* curve_file = "singing.npy";

    [[noreturn]] void no_model()
    {
        throw std::runtime_error ("The vocals in the cache do not say which model made them.");
    }
} // namespace

CachedVocals read_cached_vocals (const std::filesystem::path& folder, bool check_key)
{
    const auto manifest = read_analysis_manifest (folder, check_key);
    if (! manifest || ! manifest->contains ("files") || ! (*manifest)["files"].is_object()
        || ! (*manifest)["files"].contains (curve_file))
        throw std::runtime_error ("The vocals in the cache are not a valid result (" + display_path (folder).string() + ").");

    CachedVocals vocals;
    if (const auto model = manifest->find ("model"); model != manifest->end())
    {
        // An empty id would leave the map's vocals naming no model, which its checks refuse.
        if (! model->is_string() || model->get_ref<const std::string&>().empty())
            no_model();
        vocals.model = model->get<std::string>();
    }
    const auto sha = manifest->find ("modelSha256");
    if (sha == manifest->end() || ! sha->is_string() || ! is_sha256_hex (sha->get_ref<const std::string&>()))
        no_model();
    vocals.model_sha256 = sha->get<std::string>();
    if (const auto fps = manifest->find ("fps"); fps != manifest->end())
    {
        if (! fps->is_number())
            no_model();
        vocals.fps = fps->get<double>();
    }

    vocals.values = read_npy (long_path (folder, 30) / curve_file).float32_values();

    if (! (vocals.fps > 0.0) || ! std::isfinite (vocals.fps))
        throw std::runtime_error ("The vocals in the cache have no frame rate.");
    if (! std::all_of (vocals.values.begin(), vocals.values.end(), [] (float v) { return std::isfinite (v); }))
        throw std::runtime_error ("The vocals in the cache hold values that are not numbers.");
    return vocals;
}

} // namespace velmora
