#include "core/decoder/cached_analysis.h"

#include "core/analysis/analysis_folder.h"
#include "core/beatmap/evidence.h"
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
    // The JSON files of one result share one budget, as a map's records do, and a text longer
    // than what is left of it is not read at all; its arrays are read no further than their
    // headers' counts, which the manifest bounds.
    Json read_json_file (const std::filesystem::path& path, ReadBudget& budget)
    {
        const std::string name = path.filename().string();
        auto read = read_regular_file (path, static_cast<std::size_t> (budget.left()));
        if (read.outcome == RegularFileRead::Outcome::too_large)
            throw std::runtime_error (name + " would take the reading past " + std::to_string (beat_map_read_budget_mib)
                                      + " MiB of memory");
        if (read.outcome != RegularFileRead::Outcome::read)
            throw FileError (read.message);
        const auto& bytes = read.bytes;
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

    /** The most elements an array of the result may hold: the manifest's count when it gives
        one (read_analysis_manifest has checked the headers against it), else what the longest
        song a map admits has at the array's rate. */
    std::uint64_t most_elements (const Json& manifest, const char* count_key, double rate_hz)
    {
        if (const Json* count = manifest.find (count_key); count != nullptr && count->kind() == Json::Kind::whole)
            return static_cast<std::uint64_t> (count->as_int());
        return static_cast<std::uint64_t> (std::ceil (evidence_longest_song_seconds * rate_hz)) + 4;
    }

    bool all_finite (const std::vector<float>& values)
    {
        return std::all_of (values.begin(), values.end(), [] (float v) { return std::isfinite (v); });
    }
} // namespace

std::vector<float> read_analysis_array (const std::filesystem::path& path, std::uint64_t most_elements)
{
    const auto array = read_npy (path, most_elements);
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
    // One budget for the manifest and lanes.json, read once each.
    ReadBudget budget (beat_map_read_budget);
    bool not_utf8 = false;
    auto manifest = read_analysis_manifest (folder, published, budget, &not_utf8);
    if (not_utf8)
        throw DecodeError ("E_IO", "The cached analysis in " + shown
                                       + " holds text that is not UTF-8. Delete that folder and run the analysis again.");
    if (! manifest)
        throw DecodeError ("E_IO", shown + " is not a valid analysis result.");
    if (find_invalid_text (*manifest, "manifest.json"))
        throw DecodeError ("E_IO", shown + " is not a valid analysis result (manifest.json holds a text that is not UTF-8).");

    CachedAnalysis analysis;
    analysis.manifest = std::move (*manifest);
    try
    {
        const auto frames = most_elements (analysis.manifest, "nFrames", 50.0);
        const auto onset_frames = most_elements (analysis.manifest, "onsetFrames", 22050.0 / 64.0);
        analysis.beatLogits = read_analysis_array (place / "beat_logits.npy", frames);
        analysis.downbeatLogits = read_analysis_array (place / "downbeat_logits.npy", frames);
        analysis.onset = read_analysis_array (place / "onset.npy", onset_frames);
        analysis.onsetLow = read_analysis_array (place / "onset_low.npy", onset_frames);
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
