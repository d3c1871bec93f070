/*
 * Gives each beat an energy value by averaging loudness and brightness over the beat's frames,
 * adding the weight of drum hits per second, and blending the three. Each quantity is stretched to
 * 0 ... 1 before the blend; the blend is then smoothed over neighbouring beats and stretched
 * again. The overload taking a map only builds the grid and bar spans and hands over to the other.
 * Hits and smoothing windows are walked with indices that move only forward, so beat times must
 * ascend.
 */
#include "core/structure/energy_curve.h"

#include "core/beatmap/beat_map.h"
#include "core/grid/grid.h"
#include "core/numbers/clamped_index.h"
#include "core/params/decoder_params.h"
#include "core/structure/structure_features.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace velmora
{
namespace
{

// Spans and windows reach this far past their ends, so that a time computed a rounding away
// from a frame or beat still counts.
constexpr double time_slack = 1e-9;
// Values this close to 0 are silence, not a range to stretch.
constexpr double zero_slack = 1e-9;
// The bar length the smoothing assumes for a map without bars.
constexpr double bar_seconds_without_bars = 2.0;
constexpr double median_percent = 50.0;

double beat_end (const Grid& grid, std::size_t beat)
{
    const auto& beats = *grid.map->beats;
    // Without bars the grid knows no beat lengths: a beat lasts until the next one, and the
    // last has no length.
    if (grid.map->bars->empty())
        return beat + 1 < beats.size() ? beats[beat + 1].t : beats[beat].t;
    return grid.beat_end (beat);
}

struct WeightedHit
{
    double t = 0.0;
    double weight = 0.0;
};

struct Hits
{
    bool lanes = false; ///< the map has hit lanes other than the full-mix one
    std::vector<WeightedHit> sorted;
};

// Merges the hits of the separate lanes into one list in time order. Lanes without a paramsId give
// no hits and leave lanes false, which later takes density out of the blend.
Hits hits_of (const BeatMap& map)
{
    Hits hits;
    const Lanes& lanes = *map.lanes;
    if (! lanes.paramsId)
        return hits;
    for (const LaneHits& lane : lanes.hits)
    {
        if (lane.name == "all")
            continue;
        // Set even for a lane without hits: such a map has a density of 0 that still counts in the
        // blend, unlike a map without lanes.
        hits.lanes = true;
        // Strengths count only if there is one for every hit time; otherwise the whole lane weighs
        // 1.0 a hit, so strength is never read past its end.
        const bool strengths = lane.strength.size() >= lane.t.size();
        for (std::size_t i = 0; i < lane.t.size(); ++i)
            hits.sorted.push_back ({ lane.t[i], strengths ? lane.strength[i] : 1.0 });
    }
    // The cursor in energy_curve needs time order. Breaking ties by weight makes the order, and so
    // the rounding of the sums, independent of the order of the lanes.
    std::sort (hits.sorted.begin(), hits.sorted.end(), [] (const WeightedHit& a, const WeightedHit& b) {
        return a.t < b.t || (a.t == b.t && a.weight < b.weight);
    });
    return hits;
}

// Averages each beat with the beats within half_width seconds on both sides. With beats 0.5 s
// apart and a half width of 1.0, the beat at 2.0 s takes the five beats from 1.0 to 3.0 s. At the
// ends of the song the window holds fewer beats and the divisor shrinks with it.
std::vector<double> smoothed (const std::vector<double>& mix, const std::vector<Beat>& beats, double half_width)
{
    std::vector<double> out (mix.size());
    std::size_t lo = 0, hi = 0;
    for (std::size_t j = 0; j < mix.size(); ++j)
    {
        const double t = beats[j].t;
        while (lo < mix.size() && beats[lo].t < t - half_width - time_slack)
            ++lo;
        // Keeps hi - lo from wrapping below 0 when a negative half_width lets lo pass hi; the beat
        // then keeps its own value.
        hi = std::max (hi, lo);
        while (hi < mix.size() && beats[hi].t <= t + half_width + time_slack)
            ++hi;
        double sum = 0.0;
        for (std::size_t k = lo; k < hi; ++k)
            sum += mix[k];
        out[j] = hi > lo ? sum / static_cast<double> (hi - lo) : mix[j];
    }
    return out;
}

} // namespace

FrameRange frames_of_span (const StructureFeatures& features, double a, double b)
{
    assert (features.frames > 0);
    const auto count = static_cast<std::size_t> (features.frames);
    const double r = features.rate;
    // Both ends round up, so spans that meet share no frame: at 10 frames a second, 0.5 to 1.0 s
    // gives frames 5 to 9, and the next span begins at 10. The slack lets a product of
    // 5.0000000001 still start at frame 5.
    const std::size_t lo = clamped_index (std::ceil (r * a - time_slack), count);
    const std::size_t hi = clamped_index (std::ceil (r * b - time_slack), count);
    if (lo < hi)
        return { lo, hi };
    // Reached when no frame starts inside the span or it lies outside the features. At rate 10,
    // 0.51 to 0.55 s rounds up to 6 at both ends, and the middle, 5.3, picks frame 5. The limit
    // count - 1 keeps the frame within the lists.
    const std::size_t middle = clamped_index (std::round (r * (a + b) / 2.0), count - 1);
    return { middle, middle + 1 };
}

double mean_over_frames (std::span<const float> values, FrameRange frames, std::size_t width, std::size_t column)
{
    if (frames.end <= frames.first)
        return 0.0;
    // Values lie frame after frame: with width 12, column 2 of frame 3 is at index 38.
    assert (frames.end * width <= values.size() && column < width);
    double sum = 0.0;
    for (std::size_t t = frames.first; t < frames.end; ++t)
        sum += static_cast<double> (values[t * width + column]);
    return sum / static_cast<double> (frames.end - frames.first);
}

// Takes its own copy because it sorts. For 1, 2, 4, 8 and p = 50, x is 1.5, so the result lies
// halfway between 2 and 4, at 3.
double percentile (std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const double x = std::clamp (p, 0.0, 100.0) / 100.0 * static_cast<double> (values.size() - 1);
    const auto k = static_cast<std::size_t> (std::floor (x));
    // At p = 100, k is already the last index and has no value after it.
    const std::size_t next = std::min (k + 1, values.size() - 1);
    return values[k] + (values[next] - values[k]) * (x - static_cast<double> (k));
}

std::vector<double> normalise_range (const std::vector<double>& values, double least_range, double lo_pct,
                                     double hi_pct)
{
    std::vector<double> out (values.size(), 0.0);
    if (std::all_of (values.begin(), values.end(), [] (double v) { return std::abs (v) <= zero_slack; }))
        return out;
    double lo = percentile (values, lo_pct);
    double hi = percentile (values, hi_pct);
    // With percentiles 0.4 and 0.5 and a least range of 0.4, the range becomes 0.25 to 0.65 and a
    // value of 0.5 maps to 0.625, not 1. A positive least_range also keeps the division below from
    // being by 0 when all values are equal.
    if (least_range > hi - lo)
    {
        const double middle = (lo + hi) / 2.0;
        lo = middle - least_range / 2.0;
        hi = middle + least_range / 2.0;
    }
    for (std::size_t i = 0; i < values.size(); ++i)
        out[i] = std::clamp ((values[i] - lo) / (hi - lo), 0.0, 1.0);
    return out;
}

std::vector<double> energy_curve (const BeatMap& map, const StructureFeatures& features, const DecoderParams& params)
{
    // Tested before the Grid is built, so these inputs return empty without its checks on the
    // bars.
    if (map.beats->empty() || features.frames == 0)
        return {};
    const Grid grid (map);
    return energy_curve (grid, bar_spans (grid), features, params);
}

std::vector<double> energy_curve (const Grid& grid, const std::vector<BarSpan>& bars,
                                  const StructureFeatures& features, const DecoderParams& params)
{
    const auto& beats = *grid.map->beats;
    if (beats.empty() || features.frames == 0)
        return {};
    assert (features.loudness.size() >= features.frames && features.brightness.size() >= features.frames);

    const std::size_t n = beats.size();
    const Hits hits = hits_of (*grid.map);
    std::vector<double> loudness (n), brightness (n), density (n, 0.0);
    std::size_t cursor = 0;
    for (std::size_t j = 0; j < n; ++j)
    {
        const double d = beats[j].t;
        // A beat without length still gets a tiny positive one, so that the density below never
        // divides by 0.
        const double f = std::max (d + time_slack, beat_end (grid, j));
        const FrameRange frames = frames_of_span (features, d, f);
        loudness[j] = mean_over_frames (features.loudness, frames);
        brightness[j] = mean_over_frames (features.brightness, frames);

        // Hits before the first beat count for no beat. A hit exactly on a beat belongs to that
        // beat, not to the one before.
        while (cursor < hits.sorted.size() && hits.sorted[cursor].t < d)
            ++cursor;
        double weight = 0.0;
        for (std::size_t h = cursor; h < hits.sorted.size() && hits.sorted[h].t < f; ++h)
            weight += hits.sorted[h].weight;
        // Per second, so that long beats do not look denser: weights 0.5 and 1.0 in a beat of 0.5
        // s give 3.0.
        density[j] = weight / (f - d);
    }

    const double lo = params.en_lo_pct, hi = params.en_hi_pct;
    const auto l = normalise_range (loudness, params.en_min_loud, lo, hi);
    const auto b = normalise_range (brightness, params.en_min_bright, lo, hi);
    const auto h = normalise_range (density, params.en_min_hits, lo, hi);
    // Without lanes the hit weight leaves the total too, so the blend still spans 0 ... 1. The
    // remaining weights must not sum to 0.
    const double w_hits = hits.lanes ? params.en_w_hits : 0.0;
    const double total = params.en_w_loud + params.en_w_bright + w_hits;
    std::vector<double> mix (n);
    for (std::size_t j = 0; j < n; ++j)
        mix[j] = (params.en_w_loud * l[j] + params.en_w_bright * b[j] + w_hits * h[j]) / total;

    std::vector<double> lengths;
    lengths.reserve (bars.size());
    for (const BarSpan& bar : bars)
        lengths.push_back (bar.end - bar.start);
    // The median keeps a few unusually short or long bars from changing the window.
    const double bar_seconds = bars.empty() ? bar_seconds_without_bars : percentile (std::move (lengths), median_percent);
    // en_smooth_bars is the full window width: 2 bars of 2 s reach 2 s to each side.
    const double half_width = params.en_smooth_bars * 0.5 * bar_seconds;
    // Averaging pulls peaks and dips together, so the range is stretched once more.
    return normalise_range (smoothed (mix, beats, half_width), params.en_min_range, lo, hi);
}

} // namespace velmora
