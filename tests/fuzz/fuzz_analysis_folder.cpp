// An analysis folder as a damaged cache or another program may leave it: the input holds its
// files, each as a line "@@NAME" followed by the file's bytes. The manifest's listed sizes are
// set to the files given (unless the input starts with "!"), so that damaged arrays and lanes
// reach the decoder. Reading the folder either refuses it with a sentence or gives finite
// arrays; decoding them either fails with a sentence or gives a map that passes the rule
// checks, as the song open requires.

#include "core/checks/map_checks.h"
#include "core/decoder/analysis_params.h"
#include "core/decoder/cached_analysis.h"
#include "core/decoder/decode_error.h"
#include "core/decoder/decode_full.h"
#include "core/params/params_error.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/temp_folder.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

using velmora_fuzz::require;

namespace
{

const std::filesystem::path& scratch_folder()
{
    static const velmora::test::TempFolder folder ("velmora-fuzz");
    return folder.path();
}

/** The files of the input by name; a name that is not a plain file name is skipped. */
std::map<std::string, std::string> files_of (std::string_view text)
{
    std::map<std::string, std::string> files;
    std::size_t at = text.find ("@@");
    while (at != std::string_view::npos)
    {
        const auto name_end = text.find ('\n', at);
        if (name_end == std::string_view::npos)
            break;
        const auto name = text.substr (at + 2, name_end - at - 2);
        const auto next = text.find ("\n@@", name_end + 1);
        const auto body_end = next == std::string_view::npos ? text.size() : next;
        if (! name.empty() && name.size() < 64 && name.find_first_of ("/\\") == std::string_view::npos && name != "." && name != "..")
            files[std::string (name)] = std::string (text.substr (name_end + 1, body_end - name_end - 1));
        at = next == std::string_view::npos ? next : next + 1;
    }
    return files;
}

void fix_listed_sizes (std::map<std::string, std::string>& files)
{
    const auto manifest = files.find ("manifest.json");
    if (manifest == files.end())
        return;
    auto json = nlohmann::json::parse (manifest->second, nullptr, false);
    if (json.is_discarded() || ! json.is_object() || ! json.contains ("files") || ! json["files"].is_object())
        return;
    for (auto& [name, entry] : json["files"].items())
        if (const auto file = files.find (name); file != files.end() && entry.is_object())
            entry["size"] = file->second.size();
    manifest->second = json.dump();
}

void put_folder (const std::map<std::string, std::string>& files)
{
    const auto& folder = scratch_folder();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator (folder, ec))
        std::filesystem::remove_all (entry.path(), ec);
    for (const auto& [name, bytes] : files)
        std::ofstream (folder / name, std::ios::binary).write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
}

bool all_finite (const std::vector<float>& values)
{
    for (const float v : values)
        if (! std::isfinite (v))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = velmora_fuzz::text_of (data, size);
    auto files = files_of (text);
    if (! text.starts_with ("!"))
        fix_listed_sizes (files);
    put_folder (files);

    velmora::CachedAnalysis analysis;
    try
    {
        analysis = velmora::read_cached_analysis (scratch_folder(), false);
    }
    catch (const velmora::DecodeError& e)
    {
        require (std::string_view (e.what()).ends_with ("."), "a refused folder without a sentence");
        return 0;
    }
    require (analysis.manifest.kind() == velmora::Json::Kind::object, "a manifest that is not an object");
    require (all_finite (analysis.beatLogits) && all_finite (analysis.downbeatLogits) && all_finite (analysis.onset)
                 && all_finite (analysis.onsetLow),
             "an array value that is not finite");

    velmora::DecodeIdentity identity;
    identity.docId = "fuzz-doc";
    identity.revisionId = "fuzz-revision";
    identity.modified = "2026-01-01T00:00:00Z";
    identity.engineName = "libvelmora";
    try
    {
        const auto params = velmora::params_for_analysis (analysis.manifest);
        const auto result = velmora::decode_full (analysis, { "/music/song.wav", std::nullopt }, params, identity,
                                                  analysis.lanes.has_value(), {}, {});
        require (velmora::check_beat_map (result.map).empty(), "a decoded map that fails the rule checks");
    }
    catch (const velmora::ParamsError& e)
    {
        require (std::string_view (e.what()).ends_with ("."), "a refused parameter set without a sentence");
    }
    catch (const std::runtime_error& e)
    {
        // The open turns any of these into its own sentence; a logic error or a failed
        // allocation goes on to end the run as a finding.
        require (std::string_view (e.what()).ends_with ("."), "a failed decode without a sentence");
    }
    return 0;
}
