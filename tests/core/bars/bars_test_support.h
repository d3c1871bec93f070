#pragma once

// Shared by the bar tests: segments made to order, and every tiling of a lattice enumerated
// by brute force straight from the definition of a tiling.

#include "core/bars/bar_lattice.h"
#include "core/beats/bar_segments.h"
#include "core/params/decoder_params.h"

#include <cstdint>
#include <vector>

namespace bars_test
{

/** A segment of beats at the given times with the given downbeat scores (Q16), every beat
    with evidence and none bridged. */
velmora::BarSegment segment_of (std::vector<double> times, std::vector<std::int64_t> ld1, std::vector<std::int64_t> ld0,
                                std::int64_t first = 0);

/** A segment of n beats every `beat` seconds from `start`, scored with the set's tables: code
    `strong` on the beats listed in `downbeats`, code `weak` on every other beat. */
velmora::BarSegment coded_segment (const velmora::DecoderParams& params, std::int64_t n, const std::vector<std::int64_t>& downbeats,
                                   double beat = 0.5, double start = 0.0, std::int64_t first = 0, int strong = 230, int weak = 20);

/** The built-in set "stage-ab-6" (full, conf_relative 1, lone_bar_plain 1). */
velmora::DecoderParams full_params();

/** One bar of an enumerated tiling: its meter entry in the lattice's list. */
struct BruteBar
{
    std::int64_t start = 0;
    std::size_t entry = 0;
    std::int64_t length = 0;
};

/** A tiling with its score and the order in which the search prefers it among equal scores:
    smaller keys win. */
struct BruteTiling
{
    std::int64_t pickup = 0;
    std::vector<BruteBar> bars;
    std::int64_t score = 0;
    std::vector<std::int64_t> key;
};

/** Every tiling of the lattice, scored through the lattice's own queries. */
std::vector<BruteTiling> all_tilings (const velmora::BarLattice& lattice);

/** The tiling the search must return: the highest score, then the smallest key. */
const BruteTiling& expected_best (const std::vector<BruteTiling>& tilings);

} // namespace bars_test
