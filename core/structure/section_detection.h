#pragma once

// The sections of a song and its energy curve, from its beat map and structure features:
// boundaries on bar starts where the bars' timbre and harmony change, alike sections grouped
// into clusters, and names from each section's energy, rise and cluster. Pure: reads the
// map, the features and a parameter set and returns a new record.

#include "core/beatmap/structure.h"
#include "core/grid/bar_spans.h"
#include "core/structure/section_naming.h"

#include <cstdint>
#include <vector>

namespace velmora
{

struct BeatMap;
struct DecoderParams;
struct StructureFeatures;

/** The result; callers use structure, the other fields show how it was reached. */
struct SectionDetection
{
    std::vector<BarSpan> bars;
    std::vector<double> novelty;          ///< one a bar: the highest normalised novelty of any kernel
    std::vector<double> contrast;         ///< one a bar: the highest raw novelty of any kernel, from 0
    std::vector<std::size_t> candidates;  ///< candidate start bars
    std::vector<std::size_t> starts;      ///< section start bars, ascending from 0; empty for fewer than two sections
    std::vector<std::int64_t> clusters;   ///< one a section, 0 for the first section's cluster
    std::vector<SectionStats> stats;      ///< one a section
    Structure structure;                  ///< version 1, the energy curve, the detected sections
};

/** Detects the sections with the "sec_", "en_" and "nm_" numbers of params. Thin inputs give
    thinner results: no beats, no energy curve; no bars or no feature frames, no sections.
    @throws std::invalid_argument from Grid for bars that do not fit the beats. */
[[nodiscard]] SectionDetection detect_sections (const BeatMap& map, const StructureFeatures& features,
                                                const DecoderParams& params);

} // namespace velmora
