/*
 * Finds where the song's sections begin and describes each one. The energy curve is stored as
 * bytes, bar vectors give a novelty curve at several kernel sizes, and section starts are chosen
 * from its candidates. Each section then gets energy figures and a cluster, from which its name
 * follows. Starts, stats, clusters and names are parallel lists with one entry a section. The
 * function returns early with the parts filled so far when there are no bars or frames, or no
 * division into sections.
 */
#include "core/structure/section_detection.h"

#include "core/beatmap/beat_map.h"
#include "core/grid/grid.h"
#include "core/numbers/reference_numbers.h"
#include "core/params/decoder_params.h"
#include "core/structure/energy_curve.h"
#include "core/structure/section_clusters.h"
#include "core/structure/section_novelty.h"
#include "core/structure/section_starts.h"
#include "core/structure/structure_features.h"

#include <algorithm>

namespace velmora
{
namespace
{

constexpr double byte_top = 255.0;
constexpr int energy_decimals = 4;
// A section's start and end energies look at this many bars; its rise at this share of them.
constexpr std::size_t edge_bars = 2;
constexpr std::size_t rise_share = 4;

/** Reads the quantised energy over beat ranges of a section. */
struct EnergyBytes
{
    // References only: the energy values and bars must outlive this reader and stay unchanged
    // while it is used.
    const std::vector<double>& e;
    const std::vector<BarSpan>& bars;

    double mean (std::size_t from, std::size_t to) const
    {
        // Ranges reaching past the energy values are cut, and one wholly outside gives 0.
        to = std::min (to, e.size());
        if (from >= to)
            return 0.0;
        double sum = 0.0;
        for (std::size_t j = from; j < to; ++j)
            sum += e[j];
        return sum / static_cast<double> (to - from);
    }

    /** One past the last beat of bar i, within the map's beats. */
    std::size_t bar_end (std::size_t i) const
    {
        const std::uint64_t first = bars[i].firstBeat;
        // Capped before the addition, so that a huge beatCount cannot wrap the sum for a first
        // beat within the map.
        const std::uint64_t count = std::min<std::uint64_t> (bars[i].beatCount, e.size());
        return static_cast<std::size_t> (std::min<std::uint64_t> (e.size(), first + count));
    }

