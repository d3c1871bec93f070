// velmora-decode: a developer tool that decodes an analysis folder (as the helper program
// writes it; its name is not checked against the manifest's key) into a beat-map file, with
// the parameter set the manifest's views call for and the drum hits of its lanes, and prints
// one line: the number of beats and bars, the bars of each time signature, the tempo as the
// program's song facts show it and the hits of each drum-hit lane. The folder does not name
// the audio file, so the map's audio path is SONG when it is given and empty otherwise; its
// file hash is the manifest's.
// Exit status: 0 when the map was written, 1 when the folder cannot be decoded or the file
// cannot be written, 2 for a wrong command line.

#include "core/decoder/analysis_params.h"
#include "core/decoder/cached_analysis.h"
#include "core/decoder/decode_full.h"
#include "core/document/beat_map_file.h"
#include "core/json/json_error.h"
#include "core/platform/cpu_cores.h"
#include "core/songview/song_view.h"
#include "core/version/version.h"
#include "tools/tool_texts.h"

#include <algorithm>
#include <memory>
#include <exception>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace
{
    constexpr int exit_failed = 1;
    constexpr int exit_usage = 2;

    const char* const usage = "usage: velmora-decode FOLDER OUT.velmora [SONG]\n"
                              "Decodes the analysis folder FOLDER into the beat map OUT.velmora, naming SONG as its audio,\n"
                              "and prints its beats, bars, meters, tempo and hits.\n"
                              "Ends with 0 when the map was written, 1 when FOLDER cannot be decoded or the map cannot be\n"
                              "written, and 2 for a wrong command line.\n";

    std::string counted (std::size_t count, const char* one, const char* many)
    {
        return std::to_string (count) + " " + (count == 1 ? one : many);
    }

    /** "4/4 (9 bars), 3/4 (1 bar)": each time signature in the order it first appears. */
    std::string meters (const std::vector<velmora::Bar>& bars)
    {
        std::vector<std::pair<std::string, std::size_t>> seen;
        for (const auto& bar : bars)
        {
            const std::string signature = std::to_string (bar.num) + "/" + std::to_string (bar.den);
            const auto found = std::find_if (seen.begin(), seen.end(), [&] (const auto& s) { return s.first == signature; });
            if (found == seen.end())
                seen.emplace_back (signature, 1);
            else
                ++found->second;
        }
        std::string text;
        for (const auto& [signature, count] : seen)
            text += (text.empty() ? "" : ", ") + signature + " (" + counted (count, "bar", "bars") + ")";
        return text.empty() ? "no meters" : "meters " + text;
    }

    std::string lanes (const velmora::Lanes& lanes)
    {
        std::string text;
        for (const auto& lane : lanes.hits)
            text += (text.empty() ? "" : ", ") + lane.name + " " + std::to_string (lane.t.size());
        return text.empty() ? "no lanes" : "lanes " + text;
    }

    /** The "Tempo" row of the program's song facts, so that both name one figure. */
    std::string tempo (const velmora::BeatMap& map)
    {
        const auto view = velmora::make_song_view (std::make_shared<const velmora::BeatMap> (map), "", "");
        for (const auto& row : view->rows)
            if (row.label == "Tempo")
                return row.value == "unknown" ? "no tempo" : row.value;
        return "no tempo";
    }

    /** One decode thread per physical core (one when they cannot be counted), and never more
        than the processors the process may run on: the map is the same whatever the count. */
    unsigned decode_threads()
    {
        return static_cast<unsigned> (std::max (1, velmora::physical_core_count()));
    }

    std::string summary (const velmora::BeatMap& map)
    {
        return counted (map.beats->size(), "beat", "beats") + ", " + counted (map.bars->size(), "bar", "bars") + ", "
               + meters (*map.bars) + ", " + tempo (map) + ", " + lanes (*map.lanes);
    }
} // namespace

int main (int argc, char** argv)
{
    if (const bool asked = velmora_tools::asks_for_usage (argc, argv); asked || (argc != 3 && argc != 4))
        return velmora_tools::print_usage (usage, asked, exit_usage);

    try
    {
        const auto analysis = velmora::read_cached_analysis (argv[1], false);
        velmora::AudioSource audio;
        if (argc == 4)
            audio.path = argv[3];
        if (const auto* sha = analysis.manifest.find ("fileSha"); sha != nullptr && sha->kind() == velmora::Json::Kind::text)
            audio.fileSha256 = sha->as_text();
        velmora::DecodeIdentity identity;
        identity.engineName = std::string (velmora::engine_name);

        const auto result = velmora::decode_full (analysis, audio, velmora::params_for_analysis (analysis.manifest), identity,
                                                  true, {}, {}, decode_threads());
        velmora::save_beat_map (result.map, argv[2], true);
        std::cout << summary (result.map) << "\n";
        return 0;
    }
    catch (const velmora::JsonError& e)
    {
        // The analysis folder's reader passes the JSON reader's own error on.
        std::cerr << "velmora-decode: " << argv[1] << ": a file of the analysis is not valid JSON: " << velmora::json_fault_words (e)
                  << ".\n";
    }
    catch (const std::exception& e)
    {
        std::cerr << "velmora-decode: " << velmora_tools::failure_words (e) << "\n";
    }
    return exit_failed;
}
