#include "core/decoder/cached_analysis.h"

#include "core/analysis/analysis_folder.h"
#include "core/decoder/decode_error.h"
#include "core/document/beat_map_file.h"
#include "core/document/document_texts.h"
#include "core/files/files.h"
#include "core/json/read_budget.h"
#include "core/npy/npy_array.h"
#include "core/platform/paths.h"
#include "core/text/utf8.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

namespace velmora
{

namespace
{
    std::string_view as_text (const std::vector<std::uint8_t>& bytes)
    {
        return { reinterpret_cast<const char*> (bytes.data()), bytes.size() };
    }

    // Texts of these files reach the map (lane names, the manifest's fields), and a map holding
    // a text that is not UTF-8 could never be saved, so such a file is refused as damaged.
    // The JSON files of one result share one budget, as a map's records do; its arrays are read
    // as their files hold them, byte for byte, so they cannot grow past what the disk holds.
    Json read_json_file (const std::filesystem::path& path, ReadBudget& budget)
    {
        const auto bytes = read_file (path);
        const std::string name = path.filename().string();
        if (! is_valid_utf8 (as_text (bytes)))
            throw std::runtime_error (name + " is not UTF-8 text");
        Json value;
        try
        {
            value = Json::parse (as_text (bytes), 65, budget);
        }
        catch (const ReadBudgetError&)
        {
            throw std::runtime_error (name + " would take the reading past " + std::to_string (beat_map_read_budget_mib)
                                      + " MiB of memory");
        }
        if (find_invalid_text (value, name))
            throw std::runtime_error (name + " holds a text that is not UTF-8");
        return value;
    }

    /** False only for a manifest that was read and is not UTF-8; one that cannot be read is
        left to the manifest check. */
    bool manifest_is_utf8 (const std::filesystem::path& place)
    {
        try
        {
            return is_valid_utf8 (as_text (read_file (place / "manifest.json")));
        }
        catch (const FileError&)
        {
            return true;
        }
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

    const auto place = long_path (folder, 30);
    // Before the manifest check, whose JSON library refuses such bytes without saying why.
    if (! manifest_is_utf8 (place))
        throw DecodeError ("E_IO", "The cached analysis in " + shown
                                       + " holds text that is not UTF-8. Delete that folder and run the analysis again.");
    if (! read_analysis_manifest (folder, published))
        throw DecodeError ("E_IO", shown + " is not a valid analysis result.");

    CachedAnalysis analysis;
    ReadBudget budget (beat_map_read_budget);
    try
    {
        analysis.manifest = read_json_file (place / "manifest.json", budget);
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
            analysis.lanes = read_lanes_file (read_json_file (place / "lanes.json", budget));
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
