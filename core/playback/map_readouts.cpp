/*
 * Reads beat times through the overload that takes the beats themselves, sorts them into the
 * promised ascending order, and turns the snap mode's number into its label.
 */
#include "core/playback/map_readouts.h"

#include "core/beatmap/beat_map.h"
#include "core/decoder/tempo_segments.h"

#include <algorithm>

namespace velmora
{

std::vector<double> beat_times (const BeatMap& map)
{
    auto times = beat_times (*map.beats);
    std::sort (times.begin(), times.end());
    return times;
}

std::string snap_mode_label (int snap_mode)
{
    switch (snap_mode)
    {
        case 1: return "Beats";
        case 2: return "Beats + subdivisions";
        case 3: return "Hits";
        case 4: return "Beats + hits";
        default: return "Off";
    }
}

} // namespace velmora
