#pragma once

// The scoring model for cutting one segment of beats into bars. Every score is a Q16 whole
// number (n stands for n / 65536 natural-log units), so a lattice gives the same integers on
// every machine and the searches over it can compare exactly.
//
// A tiling of a segment of n beats is a pickup of p beats followed by bars b1 ... bk: b1
// starts at beat p with a meter larger than p, each bar starts where the previous one ends,
// every bar holds its meter's number of beats except that the last may be cut by the end of
// the segment (a final bar), and every bar must be allowed at its start. A tiling without
// bars exists only when n is smaller than the largest meter. A bar that is not final is in
// state 1 when it is the first bar or changes meter, and in state 2 when it repeats the
// previous bar's meter. A tiling scores up_prefix[p], plus bar_score of every bar, plus for
// every pair of neighbouring bars repeat_score (same meter) or minus switch_penalty.

#include "core/bars/meter_range.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora
{

struct BarSegment;
struct DecoderParams;

/** The bar lattice of one segment. It borrows the segment and the parameter set, which must
    outlive it, and owns its tables. */
class BarLattice
{
public:
    /** Builds the tables. `candidates` become the meters a bar may take outside every range;
        each range holding a beat of the segment adds its own meters. `dominant` is the song's
        main meter when it is known.
        @throws std::out_of_range with a sentence for the user when a candidate, range or
        dominant meter lies outside 1 to 12 beats, or when W has no entry for a meter.
        @throws std::range_error from round_q16 when a parameter product is not finite or
        does not fit 64 bits. */
    BarLattice (const BarSegment& segment, std::vector<std::int32_t> candidates, const DecoderParams& params,
                std::optional<std::int32_t> dominant, std::vector<MeterRange> ranges = {});

    /** Whether a bar of meter m may start at beat h.
        @throws std::out_of_range when h is not a beat of the segment. */
    [[nodiscard]] bool allows (std::int64_t h, std::int32_t m) const;

    /** The score of a bar of meter m starting at beat h and holding `length` beats (fewer than
        m for a final bar): its first beat as a downbeat, the others as non-downbeats, the prior
        of the meter (of the range holding h, if any) and, with alpha set, the accent term.
        @throws std::out_of_range for a meter not in `meters` ("BarLattice: the meter is not in
        the meter set.") or beats outside the segment. */
    [[nodiscard]] std::int64_t bar_score (std::int64_t h, std::int32_t m, std::int64_t length) const;

    /** What a bar of meter m at beat h earns by repeating the onset profiles of the bar m beats
        earlier; 0 when beta is 0. Callers ask only when h >= m.
        @throws std::out_of_range when a profile is missing. */
    [[nodiscard]] std::int64_t repeat_score (std::int64_t h, std::int32_t m, std::int64_t length) const;

    /** The cost (to be subtracted) of changing into meter m at beat h after a bar in state s
        (1 or 2); a change into the preferred meter is cheaper, leaving a lone bar dearer.
        @throws std::out_of_range when h is not a beat of the segment. */
    [[nodiscard]] std::int64_t switch_penalty (std::int64_t h, std::int32_t m, std::int32_t s) const;

    //==============================================================================
    const BarSegment& segment;
    const DecoderParams& params;
    std::int64_t size = 0;                          ///< beats in the segment, n
    std::vector<std::int32_t> meters;               ///< candidates plus range meters, ascending
    std::optional<std::int32_t> dominant;
    std::vector<std::int64_t> up_prefix;            ///< n + 1 sums of the non-downbeat scores
    std::vector<std::int64_t> priors;               ///< per entry of `meters`
    std::int64_t iso_penalty = 0;
    std::array<std::int64_t, 2> switch_costs {};    ///< ordinary change, change into the preferred meter
    std::vector<std::int32_t> global_meters;        ///< the candidates as given
    std::vector<MeterRange> ranges;
    std::vector<std::int32_t> range_of_beat;        ///< first range holding each beat, or -1
    std::vector<std::vector<std::int64_t>> range_priors; ///< per range, per entry of `meters`
    std::vector<std::int64_t> bridged_prefix;       ///< n + 1 counts of bridged beats

private:
    using MeterMask = std::uint32_t; // bit m set: meter m is in the list

    [[nodiscard]] std::int32_t range_at (std::int64_t h) const;
    [[nodiscard]] std::size_t entry_of (std::int32_t m) const;

    MeterMask global_mask = 0;
    std::vector<MeterMask> range_masks;
    std::array<std::int32_t, largest_meter + 1> first_entry {}; // position in `meters`, or -1
};

} // namespace velmora
