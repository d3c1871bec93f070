#pragma once

// The names of hits, runs and fills as markers, lists and exports show them, and the
// sensitivity a level is shown as.

#include <cstdint>
#include <string>

namespace velmora
{

struct StandoutHit;

/** "<Lane> run <pos>/<count>" for a hit of a run ("Snare run 2/5"); otherwise the hit names of
    its lane and its also lanes joined by " + ", the standard lanes first in their fixed order
    and once each, then the others in their order ("Kick + Snare", "Hit", "Kick + tom"). */
[[nodiscard]] std::string hit_name (const StandoutHit& hit);

/** "<Lane> fill <pos>/<count>" for a hit of a run ("tom fill 2/5"); otherwise hit_name. */
[[nodiscard]] std::string hit_fill_name (const StandoutHit& hit);

/** The sensitivity from 0 to 100 that a level shows as: (1 - level) * 100 rounded, halves to
    even, with the level clamped to 0..1 and taken as 1 when it is not a finite number. */
[[nodiscard]] std::int32_t hit_level_percent (double level) noexcept;

} // namespace velmora
