// The beat-map file: a text that reads as a map must pass the rule checks without a fault,
// write, and read back as a map that writes byte for byte the same text with the same problems.
// A text that costs more than a map of its size needs (scripts/fuzz sets the limit of one
// allocation) is a finding. A custom mutator changes the text mostly as JSON values (so that
// most mutants still read as a map, with a rate, a length or a list changed), now and then one
// of the evidence's byte arrays (base64 of gzip members whose CRC the reader checks: unpacked,
// changed and packed again as the writer does), and for the rest its bytes.

#include "core/checks/map_checks.h"
#include "core/document/beat_map_file.h"
#include "core/document/migration.h"
#include "core/document/schema_error.h"
#include "core/text/utf8.h"
#include "tests/fuzz/fuzz_json_values.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using velmora_fuzz::require;

namespace
{
    /** The steps of read_beat_map_file after the file is read. */
    std::optional<velmora::BeatMap> read_map (std::string_view text)
    {
        if (! velmora::is_valid_utf8 (text))
            return std::nullopt;
        if (text.starts_with ("\xEF\xBB\xBF"))
            text.remove_prefix (3);
        try
        {
            return velmora::beat_map_from_json (velmora::migrate_beat_map_json (velmora::parse_beat_map_text (text)));
        }
        catch (const velmora::SchemaError&)
        {
            return std::nullopt;
        }
    }

    std::vector<std::string> problem_texts (const velmora::BeatMap& map)
    {
        std::vector<std::string> texts;
        for (const auto& problem : velmora::check_beat_map (map))
            texts.push_back (velmora::problem_text (problem));
        return texts;
    }

    std::string written (const velmora::BeatMap& map)
    {
        try
        {
            return velmora::beat_map_to_text (map);
        }
        catch (const velmora::SchemaError& e)
        {
            std::fprintf (stderr, "%s\n", e.what());
            require (false, "a map that was read cannot be written");
        }
        return {};
    }
} // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator (std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned int seed)
{
    velmora_fuzz::Random random (seed);
    const std::string text (velmora_fuzz::text_of (data, size));
    for (int shrink = 0; shrink < 4; ++shrink)
    {
        auto changed = text;
        velmora_fuzz::mutateJsonText (changed, random, maxSize, shrink);
        if (changed.size() > maxSize)
            continue;
        std::memcpy (data, changed.data(), changed.size());
        return changed.size();
    }
    return LLVMFuzzerMutate (data, size, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto map = read_map (velmora_fuzz::text_of (data, size));
    if (! map)
        return 0;
    const auto problems = problem_texts (*map);

    const std::string text = written (*map);
    const auto again = read_map (text);
    require (again.has_value(), "the text written does not read as a map");
    require (written (*again) == text, "the map read back writes another text");
    require (problem_texts (*again) == problems, "the map read back has other problems");
    return 0;
}
