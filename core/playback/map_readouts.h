#pragma once

// Small readings of the map and the editor's settings for the player's neighbours.

#include <string>
#include <vector>

namespace velmora
{

struct BeatMap;

/** The time of every beat of the map in seconds, ascending. */
[[nodiscard]] std::vector<double> beat_times (const BeatMap& map);

/** The snap readout: 1 "Beats", 2 "Beats + subdivisions", 3 "Hits", 4 "Beats + hits", any
    other value "Off". */
[[nodiscard]] std::string snap_mode_label (int snap_mode);

} // namespace velmora
