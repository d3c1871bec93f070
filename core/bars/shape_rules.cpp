/*
 * Measures how the beats in a group of equal bars are spaced, subdivided and accented. Adjoining
 * bars are first merged into beat ranges, so intervals and onset bins run across bar lines without
 * a break. Evenness is judged from the changes between successive intervals; for uneven bars,
 * typical beat shares are compared with patterns of twos and threes. An empty optional means that
 * the data gave no clear answer, which leaves the caller to choose a fallback.
 */
#include "core/bars/shape_rules.h"

#include "core/bars/onset_window.h"
#include "core/decoder/onset_codes.h"
#include "core/numbers/reference_numbers.h"
#include "core/params/decoder_params.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora
{

namespace
{
    /** A whole-valued double as a 64-bit whole number; one beyond that range (or NaN) becomes the
        most negative one, which every caller then raises to frame 0. */
    std::int64_t to_frame (double v)
    {
        constexpr double limit = 9223372036854775808.0; // 2^63
        // 2^63 itself is excluded, as the largest 64-bit whole number is one less.
        if (! (v >= -limit && v < limit))
            return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t> (v);
    }

    // The list must not be empty, or the division is 0 / 0.
    double mean_of (const std::vector<double>& values)
    {
        return py_fsum (values) / static_cast<double> (values.size());
    }
} // namespace

// Starts must be ascending for adjoining bars to merge: 0, 4, 12 with m = 4 give the ranges 0 to 8
// and 12 to 16, ends excluded.
std::vector<BeatRange> bar_ranges (const std::vector<std::int64_t>& starts, std::int64_t m)
{
    std::vector<BeatRange> ranges;
    for (const auto start : starts)
    {
        if (! ranges.empty() && start == ranges.back().end)
            ranges.back().end += m;
        else
            ranges.push_back ({ start, start + m });
    }
    return ranges;
}

std::vector<std::vector<double>> beat_intervals (const std::vector<BeatRange>& ranges, const std::vector<double>& times)
{
    const auto n = static_cast<std::int64_t> (times.size());
    std::vector<std::vector<double>> intervals;
    for (const auto& range : ranges)
    {
        std::vector<double> list;
        // An interval needs the following beat, so the last beat of the segment has none. A range
        // without intervals still adds an empty list, which keeps lists and ranges aligned.
        for (std::int64_t j = std::max<std::int64_t> (range.begin, 0); j < std::min (range.end, n - 1); ++j)
            list.push_back (times[static_cast<std::size_t> (j) + 1] - times[static_cast<std::size_t> (j)]);
        intervals.push_back (std::move (list));
    }
    return intervals;
}

bool is_steady (const std::vector<std::vector<double>>& range_intervals, const DecoderParams& params)
{
    std::vector<double> changes;
    // Changes are taken inside each range only, so a gap between ranges is not mistaken for a
    // tempo jump. The absolute logarithm treats doubling and halving alike, and the median
    // tolerates a few outliers.
    for (const auto& list : range_intervals)
        for (std::size_t j = 1; j < list.size(); ++j)
            changes.push_back (std::abs (py_log (list[j] / list[j - 1])));
    return changes.empty() || params.theta_iso >= py_median (std::move (changes));
}

std::array<double, 24> subdivision_profile (const std::vector<BeatRange>& ranges, const std::vector<double>& times,
                                            const OnsetCodes& full)
{
    std::array<std::int64_t, 24> sums {};
    std::int64_t beat_count = 0;
    const double rate = onset_frame_rate (full);
    const std::int64_t k_frames = full.count;
    const auto n = static_cast<std::int64_t> (times.size());
    const auto code_at = [&full] (std::int64_t f) { return std::int64_t (full.codes[static_cast<std::size_t> (f)]); };

    for (const auto& range : ranges)
    {
        for (std::int64_t j = std::max<std::int64_t> (range.begin, 0); j < std::min (range.end, n - 1); ++j)
        {
            const double start = times[static_cast<std::size_t> (j)];
            const double d = times[static_cast<std::size_t> (j) + 1] - start;
            // A beat without positive length cannot be divided into bins; it is skipped before
            // being counted, so it does not dilute the average.
            if (! (d > 0.0))
                continue;
            ++beat_count;
            std::array<std::int64_t, 24> bins;
            // -1 marks a bin that no frame reached, which differs from a frame whose code is 0.
            bins.fill (-1);
            const std::int64_t first = std::max<std::int64_t> (0, to_frame (std::ceil (start * rate)));
            // A frame exactly on the next beat belongs to that beat: at 100 frames a second, a
            // beat from 1.0 to 1.5 s covers frames 100 to 149.
            const std::int64_t last = std::min (to_frame (std::ceil ((start + d) * rate)), k_frames) - 1;
            for (std::int64_t f = first; f <= last; ++f)
            {
                // Adding 0.5 centres each bin on its position. A frame at 23.6 becomes 24.1 and
                // wraps to bin 0, so onsets slightly before the next beat count as on the beat.
                const double position = (static_cast<double> (f) / rate - start) / d * 24.0 + 0.5;
                const auto bin = static_cast<std::size_t> (py_mod (to_frame (std::floor (position)), 24));
                bins[bin] = std::max (bins[bin], code_at (f));
            }
            for (std::size_t i = 0; i < bins.size(); ++i)
            {
                // Short beats have fewer frames than bins: 0.2 s at 100 frames a second gives 20
                // for 24. An empty bin borrows the frame nearest its position, clamped to the
                // codes; without any codes it stays -1 and adds 0 below.
                if (bins[i] >= 0 || k_frames <= 0)
                    continue;
                const double frame = round_even ((static_cast<double> (i) * d / 24.0 + start) * rate);
                bins[i] = code_at (std::min (std::max<std::int64_t> (to_frame (frame), 0), k_frames - 1));
            }
            for (std::size_t i = 0; i < bins.size(); ++i)
                sums[i] += std::max<std::int64_t> (bins[i], 0);
        }
    }

    std::array<double, 24> profile {};
    if (beat_count > 0)
        for (std::size_t i = 0; i < profile.size(); ++i)
            profile[i] = static_cast<double> (sums[i]) / static_cast<double> (beat_count);
    return profile;
}

// The order matters to the accent search, which keeps the earlier of equally scored groupings.
std::vector<std::vector<std::int64_t>> grouping_candidates (std::int64_t m)
{
    if (m == 5)
        return { { 3, 2 }, { 2, 3 } };
    if (m == 6)
        return { { 3, 3 }, { 2, 2, 2 } };
    if (m == 7)
        return { { 2, 2, 3 }, { 3, 2, 2 }, { 2, 3, 2 } };
    return {};
}

std::optional<std::vector<std::int64_t>> accent_grouping (const std::vector<double>& times, const std::vector<std::int64_t>& starts,
                                                          std::int64_t m, const OnsetCodes& low, const DecoderParams& params)
{
    // Also guards the division by the number of starts below.
    if (starts.empty() || m <= 0)
        return std::nullopt;
    std::vector<double> accents;
    for (std::int64_t i = 0; i < m; ++i)
    {
        std::int64_t sum = 0;
        // Adds up the same beat position over all bars, so an accent has to recur to stand out. A
        // position beyond the beat times throws.
        for (const auto start : starts)
            sum += max_in_window (low, times.at (static_cast<std::size_t> (start + i)), params.snap_win);
        accents.push_back (static_cast<double> (sum) / static_cast<double> (starts.size()));
    }

    struct Scored
    {
        std::vector<std::int64_t> grouping;
        double score = 0.0;
    };
    std::optional<Scored> best, second;
    for (auto& candidate : grouping_candidates (m))
    {
        std::vector<bool> is_group_start (static_cast<std::size_t> (m), false);
        std::int64_t position = 0;
        // The last group is left out because it ends at the bar's end: 2, 2, 3 marks beats 2 and
        // 4.
        for (std::size_t g = 0; g + 1 < candidate.size(); ++g)
        {
            position += candidate[g];
            if (position > 0 && position < m)
                is_group_start[static_cast<std::size_t> (position)] = true;
        }
        std::vector<double> on, off;
        // Beat 0 starts a group in every candidate, so it cannot tell them apart.
        for (std::int64_t i = 1; i < m; ++i)
            (is_group_start[static_cast<std::size_t> (i)] ? on : off).push_back (accents[static_cast<std::size_t> (i)]);
        if (on.empty() || off.empty())
            continue;

        // The score is the contrast between group starts and other beats. Accents 10, 12, 40, 14
        // on beats 1 to 4 give 3+2 a score of 40 - 12 = 28, and 2+3 about 12 - 21.3 = -9.3.
        Scored scored { std::move (candidate), mean_of (on) - mean_of (off) };
        if (! best || scored.score > best->score)
        {
            // The old best moves down to second place, so the runner-up is right whatever order
            // the candidates come in.
            if (best)
                second = std::move (best);
            best = std::move (scored);
        }
        else if (! second || scored.score > second->score)
        {
            second = std::move (scored);
        }
    }
    // A winner counts only with a clear lead over the runner-up, so a single scored candidate is
    // never enough.
    if (best && second && best->score - second->score >= params.theta_acc)
        return best->grouping;
    return std::nullopt;
}

std::optional<std::vector<double>> beat_proportions (const std::vector<double>& times, const std::vector<std::int64_t>& starts,
                                                     std::int64_t m)
{
    if (m <= 0)
        return std::nullopt;
    const auto n = static_cast<std::int64_t> (times.size());
    std::vector<std::vector<double>> shares (static_cast<std::size_t> (m));
    bool any = false;
    for (const auto s : starts)
    {
        // The last beat's length needs the beat after the bar, so a bar that reaches the end of
        // the times is left out.
        if (s < 0 || s + m >= n)
            continue;
        const auto first = static_cast<std::size_t> (s);
        const double duration = times[first + static_cast<std::size_t> (m)] - times[first];
        if (! (duration > 0.0))
            continue;
        any = true;
        // Dividing by the bar's own duration removes tempo differences between bars before the
        // medians are taken.
        for (std::size_t i = 0; i < shares.size(); ++i)
            shares[i].push_back ((times[first + i + 1] - times[first + i]) / duration);
    }
    if (! any)
        return std::nullopt;
    std::vector<double> proportions;
    for (auto& list : shares)
        proportions.push_back (py_median (std::move (list)));
    return proportions;
}

std::optional<AdditivePattern> additive_pattern (const std::vector<double>& proportions, const DecoderParams& params)
{
    const std::size_t m = proportions.size();
    // 2^m patterns; bars longer than the largest meter never come here.
    if (m == 0 || m > 16)
        return std::nullopt;

    std::optional<AdditivePattern> best;
    std::vector<std::int64_t> pattern (m);
    std::vector<double> squares (m);
    for (std::uint32_t k = 0; k < (std::uint32_t (1) << m); ++k)
    {
        std::int64_t sum = 0;
        bool has_two = false, has_three = false;
        for (std::size_t i = 0; i < m; ++i)
        {
            // The bits of k choose the lengths, highest bit first, 0 for two and 1 for three: with
            // m = 3, k = 1 is 2, 2, 3 and k = 4 is 3, 2, 2.
            pattern[i] = 2 + ((k >> (m - 1 - i)) & 1);
            sum += pattern[i];
            has_two = has_two || pattern[i] == 2;
            has_three = has_three || pattern[i] == 3;
        }
        // All twos or all threes would mean equal beats, which is no additive pattern.
        if (! has_two || ! has_three)
            continue;
        for (std::size_t i = 0; i < m; ++i)
        {
            const double difference = proportions[i] - static_cast<double> (pattern[i]) / static_cast<double> (sum);
            squares[i] = difference * difference;
        }
        // Root mean square distance between measured and ideal shares. Proportions 0.3, 0.3, 0.4
        // against 2/7, 2/7, 3/7 give about 0.020. On equal errors the pattern with the smaller k
        // stays.
        const double error = py_sqrt (py_fsum (squares) / static_cast<double> (m));
        if (! best || error < best->error)
            best = AdditivePattern { pattern, error };
    }
    if (best && best->error <= params.theta_grp)
        return best;
    return std::nullopt;
}

} // namespace velmora
