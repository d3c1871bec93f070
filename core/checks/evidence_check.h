#pragma once

// The rules on the evidence a map keeps for decoding it again ("V11").

#include "core/checks/map_problem.h"

#include <string_view>
#include <vector>

namespace velmora
{

struct BeatMap;
struct BinaryField;
struct Evidence;

/** "evidence.<name> holds <entries> frames, but nFrames is <nFrames>." when the array's byte
    count is not the evidence's nFrames ("V11"). */
void check_frame_count (const Evidence& evidence, std::vector<MapProblem>& problems, std::string_view name,
                        const BinaryField& array);

/** The same for an onset envelope against onset.n: "evidence.onset.<name> holds ..." ("V11"). */
void check_onset_frame_count (const Evidence& evidence, std::vector<MapProblem>& problems, std::string_view name,
                              const BinaryField& array);

/** In this order, each at most once ("V11"): the frame counts of beat, downbeat, full and low;
    one novelty value per novelty time; a logitRange of two rising numbers; every meter from 2
    to 7 in meterSet; dominantMeter in meterSet; and, because the decoder indexes its tables
    by them, every meter of meterSet and dominantMeter from 1 to 12. */
void check_evidence (const BeatMap& map, std::vector<MapProblem>& problems);

} // namespace velmora
