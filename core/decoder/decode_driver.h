#pragma once

// The spine of the decoder: beats, bars, the regrid step and bar shapes in a fixed order,
// turned into the beats and bars of a map.

#include "core/bars/bar_decoding.h"
#include "core/beatmap/bar.h"
#include "core/beatmap/beat.h"
#include "core/beatmap/constraint.h"
#include "core/beats/bar_segments.h"
#include "core/beats/stage_a.h"
#include "core/decoder/regrid_result.h"

#include <functional>
#include <optional>
#include <vector>

namespace velmora
{

struct DecoderParams;
struct Evidence;

/** The driver's result, owned by its caller. */
struct FullDecode
{
    StageAResult stageA;                 ///< the beat decode; its warnings are the decode's
    StageBResult stageB;                 ///< the bar decode the bars come from
    std::vector<Beat> beats;             ///< the map's beats, in time order
    std::vector<BarSegment> segments;    ///< the runs of beats the bar stage tiled
    std::vector<Bar> bars;               ///< the map's bars, in time order, ids from 1
    std::vector<Constraint> constraints; ///< the caller's, then the ones the regrid step added
    std::optional<RegridResult> regrid;  ///< present whenever the regrid step ran
};

/** Decodes the evidence under the constraints: the beat stage, the bar stage (with the
    evidence's dominant meter and meter set when use_evidence_meters is set, else with
    `choice`, or choosing its own when that is empty), then, only when the evidence's meters
    are not used and the set enables it (kind "full", regrid not 0), the regrid step and a
    second bar decode on its beats, and last the bar shapes. Constraints the regrid step adds
    are numbered on from the largest id among the given ones (when that is above 0). The
    driver never calls `cancel` itself; the regrid step does, before each trial. The regrid
    step's trials run on up to `threads` threads; the result is the same for every count.
    `earlier`, when set, is the path search of an earlier decode of the same evidence: the
    first beat decode takes its states where the graphs agree, which changes nothing in the
    result. The result's stageA keeps its own search when the regrid step ran.
    @throws every exception of the stages and of cancel, unchanged. */
[[nodiscard]] FullDecode run_decoder (const Evidence& evidence, const DecoderParams& params, double duration,
                                      const std::vector<Constraint>& constraints, bool use_evidence_meters,
                                      const std::function<void()>& cancel, const std::optional<MeterChoice>& choice,
                                      unsigned threads = 1, const BeatSearchRecord* earlier = nullptr);

} // namespace velmora
