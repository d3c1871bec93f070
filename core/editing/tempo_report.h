#pragma once

// What the user reads after a tempo command was applied: what changed, the tempo now, how well
// the span could be counted at it, and where the markers now lie.

#include <string>

namespace velmora
{

struct BeatMap;

/** Empty when after has no markers; else whether the markers stay on the same bars and beats,
    or how many now lie on another bar or beat, naming the first. Ends with a blank. */
[[nodiscard]] std::string marker_place_report (const BeatMap& before, const BeatMap& after);

/** The report of the tempo command of kind (0 doubling, 1 halving, 2 halving shifted one beat)
    that turned before into after: the title with the bars of the range it added and the tempo
    there, why the range does not fit (when it does not), its quiet passages, bars halving left
    half as long as usual, the markers' places, and "Ctrl+Z takes it back.". Empty when after
    holds no user TempoRange with the id before would have given next. A range without a
    positive pMax expects no beats, so it never makes the report fail.
    @throws the failures of full_params_of_map for an after without the bar decoder's set. */
[[nodiscard]] std::string tempo_change_report (const BeatMap& before, const BeatMap& after, int kind);

} // namespace velmora
