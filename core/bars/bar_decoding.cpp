/*
 * Turns segments of beats into bars with a probability each, in two rounds. When no meters are
 * given, a first round tiles every segment without a dominant meter, and those tilings decide
 * whether compound meters join the candidates and which meter dominates. The second round tiles
 * each segment again with the dominant meter and the meter ranges, and reads each bar's
 * probability from posteriors over the same lattice. With relative confidence on, it also decodes
 * an idealised copy of the segment as a yardstick. Worker threads write only to their own
 * segment's slot, and the slots are joined in segment order afterwards.
 */
#include "core/bars/bar_decoding.h"

#include "core/bars/bar_lattice.h"
#include "core/bars/bar_posteriors.h"
#include "core/beats/bar_segments.h"
#include "core/params/decoder_params.h"
#include "core/threads/shared_work.h"

#include <algorithm>
#include <stdexcept>

namespace velmora
{

namespace
{
    const std::vector<std::int32_t> simple_meters { 2, 3, 4, 5, 6, 7 };

    std::vector<BarTiling> first_pass (const std::vector<BarSegment>& segments, const std::vector<std::int32_t>& meters,
                                       const DecoderParams& params, unsigned threads)
    {
        // Sized before the work starts, so that each task assigns its own element and the vector
        // never grows while threads use it.
        std::vector<BarTiling> tilings (segments.size());
        share_work (segments.size(), threads,
                    [&] (std::size_t i) { tilings[i] = search_bars (BarLattice (segments[i], meters, params, std::nullopt)); });
        return tilings;
    }

    /** The relative confidence of spans of one segment: a span's probability against the
        probability it gets when the evidence agrees perfectly with the chosen tiling. */
    class RelativeConfidence
    {
    public:
        RelativeConfidence (const Posteriors& decoded_, const std::optional<Posteriors>& ideal_, std::int64_t n_)
            : decoded (decoded_), ideal (ideal_), n (n_)
        {
        }

        [[nodiscard]] std::optional<double> of_span (std::int64_t start, std::int64_t length) const
        {
            if (! ideal)
                return std::nullopt;
            return ratio (decoded.span (start, length, n), ideal->span (start, length, n));
        }

        [[nodiscard]] std::optional<double> of_no_bar() const
        {
            if (! ideal)
                return std::nullopt;
            return ideal->p_none <= 0.0 ? 0.0 : std::min (1.0, decoded.p_none / ideal->p_none);
        }

    private:
        // Both values are capped at 1 before dividing, and the quotient again after: 0.45 against
        // an ideal 0.9 gives 0.5, while 0.9 against 0.6 gives 1. An ideal of 0 gives 0 instead of
        // a division by zero.
        static double ratio (double decoded_p, double ideal_p)
        {
            const double f = std::min (1.0, ideal_p);
            const double l = std::min (1.0, decoded_p);
            return f <= 0.0 ? 0.0 : std::min (1.0, l / f);
        }

