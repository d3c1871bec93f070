#pragma once

// The dynamic programme that chooses the song's beats among the candidates.

#include "core/beats/beat_graph.h"

namespace velmora
{

/** The best-scoring path through the graph that passes through every pin. Without pins a
    path is taken only when it scores more than 0; an empty path then scores 0. With pins and
    no way through them the path is empty and scores unreachable_score. Among equal scores
    the first one found stays (the earliest end, a start before a gap, earlier sources and
    predecessors first).
    @throws std::range_error from the tempo costs' rounding for values out of Q16 range. */
[[nodiscard]] BeatPath search_beat_path (const BeatGraph& graph);

} // namespace velmora
