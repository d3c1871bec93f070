#pragma once

// The rules on cues and sections: where they lie ("V10") and which optional facts a cue's
// source allows ("M1").

#include "core/checks/map_problem.h"

#include <span>
#include <vector>

namespace velmora
{

struct BeatMap;
struct Cue;
class Grid;

/** Every cue, then every section, must lie from 0 to the source's durationSec; inside it, a
    cue's stored pos must be what Grid::position_at gives (fractions within 1e-6) and a
    section's barId and onGrid what Grid::nearest_bar gives ("V10"). */
void check_positions (const Grid& grid, std::vector<MapProblem>& problems);

/** As check_positions, for the given cues of the grid's map alone, then every section. */
void check_positions (const Grid& grid, std::span<const Cue* const> cues, std::vector<MapProblem>& problems);

/** Per cue: a cue from "hits" names a lane (kick, snare, hihat, bass, all) and a salience
    from 0 to 1, others have neither; one from "similar" has a score from 0 to 1, others none;
    a "suggested" one says it was for section, fill, hit, vocal_in or vocal_out, others say
    nothing ("M1"). */
void check_cue_rules (const BeatMap& map, std::vector<MapProblem>& problems);

/** As check_cue_rules, for the given cues alone. */
void check_cue_rules (std::span<const Cue* const> cues, std::vector<MapProblem>& problems);

} // namespace velmora
