// Finding and capping the stretches the regrid step tries.

#include "core/decoder/regrid_step.h"

#include "core/bars/bar_tiling.h"
#include "core/bars/regrid_candidates.h"
#include "core/beats/bar_segments.h"
#include "core/numbers/reference_numbers.h"
#include "core/params/decoder_params.h"

#include <algorithm>
#include <string>

namespace velmora
{
namespace
{
struct Vote
{
    std::int32_t meter = 0;
    std::int64_t count = 0;
};

// The meter the context bars vote for: the most frequent, then the dominant one, then the
// smaller; the earlier of entries that still tie stays.
std::int32_t winning_meter (const std::vector<TiledBar>& context, std::int32_t dominant)
{
    std::vector<Vote> votes;
    for (const auto& bar : context)
    {
        const auto it = std::find_if (votes.begin(), votes.end(), [&] (const Vote& v) { return v.meter == bar.meter; });
        if (it == votes.end())
            votes.push_back ({ bar.meter, 1 });
        else
            ++it->count;
    }
    const auto beats = [dominant] (const Vote& a, const Vote& b) {
        if (a.count != b.count)
            return a.count > b.count;
        if ((a.meter == dominant) != (b.meter == dominant))
            return a.meter == dominant;
        return a.meter < b.meter;
    };
    // The context must hold at least one bar, or votes.front() has nothing to refer to;
    // make_regrid_candidate returns early on an empty one. With bars of 4, 4, 3, 3 the counts tie
    // at two: a dominant 3 wins as dominant, and with a dominant 5 the smaller 3 wins.
    Vote winner = votes.front();
    for (const auto& v : votes)
        if (beats (v, winner))
            winner = v;
    return winner.meter;
}

double beat_time (const BarSegment& segment, std::int64_t i)
{
    return segment.times.at (static_cast<std::size_t> (i));
}
} // namespace

// Builds the trial record for the run of flagged bars from first to last. Full bars around the run
// vote on the meter and give the bar length, while the run's own beats give the times. Bar indices
// count within the tiling, beat indices within the segment.
std::optional<RegridCandidate> make_regrid_candidate (const BarSegment& segment, const BarTiling& tiling,
                                                      const std::vector<std::int64_t>& full_bars, std::int64_t first,
                                                      std::int64_t last, std::int64_t segment_index,
                                                      std::int32_t dominant_meter)
{
    const auto at = std::find (full_bars.begin(), full_bars.end(), first);
    const auto p = at - full_bars.begin();

    std::vector<TiledBar> context;
    // Up to four full bars before the run join: with full_bars 0, 1, 2, 3, 4, 6 and first 6, p is
    // 5 and bars 1 to 4 are taken. Near the start the max keeps k from going below zero.
    for (auto k = std::max<std::ptrdiff_t> (0, p - 4); k < p; ++k)
        context.push_back (tiling.bars.at (static_cast<std::size_t> (full_bars[static_cast<std::size_t> (k)])));
    std::size_t after = 0;
    // Full bars inside the run are passed over without counting towards the four.
    for (auto k = at; k != full_bars.end() && after < 4; ++k)
        if (*k > last)
        {
            context.push_back (tiling.bars.at (static_cast<std::size_t> (*k)));
            ++after;
        }
    if (context.empty())
        return std::nullopt;

    RegridCandidate candidate;
    candidate.meter = winning_meter (context, dominant_meter);
    std::vector<double> lengths;
    // Bars of other meters would skew the median. At least one bar matches, since the winning
    // meter came from this context.
    for (const auto& bar : context)
        if (bar.meter == candidate.meter)
            lengths.push_back (span_seconds (segment, bar.start, candidate.meter));
    candidate.bar_length = py_median (std::move (lengths));

    const auto& first_bar = tiling.bars.at (static_cast<std::size_t> (first));
    const auto& last_bar = tiling.bars.at (static_cast<std::size_t> (last));
    candidate.t0 = beat_time (segment, first_bar.start);
    const std::int64_t after_last = last_bar.start + last_bar.length;
    const auto count = static_cast<std::int64_t> (segment.times.size());
    // A run that ends with the segment has no following beat: with 8 beats and a last bar of 4
    // from beat 4, after_last is 8, so t1 is beat 7's time plus one beat length.
    if (after_last < count)
        candidate.t1 = beat_time (segment, after_last);
    else
        candidate.t1 = beat_time (segment, count - 1) + beat_seconds (segment, count - 1);

    candidate.kind = std::string (1, first_bar.meter == candidate.meter ? 'b' : 'a');
    candidate.segment = segment_index;
    candidate.first_bar = first;
    candidate.last_bar = last;
    return candidate;
}

std::vector<RegridCandidate> collect_regrid_candidates (const std::vector<BarSegment>& segments,
                                                        const std::vector<BarTiling>& tilings, std::int32_t dominant_meter,
                                                        const DecoderParams& params)
{
    std::vector<RegridCandidate> candidates;
    const std::size_t n = std::min (segments.size(), tilings.size());
    for (std::size_t i = 0; i < n; ++i)
    {
        const auto& tiling = tilings[i];
        if (tiling.bars.empty())
            continue;
        const auto flags = regrid_candidates (segments[i], tiling, dominant_meter, params);

        std::vector<std::int64_t> full_bars;
        for (std::size_t b = 0; b < tiling.bars.size(); ++b)
            if (tiling.bars[b].length == tiling.bars[b].meter)
                full_bars.push_back (static_cast<std::int64_t> (b));

        for (std::size_t j = 0; j < flags.size(); ++j)
        {
            if (flags[j] == 0)
                continue;
            std::size_t k = j;
            // Adjacent flags join into one stretch: flags 0 1 1 0 1 give the runs 1 to 2 and 4 to
            // 4.
            while (k + 1 < flags.size() && flags[k + 1] != 0)
                ++k;
            if (auto c = make_regrid_candidate (segments[i], tiling, full_bars, static_cast<std::int64_t> (j),
                                                static_cast<std::int64_t> (k), static_cast<std::int64_t> (i),
                                                dominant_meter))
                candidates.push_back (std::move (*c));
            j = k;
        }
    }
    return candidates;
}

std::vector<RegridCandidate> cap_regrid_candidates (std::vector<RegridCandidate> candidates, const DecoderParams& params,
                                                    std::int64_t& skipped)
{
    skipped = 0;
    const auto n = static_cast<std::int64_t> (candidates.size());
    // A regrid_max of 0 or less sets no limit. Otherwise the front of the list stays, so with 7
    // candidates and a limit of 5 the last two are dropped and skipped is 2.
    if (params.regrid_max > 0 && params.regrid_max < n)
    {
        skipped = n - params.regrid_max;
        candidates.resize (static_cast<std::size_t> (params.regrid_max));
    }
    return candidates;
}

} // namespace velmora
