#pragma once

// Reading the drum-hit candidates that the analysis helper leaves in an analysis folder's
// lanes.json (schema "velmora.lanes", version 1).

#include "core/json/json.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

/** One lane as the lanes file holds it: hit times in seconds and one strength per time, both
    in file order. */
struct LaneFileHits
{
    std::string name;
    std::vector<double> t;
    std::vector<double> strength;
};

/** The lanes of a parsed lanes file, in the order of its "lanes" members (a name that appears
    twice gives two entries). Order, range and finiteness of the numbers are not checked.
    @throws std::invalid_argument "not a velmora.lanes file of version 1", "'lanes'", or what
    read_lane_numbers throws, or "lane '<name>' has <n> times and <m> strengths". */
[[nodiscard]] std::vector<LaneFileHits> read_lanes_file (const Json& file);

/** The numbers of one lane under `key` ("t" or "strength"); whole numbers are taken as doubles.
    @throws std::invalid_argument "'<key>'" when the lane is no object or the member is missing
    or no list, and "a hit time or strength is not a number" for an element of another kind. */
[[nodiscard]] std::vector<double> read_lane_numbers (const Json& lane, std::string_view key);

} // namespace velmora
