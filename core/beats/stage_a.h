#pragma once

// The beat stage: from the beat evidence and the constraints to the map's beats, their
// confidences and warnings, cut into the bar segments the bar stage tiles.

#include "core/beatmap/beat.h"
#include "core/beats/bar_segments.h"
#include "core/beats/beat_candidates.h"
#include "core/beats/beat_graph.h"
#include "core/beats/beat_path_search.h"
#include "core/beats/beat_peaks.h"
#include "core/beats/decoded_beat.h"
#include "core/beats/stage_a_constraints.h"
#include "core/params/decoder_params.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velmora
{

struct BeatSearchRecord;
struct Constraint;
struct Evidence;
struct OnsetCodes;

/** How a beat decode may reuse the path search of an earlier decode of the same song. */
struct SearchReuse
{
    const BeatSearchRecord* earlier = nullptr; ///< the earlier search to take states from, or none
    bool keep = false;                         ///< keep this search's record in the result
};

/** The beat decode proper. */
struct StageAResult
{
    std::vector<DecodedBeat> decoded_beats; ///< in time order
    std::vector<std::string> warnings;      ///< "W_PIN_IN_FORBID", "W_PINS_CLOSE", "W_TEMPO_RANGE_SPARSE"
    std::vector<BeatPeak> peaks;            ///< every peak of the beat codes, before the constraints
    BeatCandidates candidates;              ///< in search order
    BeatPath path;                          ///< the path the search chose over the candidates
    std::shared_ptr<const BeatSearchRecord> search; ///< the search's record, when asked to keep it
    BeatSearchStats search_stats;                   ///< what the path search did

    /** Gives every range fill in a span the user holds the confidence of its neighbouring
        model beat in the same segment: the one before, or the one after when that is strictly
        lower. graph must be the one the path was searched over. */
    void soften_range_fills (const BeatGraph& graph);
};

/** The beat stage's result: the decode, its map beats and its bar segments. */
struct BeatsAndSegments : StageAResult
{
    std::vector<Beat> beats;           ///< one per decoded beat, same order
    std::vector<BarSegment> segments;  ///< in time order, covering every beat
};

/** The whole beat stage: decodes the beats, makes the map beats, scores every beat's downbeat
    evidence and cuts the segments (with their bridged lists).
    @throws ParamsError for a set that fails its checks (or has no downbeat tables);
    std::invalid_argument when the evidence was quantised over another range than the set's;
    DecodeError "E_CONSTRAINTS" for a tempo range without usable interval limits;
    std::range_error from the rounding helpers. The result is the same whatever `reuse` says. */
[[nodiscard]] BeatsAndSegments decode_stage_a (const Evidence& evidence, const std::vector<Constraint>& constraints,
                                               const DecoderParams& params, double duration, const OnsetCodes& full,
                                               const OnsetCodes& low, const SearchReuse& reuse = {});

/** Checks the set and the evidence's quantisation range, splits the constraints and decodes
    the beats over the evidence's beat codes, frame rate and full-band onset view.
    @throws as decode_stage_a. */
[[nodiscard]] StageAResult prepare_and_decode_beats (const Evidence& evidence,
                                                     const std::vector<Constraint>& constraints,
                                                     const DecoderParams& params, const SearchReuse& reuse = {});

/** Peaks, pins, fills, the path search, bridging, snapping and confidences over the beat
    codes (fps frames a second).
    @throws ParamsError for a set that fails its checks; std::range_error from the rounding
    helpers. */
[[nodiscard]] StageAResult decode_beats (std::span<const std::uint8_t> beat_codes, double fps,
                                         const OnsetCodes& full, const StageAConstraints& constraints,
                                         const DecoderParams& params, const SearchReuse& reuse = {});

/** One map beat per decoded beat: ids from 1, sources, locks and flags; a pinned beat's tModel
    is the nearest peak within delta_ev (seconds), and no tModel lies past duration (seconds). */
[[nodiscard]] std::vector<Beat> make_map_beats (const StageAResult& result, double duration, double delta_ev);

} // namespace velmora
