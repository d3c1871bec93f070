#pragma once

// Records of the drum-hit lanes: picked peaks of an envelope and the lanes as times and
// strengths, as lanes.json stores them.

#include <cstdint>
#include <span>
#include <vector>

namespace velmora
{

/** Peaks of an envelope. */
struct Peaks
{
    /** Frame indices, ascending. */
    std::vector<std::uint64_t> frames;
    /** Strength of each peak, 0..1; as many as frames. */
    std::vector<double> strengths;
};

/** One lane: hit times in seconds and their strengths, equal counts. */
struct LaneSeries
{
    std::vector<double> t;
    std::vector<double> strength;
};

/** The five drum-hit lanes. */
struct LaneSet
{
    LaneSeries kick;
    LaneSeries snare;
    LaneSeries hihat;
    LaneSeries bass;
    LaneSeries all; ///< the full mix
};

/** The lane flux of the onset features (hop 64), if one was computed. */
struct LaneFlux
{
    /** The flux values; must outlive every use of this record. */
    std::span<const double> values;
    bool known = false;
};

} // namespace velmora
