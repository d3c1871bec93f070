#pragma once

// The dynamic programme that chooses the song's beats among the candidates.

#include "core/beats/beat_graph.h"

#include <cstdint>
#include <memory>

namespace velmora
{

/** What one finished search leaves for a later search of the same song under more
    constraints: the graph it ran over and every state of its programme. Read only once made. */
struct BeatSearchRecord;

/** What one search did: the steps of the programme it ran itself and the candidates whose
    states it took from an earlier search instead. */
struct BeatSearchStats
{
    std::int64_t steps_run = 0;
    std::int64_t states_taken = 0;
};

/** The best-scoring path through the graph that passes through every pin. Without pins a
    path is taken only when it scores more than 0; an empty path then scores 0. With pins and
    no way through them the path is empty and scores unreachable_score. Among equal scores
    the first one found stays (the earliest end, a start before a gap, earlier sources and
    predecessors first).
    @throws std::range_error from the tempo costs' rounding for values out of Q16 range. */
[[nodiscard]] BeatPath search_beat_path (const BeatGraph& graph);

/** The same path as search_beat_path (graph), found with less work when `earlier` is the
    record of a search over a graph that agrees with this one except around the places where
    constraints were added: the states before the first candidate that differs (or lies in a
    tempo span) are the earlier search's, and past the last difference, once every state the
    rest of the programme reads is the earlier one's plus one and the same score (and no fresh
    start could change its mind), the remaining states are the earlier search's shifted by that
    score. `earlier` may be null. When `record` is not null, it receives this search's own
    record, which may share states with `earlier`'s; when `stats` is not null, what the search
    did.
    @throws as search_beat_path. */
[[nodiscard]] BeatPath search_beat_path (const BeatGraph& graph, const BeatSearchRecord* earlier,
                                         std::shared_ptr<const BeatSearchRecord>* record,
                                         BeatSearchStats* stats = nullptr);

} // namespace velmora