        // Held by reference, so both posteriors must outlive this object; decode_bars declares
        // them before it in the same task.
        const Posteriors& decoded;
        const std::optional<Posteriors>& ideal;
        std::int64_t n;
    };
} // namespace

StageBResult decode_bars (const std::vector<BarSegment>& segments, const DecoderParams& params,
                          const std::optional<MeterChoice>& choice, const std::vector<MeterRange>& ranges,
                          unsigned threads)
{
    if (params.decoder != "full")
        throw ParamsError ("The parameter set '" + params.paramsId + "' holds Stage A only; Stage B needs a set of kind 'full'.");

    StageBResult result;
    std::vector<std::int32_t> candidates;
    std::int32_t dominant = 4;
    if (choice)
    {
        dominant = choice->dominant;
        candidates = choice->meters;
        std::sort (candidates.begin(), candidates.end());
    }
    else
    {
        candidates = simple_meters;
        result.first_pass_tilings = first_pass (segments, candidates, params, threads);
        const auto compound = compound_meters (segments, result.first_pass_tilings, params);
        if (! compound.empty())
        {
            // With 9 found, the candidates become 2 to 7 and 9. The first pass is then run again,
            // because the earlier tilings could hold no 9-beat bar and the dominant meter is
            // chosen from these tilings.
            candidates.insert (candidates.end(), compound.begin(), compound.end());
            std::sort (candidates.begin(), candidates.end());
            candidates.erase (std::unique (candidates.begin(), candidates.end()), candidates.end());
            result.first_pass_tilings = first_pass (segments, candidates, params, threads);
        }
        dominant = choose_dominant_meter (segments, result.first_pass_tilings, candidates);
    }

    // Each segment is decoded on its own, so the segments may be decoded at once; their bars
    // are then put together in segment order.
    struct Decoded
    {
        BarTiling tiling;
        std::vector<StageBBar> bars;
    };
    std::vector<Decoded> decoded (segments.size());
    share_work (
        segments.size(), threads,
        [&] (std::size_t i) {
            const auto& segment = segments[i];
            const auto segment_index = static_cast<std::int64_t> (i);
            auto& bars = decoded[i].bars;
            const BarLattice lattice (segment, candidates, params, dominant, ranges);
            const std::int64_t n = lattice.size;
            auto tiling = search_bars (lattice);
            const Posteriors posteriors (lattice, params.tau_B);

            std::optional<Posteriors> ideal;
            // The ideal lattice shares candidates, dominant meter, ranges and tau_B with the real
            // one, so the two posteriors differ only through the evidence. Otherwise ideal stays
            // empty and every conf is left unset.
            if (params.conf_relative == 1)
            {
                const auto ideal_beats = ideal_segment (segment, tiling, params);
                const BarLattice ideal_lattice (ideal_beats, candidates, params, dominant, ranges);
                ideal.emplace (ideal_lattice, params.tau_B);
            }
            const RelativeConfidence confidence (posteriors, ideal, n);

            if (tiling.bars.empty())
            {
                // A segment without bars becomes one entry marked as a pickup, whose meter must
                // exceed its n beats. With meters 2 to 7 and a dominant 4, 3 beats keep meter 4,
                // while 5 beats take 6, the first meter above 5.
                std::int32_t meter = dominant;
                if (n >= dominant)
                {
                    const auto longer = std::upper_bound (lattice.meters.begin(), lattice.meters.end(), n,
                                                          [] (std::int64_t beats, std::int32_t m) { return beats < m; });
                    if (longer == lattice.meters.end())
                        throw std::logic_error ("decode_bars: no meter is longer than the segment.");
                    meter = *longer;
                }
                bars.push_back ({ segment.first, n, meter, 1, posteriors.p_none, segment_index, confidence.of_no_bar() });
            }
            else
            {
                const auto& b1 = tiling.bars.front();
                // The beats before the first bar have no probability of their own, so the pickup
                // takes the meter, posterior and confidence of the bar that follows it.
                if (tiling.pickup > 0)
                    bars.push_back ({ segment.first, tiling.pickup, b1.meter, 1,
                                      posteriors.probability (b1.start, b1.meter, b1.length != b1.meter), segment_index,
                                      confidence.of_span (b1.start, b1.length) });
                for (const auto& bar : tiling.bars)
                {
                    // A bar whose length differs from its meter is the cut one: 3 beats in meter 4
                    // are stored with partial 2.
                    const bool is_final = bar.length != bar.meter;
                    bars.push_back ({ segment.first + bar.start, bar.length, bar.meter, is_final ? 2 : 0,
                                      posteriors.probability (bar.start, bar.meter, is_final), segment_index,
                                      confidence.of_span (bar.start, bar.length) });
                }
            }
            // Moved last, since the bars above are read from the tiling.
            decoded[i].tiling = std::move (tiling);
        });
    for (std::size_t i = 0; i < segments.size(); ++i)
    {
        result.bars.insert (result.bars.end(), decoded[i].bars.begin(), decoded[i].bars.end());
        result.tilings.push_back (std::move (decoded[i].tiling));
    }

    // Moved only once the tasks are done, as they read candidates by reference.
    result.meters = std::move (candidates);
    result.dominant_meter = dominant;
    return result;
}

BarSegment ideal_segment (const BarSegment& segment, const BarTiling& tiling, const DecoderParams& params)
{
    // The copy keeps the beat times and other fields; only LD1, LD0 and evidence are replaced
    // below.
    BarSegment ideal = segment;
    const auto n = segment.times.size();
    // Marks the beats that open a bar; a start outside the segment is skipped. Bars at 1 and 5 in
    // a 7-beat segment give code 255 to those two beats and code 0 to the rest, beat 0 included.
    std::vector<bool> starts (n, false);
    for (const auto& bar : tiling.bars)
        if (bar.start >= 0 && static_cast<std::size_t> (bar.start) < n)
            starts[static_cast<std::size_t> (bar.start)] = true;

    const std::int64_t ld1_bar = params.LD1.at (255), ld0_bar = params.LD0.at (255);
    const std::int64_t ld1_other = params.LD1.at (0), ld0_other = params.LD0.at (0);
    ideal.LD1.assign (n, 0);
    ideal.LD0.assign (n, 0);
    ideal.evidence.assign (n, 1);
    for (std::size_t i = 0; i < n; ++i)
    {
        ideal.LD1[i] = starts[i] ? ld1_bar : ld1_other;
        ideal.LD0[i] = starts[i] ? ld0_bar : ld0_other;
    }
    return ideal;
}

std::string partial_name (std::int32_t kind)
{
    if (kind == 1)
        return "pickup";
    if (kind == 2)
        return "final";
    return "none";
}

} // namespace velmora
