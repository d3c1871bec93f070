#pragma once

// Test support: beat maps for the rule checks, built from plain lists that a test edits
// before turning them into a BeatMap.

#include "core/beatmap/beat_map.h"
#include "core/checks/map_problem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace checks_test
{

/** The editable parts of a map; build() wraps them into the map's shared parts. */
struct MapDraft
{
    double duration = 20.0;
    std::vector<velmora::Beat> beats;
    std::vector<velmora::Bar> bars;
    std::vector<velmora::TempoSegment> tempo;
    std::vector<velmora::Section> sections;
    std::vector<velmora::Cue> cues;
    std::vector<velmora::Constraint> constraints;
    velmora::Evidence evidence;
    velmora::Lanes lanes;
    velmora::Structure structure;
    velmora::Vocals vocals;
    velmora::NextIds next_ids;
    velmora::Json params = velmora::Json::object();

    [[nodiscard]] velmora::BeatMap build() const;
};

/** A map that breaks no rule: bar_count bars of 4/4, beats 0.5 s apart from first_beat, one
    tempo segment over them, evidence whose logit range rises and whose meter set is 2 to 7,
    next ids of 100, a track of 20 s. Beats and bars have ids from 1. */
[[nodiscard]] MapDraft sound_map (int bar_count = 2, double first_beat = 1.0);

/** Evidence that passes its rules with no frames. */
[[nodiscard]] velmora::Evidence sound_evidence();

[[nodiscard]] velmora::Beat make_beat (std::int64_t id, double t);
[[nodiscard]] velmora::Bar make_bar (std::int64_t id, std::int64_t start_beat_id, std::vector<std::int64_t> lengths,
                                     std::int64_t num, std::int64_t den = 4);
[[nodiscard]] velmora::Constraint make_constraint (std::int64_t id, const std::string& kind, const std::string& origin = "user",
                                                   const std::string& status = "ok");
[[nodiscard]] velmora::Cue make_cue (std::int64_t id, double t, const std::string& name, const std::string& src = "user");
[[nodiscard]] velmora::LaneHits make_lane (const std::string& name, std::vector<double> times);
[[nodiscard]] velmora::Run make_run (const std::string& lane, double t0, double t1, std::int64_t count);
/** Vocals of version 1 that name their model properly and hold nothing else. */
[[nodiscard]] velmora::Vocals sound_vocals();

/** The codes of a problem list, in its order. */
[[nodiscard]] std::vector<std::string> codes_of (const std::vector<velmora::MapProblem>& problems);

/** The list as "CODE: message" lines, for failure output. */
[[nodiscard]] std::string describe (const std::vector<velmora::MapProblem>& problems);

} // namespace checks_test
