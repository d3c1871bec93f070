/*
 * Builds every table of one segment in the constructor, then answers questions about single bars
 * from them. The meters are checked first, because later tables and bit masks are indexed by
 * meter. Prefix sums reduce the beats inside a bar to one subtraction. allows, bar_score and
 * switch_penalty first look up the range holding the start beat, which decides the permitted
 * meters, the prior and the preferred meter; repeat_score reads only the onset profiles.
 */
#include "core/bars/bar_lattice.h"

#include "core/beats/bar_segments.h"
#include "core/numbers/reference_numbers.h"
#include "core/params/decoder_params.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace velmora
{

namespace
{
    std::string bars_of (std::int64_t m)
    {
        return "bars of " + std::to_string (m) + (m == 1 || m == -1 ? " beat" : " beats");
    }

    bool is_meter (std::int64_t m) { return m >= smallest_meter && m <= largest_meter; }

    // A meter outside the tables would make the searches read past their rows (a bar of 0
    // beats ends where it starts), so it is refused before any table is built. Such meters can
    // only come from outside: a TempoRange's meters or a document's stored meter list.
    void check_meters (const std::vector<std::int32_t>& candidates, std::optional<std::int32_t> dominant,
                       const std::vector<MeterRange>& ranges)
    {
        const std::string limit = ", but a bar holds " + std::to_string (smallest_meter) + " to "
                                  + std::to_string (largest_meter) + " beats.";
        for (const auto m : candidates)
            if (! is_meter (m))
                throw std::out_of_range ("The meter list asks for " + bars_of (m) + limit
                                         + " Re-analyse the song to decode it again.");
        if (dominant && ! is_meter (*dominant))
            throw std::out_of_range ("The song's main meter asks for " + bars_of (*dominant) + limit
                                     + " Re-analyse the song to decode it again.");
        for (const auto& range : ranges)
            for (const auto m : range.meters)
                if (! is_meter (m))
                    throw std::out_of_range ("A tempo range from " + py_fixed (range.t0, 2) + " s to "
                                             + py_fixed (range.t1, 2) + " s asks for " + bars_of (m) + limit
                                             + " Change the range's meters and decode again.");
    }
} // namespace

BarLattice::BarLattice (const BarSegment& segment_, std::vector<std::int32_t> candidates, const DecoderParams& params_,
                        std::optional<std::int32_t> dominant_, std::vector<MeterRange> ranges_)
    : segment (segment_),
      params (params_),
      size (static_cast<std::int64_t> (segment_.times.size())),
      meters (std::move (candidates)),
      dominant (dominant_),
      ranges (std::move (ranges_))
{
    check_meters (meters, dominant, ranges);
    // The candidates are copied before range meters join the list, so that global_mask lets allows
    // tell a candidate from a meter only a range brought in.
    global_meters = meters;
    // The check above keeps each shift inside the 32-bit mask; meters 3 and 4 give 8 + 16 = 24.
    for (const auto m : global_meters)
        global_mask |= MeterMask (1) << m;

    range_masks.reserve (ranges.size());
    for (const auto& range : ranges)
    {
        MeterMask mask = 0;
        for (const auto m : range.meters)
            mask |= MeterMask (1) << m;
        range_masks.push_back (mask);
    }

    range_of_beat.reserve (static_cast<std::size_t> (size));
    for (const double t : segment.times)
    {
        std::int32_t found = -1;
        // The first matching range wins and both ends count: with ranges 0 to 10 s and 10 to 20 s,
        // a beat at 10 s gets index 0.
        for (std::size_t r = 0; r < ranges.size() && found < 0; ++r)
            if (ranges[r].t0 <= t && t <= ranges[r].t1)
                found = static_cast<std::int32_t> (r);
        range_of_beat.push_back (found);
        // Only a range that is some beat's first match adds its meters, and the search keeps it
        // from adding one twice.
        if (found >= 0)
            for (const auto m : ranges[static_cast<std::size_t> (found)].meters)
                if (std::find (meters.begin(), meters.end(), m) == meters.end())
                    meters.push_back (m);
    }
    // The order must be final here, because first_entry and both prior tables use positions in
    // this list.
    std::sort (meters.begin(), meters.end());

    first_entry.fill (-1);
    // Walking backwards leaves the lowest position when a candidate is repeated: for 3, 4, 4 the
    // entry of meter 4 is 1.
    for (std::size_t i = meters.size(); i-- > 0;)
        first_entry[static_cast<std::size_t> (meters[i])] = static_cast<std::int32_t> (i);

    // The leading 0 makes the sum over beats a to b - 1 equal to up_prefix[b] - up_prefix[a], with
    // no special case at beat 0.
    up_prefix.assign (1, 0);
    up_prefix.reserve (static_cast<std::size_t> (size) + 1);
    for (std::int64_t i = 0; i < size; ++i)
        up_prefix.push_back (up_prefix.back() + segment.LD0.at (static_cast<std::size_t> (i)));

    for (const auto m : meters)
    {
        const bool is_dominant = dominant && m == *dominant;
        // The weight and the bonus are added before rounding, so the pair is rounded once.
        priors.push_back (round_q16 (params.W.at (static_cast<std::size_t> (m)) + (is_dominant ? params.b_dom : 0.0)));
    }
    for (const auto& range : ranges)
    {
        std::vector<std::int64_t> list;
        // Each range gets a prior for every meter, not just its own, since allows can admit a
        // candidate inside a range. Here the bonus goes to the range's first meter; the song's
        // dominant meter earns none.
        for (const auto m : meters)
        {
            const bool preferred = ! range.meters.empty() && m == range.meters.front();
            list.push_back (round_q16 (params.W.at (static_cast<std::size_t> (m)) + (preferred ? params.b_dom : 0.0)));
        }
        range_priors.push_back (std::move (list));
    }

    bridged_prefix.assign (1, 0);
    bridged_prefix.reserve (static_cast<std::size_t> (size) + 1);
    for (std::int64_t i = 0; i < size; ++i)
    {
        const auto k = static_cast<std::size_t> (i);
        // A bridged list shorter than the segment is accepted, and the beats it lacks count as not
        // bridged.
        const bool bridged = k < segment.bridged.size() && segment.bridged[k] != 0;
        bridged_prefix.push_back (bridged_prefix.back() + (bridged ? 1 : 0));
    }

    iso_penalty = round_q16 (params.lambda_isoB);
    // lambda_min is a floor for the change cost. With lambda_sw 0.5, lambda_min 1 and kappa_dom
    // 0.5 the two costs are 65536 and 32768.
    const double change = std::max (params.lambda_sw, params.lambda_min);
    switch_costs = { round_q16 (change), round_q16 (change * params.kappa_dom) };
}

std::int32_t BarLattice::range_at (std::int64_t h) const
{
    if (h < 0 || h >= size)
        throw std::out_of_range ("BarLattice: the beat is not in the segment.");
    return range_of_beat[static_cast<std::size_t> (h)];
}

std::size_t BarLattice::entry_of (std::int32_t m) const
{
    // The range test comes before the lookup because first_entry has slots only up to
    // largest_meter.
    const std::int32_t entry = is_meter (m) ? first_entry[static_cast<std::size_t> (m)] : -1;
    if (entry < 0)
        throw std::out_of_range ("BarLattice: the meter is not in the meter set.");
    return static_cast<std::size_t> (entry);
}

bool BarLattice::allows (std::int64_t h, std::int32_t m) const
{
    const auto r = range_at (h);
    // is_meter guards the shift, which is undefined for a negative or too large count.
    const bool in_global = is_meter (m) && (global_mask >> m & 1) != 0;
    if (r < 0)
        return in_global;
    if (is_meter (m) && (range_masks[static_cast<std::size_t> (r)] >> m & 1) != 0)
        return true;
    if (! in_global)
        return false;
    // Inside a range, a candidate the range does not list passes only if its bar covers a bridged
    // beat. The end is clipped for a cut bar: with 10 beats, h = 8 and m = 4 look at beats 8 and
    // 9.
    const auto end = static_cast<std::size_t> (std::min (size, h + m));
    return bridged_prefix[end] - bridged_prefix[static_cast<std::size_t> (h)] > 0;
}

std::int64_t BarLattice::bar_score (std::int64_t h, std::int32_t m, std::int64_t length) const
{
    const auto r = range_at (h);
    const auto& prior = r < 0 ? priors : range_priors[static_cast<std::size_t> (r)];
    const auto i = entry_of (m);
    if (length < 1 || length > size - h)
        throw std::out_of_range ("BarLattice: the bar runs past the segment.");

    const auto first = static_cast<std::size_t> (h);
    // The first beat is scored by LD1, so the non-downbeat sum starts one later: h = 2 and length
    // 4 use up_prefix[6] - up_prefix[3], beats 3 to 5. Length 1 makes that sum 0.
    std::int64_t score = segment.LD1.at (first) + (up_prefix[first + static_cast<std::size_t> (length)] - up_prefix[first + 1])
                         + prior[i];
    // The accent term grows with the full meter m, even when the bar is cut.
    if (params.alpha != 0.0)
        score += round_q16 (static_cast<double> (m) * params.alpha * segment.accents.at (first));
    return score;
}

std::int64_t BarLattice::repeat_score (std::int64_t h, std::int32_t m, std::int64_t length) const
{
    if (params.beta == 0.0 || length <= 0)
        return 0;
    if (h < m || h + length > size)
        throw std::out_of_range ("BarLattice: the bar and the one before it must lie in the segment.");

    // s, a and b build a cosine similarity over the whole bar: the dot product of the two bars and
    // the squared size of each.
    std::int64_t s = 0, a = 0, b = 0;
    for (std::int64_t i = h; i < h + length; ++i)
    {
        const auto& q = segment.onset_profiles.at (static_cast<std::size_t> (i));
        const auto& p = segment.onset_profiles.at (static_cast<std::size_t> (i - m));
        // Profiles of unequal length are compared over their common part, which also limits a and
        // b.
        const auto k_max = std::min (q.size(), p.size());
        for (std::size_t k = 0; k < k_max; ++k)
        {
            s += std::int64_t (q[k]) * p[k];
            a += std::int64_t (p[k]) * p[k];
            b += std::int64_t (q[k]) * q[k];
        }
    }
    // A bar without onsets has no direction to compare, and dividing would be by zero, so it earns
    // nothing.
    if (a == 0 || b == 0)
        return 0;
    const double similarity = static_cast<double> (s) / py_sqrt (static_cast<double> (a * b));
    // Similarity below mu_rep gives a negative score. With m = 4, beta 0.5, mu_rep 0.5 and
    // similarity 1 the result is 4 * 0.5 * 0.5 = 1, or 65536.
    return round_q16 (static_cast<double> (m) * params.beta * (similarity - params.mu_rep));
}

std::int64_t BarLattice::switch_penalty (std::int64_t h, std::int32_t m, std::int32_t s) const
{
    const auto r = range_at (h);
    bool preferred = false;
    if (r >= 0)
    {
        // Inside a range only its first meter is preferred, so the dominant meter gets no cheaper
        // change there.
        const auto& range_meters = ranges[static_cast<std::size_t> (r)].meters;
        preferred = ! range_meters.empty() && m == range_meters.front();
    }
    else
    {
        preferred = dominant && m == *dominant;
    }
    const std::int64_t cost = switch_costs[preferred ? 1 : 0];
    // State 1 means the bar being left never repeated its meter, which costs iso_penalty on top.
    return s == 1 ? cost + iso_penalty : cost;
}

} // namespace velmora
