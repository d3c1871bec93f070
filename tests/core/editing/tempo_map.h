#pragma once

// Synthetic beat maps for the tempo correction tests: evenly spaced beats grouped into bars,
// decoded (as far as the map's records say) by the bar decoder.

#include "core/beatmap/beat_map.h"
#include "core/params/decoder_params.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::testing
{

/** The parameter set the maps carry; the tests read I_min, I_max and eps_tr from it. */
[[nodiscard]] DecoderParams map_params();

/** count beats, spacing seconds apart from first, ids 1 .. count, each with its model time at
    its own time; bars of bar_length beats, the first one a pickup of pickup beats when pickup
    is above 0. The song lasts until a second after the last beat. Evidence: dominant meter 4,
    meter set [6, 3, 4]. Next free constraint id 10. */
[[nodiscard]] BeatMap even_map (int count, double first, double spacing, int bar_length = 4, int pickup = 0);

/** The map with one flag added to the beat at index. */
void flag_beat (BeatMap& map, std::size_t index, const std::string& flag);

/** The map with its beats replaced by beats at these times (ids 1 .. n), without bars. */
void set_beat_times (BeatMap& map, const std::vector<double>& times);

/** The map with its tempo segments replaced by these, each {t0, t1, bpm}. */
void set_tempo_segments (BeatMap& map, const std::vector<std::array<double, 3>>& segments);

/** A constraint of a kind and origin over t0..t1 (or at t for a PinBeat). */
[[nodiscard]] Constraint constraint (std::int64_t id, const std::string& kind, const std::string& origin, double t0,
                                     double t1);

} // namespace velmora::testing
