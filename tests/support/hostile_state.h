#pragma once

// Test support: saved plug-in states built from the texts of their records, so that a test or a
// benchmark can put into a map's records what the program's writer never would, and pack them as
// the writer does.

#include "app/state/UiBlock.h"
#include "core/beatmap/beat_map.h"
#include "core/codec/gzip.h"
#include "tests/support/dense_map.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora::test
{

/** The JSON texts of a state's three records: the map without its evidence and lanes (null in
    their places), the evidence, and the lanes. */
struct StateTexts
{
    std::string map;
    std::string evidence;
    std::string lanes;
};

inline StateTexts state_texts (const BeatMap& map)
{
    auto bare = map;
    bare.evidence = std::make_shared<const Evidence>();
    bare.lanes = std::make_shared<const Lanes>();
    auto document = bare.to_json();
    document.set ("evidence", Json());
    document.set ("lanes", Json());
    return { document.dump(), map.evidence->to_json().dump(), map.lanes->to_json().dump() };
}

inline std::vector<std::uint8_t> bytes_of (const std::string& text)
{
    return { text.begin(), text.end() };
}

/** The chunk a host would hold: the container of the three records, zipped as the writer zips
    them, then a UI block. */
inline std::vector<std::uint8_t> state_chunk (const StateTexts& texts)
{
    const std::vector<std::vector<std::uint8_t>> records { encode_binary (bytes_of (texts.map)), bytes_of (texts.evidence),
                                                           encode_binary (bytes_of (texts.lanes)) };
    std::vector<std::uint8_t> out { 'V', 'L', 'M', 'R', 1, 0, 0, 0, 3, 0, 0, 0 };
    for (const auto& record : records)
    {
        for (int i = 0; i < 8; ++i)
            out.push_back (static_cast<std::uint8_t> (std::uint64_t (record.size()) >> (8 * i)));
        out.insert (out.end(), record.begin(), record.end());
    }
    const auto ui = vm_app::writeUiBlock ({}, {});
    out.insert (out.end(), ui.begin(), ui.end());
    return out;
}

} // namespace velmora::test
