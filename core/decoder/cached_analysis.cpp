#include "core/decoder/cached_analysis.h"

#include "core/analysis/analysis_folder.h"
#include "core/decoder/decode_error.h"
#include "core/files/files.h"
#include "core/npy/npy_array.h"
#include "core/platform/paths.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

namespace velmora
{

namespace
{
    Json read_json_file (const std::filesystem::path& path)
    {
        const auto bytes = read_file (path);
        return Json::parse (std::string_view (reinterpret_cast<const char*> (bytes.data()), bytes.size()), 65);
    }

    bool all_finite (const std::vector<float>& values)
    {
        return std::all_of (values.begin(), values.end(), [] (float v) { return std::isfinite (v); });
    }
} // namespace

std::vector<float> read_analysis_array (const std::filesystem::path& path)
{
    const auto array = read_npy (path);
    if (array.descr == "<f2")
        return array.float16_values();
    if (array.descr == "<f4")
        return array.float32_values();
    throw std::runtime_error ("the array is neither float16 nor float32");
}

CachedAnalysis read_cached_analysis (const std::filesystem::path& folder, bool published)
{
    const std::string shown = display_path (folder).string();

    if (! read_analysis_manifest (folder, published))
        throw DecodeError ("E_IO", shown + " is not a valid analysis result.");

    const auto place = long_path (folder, 30);
    CachedAnalysis analysis;
    try
    {
        analysis.manifest = read_json_file (place / "manifest.json");
        analysis.beatLogits = read_analysis_array (place / "beat_logits.npy");
        analysis.downbeatLogits = read_analysis_array (place / "downbeat_logits.npy");
        analysis.onset = read_analysis_array (place / "onset.npy");
        analysis.onsetLow = read_analysis_array (place / "onset_low.npy");
    }
    catch (const std::exception& e)
    {
        throw DecodeError ("E_IO", shown + " is not a valid analysis result (" + e.what() + ").");
    }

    for (const auto* values : { &analysis.beatLogits, &analysis.downbeatLogits, &analysis.onset, &analysis.onsetLow })
        if (! all_finite (*values))
            throw DecodeError ("E_IO", "The cached analysis in " + shown
                                           + " holds values that are not numbers. Delete that folder and run the analysis again.");

    const Json* files = analysis.manifest.find ("files");
    if (files != nullptr && files->find ("lanes.json") != nullptr)
    {
        try
        {
            analysis.lanes = read_lanes_file (read_json_file (place / "lanes.json"));
        }
        catch (const std::exception& e)
        {
            throw DecodeError ("E_IO", "The cached lanes in " + shown + " cannot be read (" + e.what()
                                           + "). Delete that folder and run the analysis again.");
        }
    }
    return analysis;
}

} // namespace velmora
