#pragma once

// Stage B of the decoder: every segment of beats is tiled into bars over a set of candidate
// meters, the song's dominant meter is chosen, and every bar gets its probability.

#include "core/bars/bar_tiling.h"
#include "core/bars/meter_range.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora
{

struct BarSegment;
struct DecoderParams;

/** One decoded bar of Stage B. */
struct StageBBar
{
    std::int64_t first_beat = 0;     ///< index of its first beat in the decode's beat list
    std::int64_t beat_count = 0;
    std::int32_t meter = 0;          ///< beats per bar
    std::int32_t partial = 0;        ///< 0 an ordinary bar, 1 a pickup, 2 a final bar cut by its segment's end
    double posterior = 0.0;          ///< the bar's probability, 0 to 1
    std::int64_t segment = 0;        ///< index of the segment holding it
    std::optional<double> conf;      ///< relative confidence 0 to 1, only with conf_relative 1
};

/** The result of Stage B. */
struct StageBResult
{
    std::vector<StageBBar> bars;                  ///< all segments in order, each in time order
    std::vector<BarTiling> tilings;               ///< the final tiling of each segment
    std::vector<std::int32_t> meters;             ///< the candidate meters of the final pass, ascending
    std::int32_t dominant_meter = 4;
    std::vector<BarTiling> first_pass_tilings;    ///< empty when the meters were given
};

/** Stage B. Without a choice the candidates are 2 to 7 (plus 9 or 12 when a first pass finds
    compound bars) and the dominant meter is the one covering the most seconds; with one, its
    meters (sorted, duplicates kept) and its dominant meter are used. Pure. The segments are
    decoded on up to `threads` threads (0 or 1: the calling thread alone); the result is the
    same for every count.
    @throws ParamsError when the set is not of kind "full".
    @throws std::logic_error "decode_bars: no meter is longer than the segment." for a lattice
    that cannot be consistent; errors of the lattice, the search and the posteriors pass through
    (among them the refusal of a meter outside 1 to 12). */
[[nodiscard]] StageBResult decode_bars (const std::vector<BarSegment>& segments, const DecoderParams& params,
                                        const std::optional<MeterChoice>& choice = std::nullopt,
                                        const std::vector<MeterRange>& ranges = {}, unsigned threads = 1);

/** The tiling's whole bars cut into runs of one meter; cut final bars are left out. */
[[nodiscard]] std::vector<std::vector<TiledBar>> meter_runs (const BarTiling& tiling);

/** The compound meters (9, 12) that runs of 3-beat or 6-beat bars reveal: one phase of every
    third or fourth (every second) bar carries downbeat evidence stronger by delta_cmp or more.
    Ascending, without duplicates. */
[[nodiscard]] std::vector<std::int32_t> compound_meters (const std::vector<BarSegment>& segments,
                                                         const std::vector<BarTiling>& tilings, const DecoderParams& params);

/** The candidate meter whose whole bars cover the most seconds; the smallest on a tie and 4
    when there is no whole bar. */
[[nodiscard]] std::int32_t choose_dominant_meter (const std::vector<BarSegment>& segments, const std::vector<BarTiling>& tilings,
                                                  const std::vector<std::int32_t>& candidates);

/** A copy of the segment whose downbeat evidence agrees perfectly with the tiling: bar starts
    score as code 255, every other beat as code 0, every evidence flag set.
    @throws std::out_of_range when the set's LD1 or LD0 table is too short. */
[[nodiscard]] BarSegment ideal_segment (const BarSegment& segment, const BarTiling& tiling, const DecoderParams& params);

/** The text of a bar kind: 1 "pickup", 2 "final", anything else "none". */
[[nodiscard]] std::string partial_name (std::int32_t kind);

} // namespace velmora
