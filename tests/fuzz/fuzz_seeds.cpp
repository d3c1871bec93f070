// Makes the seeds of the targets whose inputs are made to cost memory: a saved plug-in state
// for fuzz_host_state and a map file for fuzz_beat_map_round_trip, each built from a map file
// given on the command line with one hostile shape added: an unknown member holding a long list
// of zeros (in the map or in its lanes), nested lists, many keys, long numbers, the same names in
// many objects, many members at the top of a record, a byte array of the evidence or a curve
// that unpacks to far more than its count, or evidence whose rates or song length make room for
// far more frames than a real song has. Each shape comes small, which
// reads at once, and, where the input can hold it, at the size that once cost a host its
// memory; those last ones are named "bomb-" and stay findings until the readers refuse them.
// And settings files for fuzz_settings_file whose one long value makes them as long as the
// target's inputs may be.
//
// Usage: fuzz_seeds MAP_FILE FOLDER (writes FOLDER/fuzz_host_state,
// FOLDER/fuzz_beat_map_round_trip and FOLDER/fuzz_settings_file)

#include "core/codec/base64.h"
#include "core/codec/gzip.h"
#include "core/json/json.h"
#include "tests/fuzz/fuzz_state_chunk.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>

namespace
{

using velmora::Json;

std::string zeros (std::size_t count)
{
    std::string text = "[";
    text.reserve (2 * count + 1);
    for (std::size_t i = 0; i < count; ++i)
        text += i == 0 ? "0" : ",0";
    return text + "]";
}

/** count whole numbers of 20 digits in a list: 21 bytes a number as read, 22 as the processor
    writes them again (", " between them). */
std::string twentyDigits (std::size_t count)
{
    const std::string one = "1" + std::string (19, '0');
    std::string text = "[";
    text.reserve (count * 21 + 2);
    for (std::size_t i = 0; i < count; ++i)
        text += (i == 0 ? "" : ",") + one;
    return text + "]";
}

/** copies lists of depth lists each, in one list: the map object and that list leave 62 of the
    reader's 64 levels. */
std::string nested (std::size_t depth, std::size_t copies)
{
    const auto one = std::string (depth, '[') + "0" + std::string (depth, ']');
    std::string text = "[";
    for (std::size_t i = 0; i < copies; ++i)
        text += (i == 0 ? "" : ",") + one;
    return text + "]";
}

std::string keys (std::size_t count)
{
    std::string text = "{";
    for (std::size_t i = 0; i < count; ++i)
        text += (i == 0 ? "\"k" : ",\"k") + std::to_string (i) + "\":0";
    return text + "}";
}

/** A whole number of the most digits the reader takes (4300), and a fraction and an exponent of
    digits digits each, within the double range. */
std::string longNumbers (std::size_t digits)
{
    const std::string zeros (digits, '0');
    return "[1" + std::string (4299, '0') + ",1." + zeros + "1,1e-" + zeros + "1]";
}

/** An object's compact text with the member "zz" added at its end. */
std::string withMember (const std::string& object, const std::string& value)
{
    const auto inside = object.substr (0, object.size() - 1);
    return inside + (inside.size() > 1 ? "," : "") + "\"zz\":" + value + "}";
}

/** A byte array of count zero bytes as the document writer writes it. */
std::string zeroField (std::size_t count)
{
    const std::vector<std::uint8_t> bytes (count, 0);
    return velmora::base64_encode (velmora::encode_binary (bytes));
}

/** The evidence with its four per-frame arrays of frames bytes each, all counts saying so. */
Json fullEvidence (Json evidence, std::int64_t frames)
{
    const Json field (zeroField (static_cast<std::size_t> (frames)));
    evidence.set ("nFrames", Json (frames));
    evidence.set ("beat", field);
    evidence.set ("downbeat", field);
    auto& onset = *evidence.find ("onset");
    onset.set ("n", Json (frames));
    onset.find ("full")->set ("data", field);
    onset.find ("low")->set ("data", field);
    return evidence;
}

/** The same names names of 16 characters in each of objects objects: distinct only within an
    object, so they pack well. */
std::string repeatedNames (std::size_t objects, std::size_t names)
{
    std::string one = "{";
    for (std::size_t k = 0; k < names; ++k)
    {
        const auto digits = std::to_string (k);
        one += (k == 0 ? "\"" : ",\"") + std::string (16 - digits.size(), 'n') + digits + "\":0";
    }
    one += "}";
    std::string text = "[";
    for (std::size_t i = 0; i < objects; ++i)
        text += (i == 0 ? "" : ",") + one;
    return text + "]";
}

/** An object's compact text with count members of distinct 16-character names at its end. */
std::string withMembers (const std::string& object, std::size_t count)
{
    auto text = object.substr (0, object.size() - 1);
    for (std::size_t k = 0; k < count; ++k)
    {
        const auto digits = std::to_string (k);
        text += (text.size() > 1 ? ",\"" : "\"") + std::string (16 - digits.size(), 'm') + digits + "\":0";
    }
    return text + "}";
}

/** The evidence with rates far beyond the analysis's, so that a song of seconds has room for its
    frames and values. */
Json fastEvidence (Json evidence, std::int64_t frames)
{
    evidence = fullEvidence (std::move (evidence), frames);
    evidence.set ("fps", Json (2.0e7));
    auto& onset = *evidence.find ("onset");
    onset.set ("sampleRate", Json (std::int64_t (2'000'000'000)));
    onset.set ("hop", Json (std::int64_t (1)));
    return evidence;
}

/** The map with its song's length declared as seconds. */
std::string withSongSeconds (const std::string& map, double seconds)
{
    auto document = Json::parse (map, 65);
    document.find ("source")->set ("durationSec", Json (seconds));
    return document.dump();
}

/** The evidence with a novelty curve of one time whose values unpack to bytes bytes. */
Json longNovelty (Json evidence, std::size_t bytes)
{
    Json::Object novelty;
    novelty.emplace_back ("t", Json (Json::List { Json (0.0) }));
    novelty.emplace_back ("v", Json (zeroField (bytes)));
    evidence.set ("novelty", Json (std::move (novelty)));
    return evidence;
}

/** The evidence with a beat array of bytes bytes against the frame count it has. */
Json longBeat (Json evidence, std::size_t bytes)
{
    evidence.set ("beat", Json (zeroField (bytes)));
    return evidence;
}

struct Shape
{
    std::string name;
    std::string map;      ///< the map document without its evidence and lanes, compact
    std::string evidence; ///< compact
    std::string lanes;    ///< compact
    bool fileToo = true;  ///< whether a map file of it fits the target's input
};

void write (const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
    if (! out)
        throw std::runtime_error ("fuzz_seeds: " + path.string() + " could not be written.");
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: fuzz_seeds MAP_FILE FOLDER" << std::endl;
        return 2;
    }
    try
    {
        std::ifstream in (argv[1], std::ios::binary);
        const std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        auto document = Json::parse (text, 65);
        const auto evidence = *document.find ("evidence");
        const auto lanes = *document.find ("lanes");
        document.set ("evidence", Json());
        document.set ("lanes", Json());
        const auto map = document.dump();
        const auto plainEvidence = evidence.dump();
        const auto plainLanes = lanes.dump();

        // 12.5 million zeros are 25 MB of text, inside the 24 MiB a state's record may unpack to.
        const std::size_t bombZeros = 12'500'000;
        // A state's record of 48 MiB at most unpacked, and the map's own written again: numbers
        // whose record, as the processor writes it, ends just within that and just past it.
        const std::size_t recordLimit = std::size_t (48) << 20;
        const auto writtenMap = Json::parse (withMember (map, "[]"), 65).dump().size();
        const auto numbersWithin = (recordLimit - writtenMap) / 22;
        const std::vector<Shape> shapes {
            { "map-zeros", withMember (map, zeros (20'000)), plainEvidence, plainLanes },
            { "lanes-zeros", map, plainEvidence, withMember (plainLanes, zeros (20'000)) },
            { "map-nested-lists", withMember (map, nested (60, 500)), plainEvidence, plainLanes },
            { "map-many-keys", withMember (map, keys (5'000)), plainEvidence, plainLanes },
            { "map-long-numbers", withMember (map, longNumbers (20'000)), plainEvidence, plainLanes },
            { "evidence-long-beat", map, longBeat (evidence, 1 << 20).dump(), plainLanes },
            { "bomb-map-zeros", withMember (map, zeros (bombZeros)), plainEvidence, plainLanes, false },
            { "bomb-map-and-lanes-zeros", withMember (map, zeros (bombZeros)), plainEvidence,
              withMember (plainLanes, zeros (bombZeros)), false },
            { "bomb-evidence-kept", map, fullEvidence (evidence, std::int64_t (1) << 28).dump(), plainLanes },
            { "bomb-evidence-refused", map, longBeat (evidence, std::size_t (250) << 20).dump(), plainLanes },
            { "map-repeated-names", withMember (map, repeatedNames (20, 200)), plainEvidence, plainLanes },
            { "lanes-top-members", map, plainEvidence, withMembers (plainLanes, 5'000) },
            { "evidence-fast-rates", map, fastEvidence (evidence, 4'000).dump(), plainLanes },
            { "evidence-long-song", withSongSeconds (map, 6.0e6), fullEvidence (evidence, 4'000).dump(), plainLanes },
            { "evidence-long-novelty", map, longNovelty (evidence, 1 << 20).dump(), plainLanes },
            // The names' shapes at full size (976 objects of 1,024 names, 280 k top-level members)
            // are accepted at under 0.4 s in bench_state_bombs, but take 14 and 53 s through the
            // sanitised and instrumented target, past its 25 s limit: they are kept at the sizes above.
            { "bomb-evidence-fast-rates", map, fastEvidence (evidence, std::int64_t (1) << 28).dump(), plainLanes },
            { "bomb-evidence-long-song", withSongSeconds (map, 6.0e6), fullEvidence (evidence, std::int64_t (1) << 28).dump(),
              plainLanes },
            { "bomb-evidence-long-novelty", map, longNovelty (evidence, std::size_t (256) << 20).dump(), plainLanes },
            // A member of the evidence or the lanes sits one level deeper in a file than in its
            // record: nested to the file's 64 levels, and one past them.
            { "evidence-nested-at-the-edge", map, withMember (plainEvidence, nested (61, 1)), plainLanes },
            { "evidence-nested-past-the-edge", map, withMember (plainEvidence, nested (62, 1)), plainLanes },
            { "lanes-nested-at-the-edge", map, plainEvidence, withMember (plainLanes, nested (61, 1)) },
            { "lanes-nested-past-the-edge", map, plainEvidence, withMember (plainLanes, nested (62, 1)) },
            { "map-numbers-written-within-the-record", withMember (map, twentyDigits (numbersWithin - 4)), plainEvidence,
              plainLanes, false },
            { "map-numbers-written-past-the-record", withMember (map, twentyDigits (numbersWithin + 4)), plainEvidence,
              plainLanes, false },
        };

        const std::filesystem::path folder (argv[2]);
        const auto stateFolder = folder / "fuzz_host_state";
        const auto fileFolder = folder / "fuzz_beat_map_round_trip";
        std::filesystem::create_directories (stateFolder);
        std::filesystem::create_directories (fileFolder);
        const std::string ui = R"({"sideWidth":300,"sideCollapsed":false,"laneHeight":0,"listHeight":0,"hitsHidden":false})";
        for (const auto& shape : shapes)
        {
            const auto chunk = velmora_fuzz::makeChunk (shape.map, shape.evidence, shape.lanes, ui);
            write (stateFolder / shape.name, velmora_fuzz::textOf (chunk));
            if (! shape.fileToo)
                continue;
            auto whole = Json::parse (shape.map, 65);
            whole.set ("evidence", Json::parse (shape.evidence, 65));
            whole.set ("lanes", Json::parse (shape.lanes, 65));
            write (fileFolder / (shape.name + ".velmora"), whole.dump());
        }

        // Settings files of one long value: the 450 KB one that reached the target cut short
        // when inputs were 16 KiB, and ones of the longest length that is read and a byte more.
        const auto settingsFolder = folder / "fuzz_settings_file";
        std::filesystem::create_directories (settingsFolder);
        const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n"
                                 "  <VALUE name=\"nudgeSeconds\" val=\"0.5\"/>\r\n  <VALUE name=\"exportFolder\" val=\"";
        const std::string tail = "\"/>\r\n</PROPERTIES>\r\n";
        for (const auto& [name, bytes] : { std::pair<const char*, std::size_t> { "long-value", 450'000 },
                                           { "at-the-bound", std::size_t (1) << 20 }, { "past-the-bound", (std::size_t (1) << 20) + 1 } })
            write (settingsFolder / name, head + std::string (bytes - head.size() - tail.size(), 'a') + tail);
    }
    catch (const std::exception& error)
    {
        std::cerr << "fuzz_seeds: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
