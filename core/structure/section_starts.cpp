/*
 * Chooses the bars on which sections start. Local peaks of novelty become candidates, each
 * candidate spreads a score over nearby bars, and dynamic programming picks the path from bar 0 to
 * the song's end with the highest sum of scores and length bonuses. Bars that start a segment are
 * forced: every path goes through them. The candidates index the same bars as the novelty, so both
 * must come from the same bar list.
 */
#include "core/structure/section_starts.h"

#include "core/params/decoder_params.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora
{
namespace
{

// A path must beat the best one so far by this much to replace it, so that of two nearly
// equal paths the one through the earlier predecessor stays.
constexpr double path_margin = 1e-9;
// Marks a position that no allowed path has reached yet; steps from it are skipped.
constexpr double no_path = -std::numeric_limits<double>::infinity();

std::size_t whole (std::int64_t x) noexcept
{
    return static_cast<std::size_t> (std::max<std::int64_t> (x, 0));
}

// Orders bars by novelty, then contrast, then the earlier position. Of two different bars exactly
// one wins, so a plateau of equal values within one window yields a single candidate.
bool beats (const std::vector<double>& novelty, const std::vector<double>& contrast, std::size_t j, std::size_t i)
{
    if (novelty[j] != novelty[i])
        return novelty[j] > novelty[i];
    if (contrast[j] != contrast[i])
        return contrast[j] > contrast[i];
    return j < i;
}

} // namespace

std::vector<std::size_t> section_candidates (const std::vector<double>& novelty, const std::vector<double>& contrast,
                                             const DecoderParams& params)
{
    const std::size_t n = std::min (novelty.size(), contrast.size());
    const std::size_t m = whole (params.sec_min_bars);
    const std::size_t window = whole (params.sec_peak_win);
    std::vector<std::size_t> candidates;
    // Without room for two shortest sections there is nothing to split. The return also keeps the
    // unsigned n - m below from wrapping round.
    if (n < 2 * m)
        return candidates;
    for (std::size_t i = m; i <= n - m; ++i)
    {
        // With a minimum length of 0 the loop reaches i = n, one past the last bar, so the index
        // is tested before it is used.
        if (i >= n || novelty[i] < params.sec_peak || contrast[i] < params.sec_contrast)
            continue;
        const std::size_t from = i > window ? i - window : 0;
        const std::size_t to = std::min (i + window, n - 1);
        bool beaten = false;
        for (std::size_t j = from; j <= to && ! beaten; ++j)
            beaten = j != i && beats (novelty, contrast, j, i);
        if (! beaten)
            candidates.push_back (i);
    }
    return candidates;
}

std::vector<double> start_scores (std::size_t bar_count, const std::vector<std::size_t>& candidates,
                                  const std::vector<double>& novelty, std::int64_t shift)
{
    std::vector<double> score (bar_count + 1, 0.0);
    const auto s = std::max<std::int64_t> (shift, 0);
    for (const std::size_t c : candidates)
        for (std::int64_t o = -s; o <= s; ++o)
        {
            const auto p = static_cast<std::int64_t> (c) + o;
            if (p <= 0 || p >= static_cast<std::int64_t> (bar_count))
                continue;
            // The score falls off linearly with distance. With a shift of 1, a candidate at bar 8
            // of novelty 0.8 gives 0.8 to bar 8 and 0.4 to bars 7 and 9. Where candidates overlap
            // the higher score holds; they are not added up.
            const double fall = 1.0 - static_cast<double> (std::abs (o)) / static_cast<double> (s + 1);
            auto& at = score[static_cast<std::size_t> (p)];
            at = std::max (at, fall * novelty[c]);
        }
    return score;
}

std::vector<std::size_t> choose_section_starts (const std::vector<BarSpan>& bars,
                                                const std::vector<std::size_t>& candidates,
                                                const std::vector<double>& novelty, const DecoderParams& params)
{
    const std::size_t n = bars.size();
    const std::vector<double> score = start_scores (n, candidates, novelty, params.sec_shift);
    const std::size_t min_bars = whole (params.sec_min_bars);

    std::size_t longest = 0;
    for (const auto length : params.sec_lengths)
        longest = std::max (longest, whole (length));
    // A table by length, so that each step of the search looks its bonus up directly; lengths of 0
    // or less earn none.
    std::vector<bool> bonus_length (longest + 1, false);
    for (const auto length : params.sec_lengths)
        if (length > 0)
            bonus_length[static_cast<std::size_t> (length)] = true;

    // The possible boundaries in ascending order, with n standing for the song's end. The fixed
    // ones are the song's two ends and the segment starts, which the search cannot move.
    std::vector<std::size_t> positions { 0 };
    std::vector<bool> fixed { true };
    for (std::size_t p = 1; p < n; ++p)
        if (score[p] > 0.0 || bars[p].startsSegment)
        {
            positions.push_back (p);
            fixed.push_back (bars[p].startsSegment);
        }
    positions.push_back (n);
    fixed.push_back (true);

    std::vector<double> best (positions.size(), no_path);
    std::vector<std::size_t> before (positions.size(), 0);
    best[0] = 0.0;
    std::size_t last_forced = 0; // the latest forced position before the one being reached
    for (std::size_t i = 1; i < positions.size(); ++i)
    {
        const std::size_t to = positions[i];
        // A step may start at the latest forced position but never pass one.
        for (std::size_t k = last_forced; k < i; ++k)
        {
            if (best[k] == no_path)
                continue;
            const std::size_t length = to - positions[k];
            // A section may be shorter than the minimum only between two fixed positions, where
            // the length is given. With a minimum of 4, forced starts at 10 and 12 are still
            // joined, so each forced position can be reached from the one before.
            if (length < min_bars && ! (fixed[k] && fixed[i]))
                continue;
            // The end itself scores nothing. For 16 bars, a score of 0.5 at bar 8 and a bonus of
            // 0.1 for length 8, the path 0, 8, 16 is worth 0.5 + 0.1 + 0.1 = 0.7.
            const double value = best[k] + (to < n ? score[to] : 0.0)
                                 + (length < bonus_length.size() && bonus_length[length] ? params.sec_len_bonus : 0.0);
            if (value > best[i] + path_margin)
            {
                best[i] = value;
                before[i] = k;
            }
        }
        // Set only after the position has been reached, so that steps into it may still start at
        // the previous forced one. The last position is left out because bars has no entry for it.
        if (i + 1 < positions.size() && bars[to].startsSegment)
            last_forced = i;
    }

    std::vector<std::size_t> starts;
    if (best.back() != no_path)
    {
        // Walks back from the start of the last section to bar 0, so the song's end is never
        // listed, and the reversal below restores ascending order.
        for (std::size_t i = before.back();; i = before[i])
        {
            starts.push_back (positions[i]);
            if (i == 0)
                break;
        }
        std::reverse (starts.begin(), starts.end());
        return starts;
    }
    starts.push_back (0);
    for (std::size_t p = 1; p < n; ++p)
        if (bars[p].startsSegment)
            starts.push_back (p);
    return starts;
}

} // namespace velmora