    double bar_mean (std::size_t i) const { return mean (static_cast<std::size_t> (bars[i].firstBeat), bar_end (i)); }
};

// Measures the section of bars a to b - 1, which must hold at least one bar. For 8 bars, the start
// and end energies cover the first and last 2, and the rise compares the last 2 with the first 2.
SectionStats stats_of (const EnergyBytes& energy, std::size_t a, std::size_t b)
{
    const std::size_t d = b - a;
    const auto b0 = static_cast<std::size_t> (energy.bars[a].firstBeat);
    const std::size_t e = energy.bar_end (b - 1);
    SectionStats s;
    s.energy = energy.mean (b0, e);
    // A section of one bar uses that bar for both its start and its end.
    s.startEnergy = energy.mean (b0, energy.bar_end (std::min (b, a + edge_bars) - 1));
    s.endEnergy = energy.mean (static_cast<std::size_t> (energy.bars[b - std::min (d, edge_bars)].firstBeat), e);
    // Sections under 8 bars compare just their first and last bar; for a single bar these are the
    // same and the rise is 0.
    const std::size_t q = std::max<std::size_t> (1, d / rise_share);
    double last = 0.0, first = 0.0;
    for (std::size_t i = 0; i < q; ++i)
    {
        // Averages bar means, so each bar weighs the same whatever its number of beats, while the
        // energies above weigh each beat the same.
        last += energy.bar_mean (b - q + i);
        first += energy.bar_mean (a + i);
    }
    s.rise = (last - first) / static_cast<double> (q);
    // Tested first because the unsigned difference would wrap.
    s.beats = e > b0 ? static_cast<double> (e - b0) : 0.0;
    return s;
}

// Averages the bar vectors of each section, the last one running to the final bar. Starts must
// strictly ascend and lie below the bar count, or a section without bars would divide by 0.
BarVectors mean_vectors (const BarVectors& bars, const std::vector<std::size_t>& starts)
{
    BarVectors out;
    out.dims = bars.dims;
    out.values.assign (starts.size() * bars.dims, 0.0);
    for (std::size_t v = 0; v < starts.size(); ++v)
    {
        const std::size_t a = starts[v];
        const std::size_t b = v + 1 < starts.size() ? starts[v + 1] : bars.count();
        double* mean = out.values.data() + v * bars.dims;
        for (std::size_t i = a; i < b; ++i)
            for (std::size_t d = 0; d < bars.dims; ++d)
                mean[d] += bars.row (i)[d];
        for (std::size_t d = 0; d < bars.dims; ++d)
            mean[d] /= static_cast<double> (b - a);
    }
    return out;
}

} // namespace

SectionDetection detect_sections (const BeatMap& map, const StructureFeatures& features, const DecoderParams& params)
{
    SectionDetection result;
    result.structure.version = 1;
    const Grid grid (map);
    result.bars = bar_spans (grid);

    // An empty curve (no beats, or features without frames) leaves the energy block empty.
    const std::vector<double> curve = energy_curve (grid, result.bars, features, params);
    const auto& beats = *map.beats;
    std::vector<double> e;
    e.reserve (curve.size());
    for (std::size_t j = 0; j < curve.size(); ++j)
    {
        // Later figures use the rounded byte, not the curve, so they agree with the stored energy:
        // 0.5 gives 127.5, stored as 128, and e holds 128 / 255, about 0.502.
        const double byte = round_even (byte_top * curve[j]);
        result.structure.energy.t.push_back (beats[j].t);
        result.structure.energy.v.bytes.push_back (static_cast<std::uint8_t> (byte));
        e.push_back (byte / byte_top);
    }

    const std::size_t n = result.bars.size();
    if (n == 0 || features.frames == 0)
        return result;

    const BarVectors vectors = bar_features (result.bars, features);
    result.novelty.assign (n, 0.0);
    result.contrast.assign (n, 0.0);
    // Each bar keeps its highest value over all kernels, so a change that shows at one size only
    // is not averaged away. Novelty takes the normalised values and contrast the raw ones; both
    // start at 0, so negative values have no effect.
    for (const auto k : params.sec_kernels)
    {
        const auto raw = checkerboard_novelty (vectors, k);
        const auto norm = normalise_novelty (raw);
        for (std::size_t i = 0; i < n; ++i)
        {
            result.novelty[i] = std::max (result.novelty[i], norm[i]);
            result.contrast[i] = std::max (result.contrast[i], raw[i]);
        }
    }

    result.candidates = section_candidates (result.novelty, result.contrast, params);
    result.starts = choose_section_starts (result.bars, result.candidates, result.novelty, params);
    // A single start would make the whole song one section, which counts as no sections. Novelty,
    // contrast and candidates stay in the result.
    if (result.starts.size() < 2)
    {
        result.starts.clear();
        return result;
    }

    const EnergyBytes energy { e, result.bars };
    for (std::size_t v = 0; v < result.starts.size(); ++v)
    {
        const std::size_t b = v + 1 < result.starts.size() ? result.starts[v + 1] : n;
        result.stats.push_back (stats_of (energy, result.starts[v], b));
    }
    // Clusters compare whole sections by their mean vectors, so this needs the final starts.
    result.clusters = cluster_sections (mean_vectors (vectors, result.starts), params.sec_cluster);

    const auto names = name_sections (result.stats, result.clusters, params);
    for (std::size_t v = 0; v < result.starts.size(); ++v)
    {
        DetectedSection section;
        section.t = result.bars[result.starts[v]].start;
        section.name = names[v];
        section.colour = section_colour (names[v]);
        section.cluster = cluster_letters (result.clusters[v]);
        // Rounded only for the structure; result.stats keeps the full value, which the naming has
        // already used.
        section.energy = round_decimals (result.stats[v].energy, energy_decimals);
        result.structure.sections.push_back (std::move (section));
    }
    return result;
}

} // namespace velmora
