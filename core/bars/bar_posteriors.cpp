/*
 * Turns a lattice's integer scores into probabilities by summing over all tilings in the log
 * domain. The forward pass gathers the weight of everything up to and including a bar, and the
 * backward pass the weight of everything after it. Their sum minus log_z is the log probability of
 * that bar in that state. Cut bars end a tiling, so they have a forward table only. The
 * constructor fills bars and finals in start order, which the lookups need for their binary
 * search.
 */
#include "core/bars/bar_posteriors.h"

#include "core/bars/bar_lattice.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace velmora
{

namespace
{
    constexpr double minus_infinity = -std::numeric_limits<double>::infinity();

    /** Per (start, entry, state) doubles for n beats and M entries, all -infinity at first. */
    class StateTable
    {
    public:
        // Minus infinity is the log of weight 0, so a cell that is not written means no tiling
        // reaches it.
        StateTable (std::int64_t n, std::size_t m, std::size_t states)
            : entries (m), states_per_entry (states), values (static_cast<std::size_t> (n) * m * states, minus_infinity)
        {
        }

        double& at (std::int64_t f, std::size_t c, std::int32_t s = 1)
        {
            // States count from 1, so s - 1 is the offset. With 3 entries and 2 states, f = 2, c =
            // 1, s = 2 is slot (2 * 3 + 1) * 2 + 1 = 15.
            return values[(static_cast<std::size_t> (f) * entries + c) * states_per_entry + static_cast<std::size_t> (s - 1)];
        }

    private:
        std::size_t entries;
        std::size_t states_per_entry;
        std::vector<double> values;
    };

    /** The records of one start, found by binary search over records ordered by start. */
    std::span<const BarPosterior> records_at (const std::vector<BarPosterior>& records, std::int64_t start)
    {
        // The result is a view into the vector, valid only while that vector is unchanged; an
        // unknown start gives an empty view.
        const auto by_start = [] (const BarPosterior& r, std::int64_t s) { return r.start < s; };
        const auto first = std::lower_bound (records.begin(), records.end(), start, by_start);
        auto last = first;
        while (last != records.end() && last->start == start)
            ++last;
        return { first, last };
    }
} // namespace

double log_sum_exp (std::span<const double> values) noexcept
{
    if (values.empty())
        return minus_infinity;
    double largest = values.front();
    for (const double v : values)
        largest = std::max (largest, v);
    // Without this return, v - largest would subtract infinity from infinity and give NaN.
    if (largest == minus_infinity)
        return minus_infinity;
    double sum = 0.0;
    // Taking out the largest value keeps every exponent at or below 0. Two values of -1000 would
    // each underflow to 0 in a plain exp; here the sum is 2 and the result -1000 + ln 2, about
    // -999.31.
    for (const double v : values)
        sum += py_exp (v - largest);
    return largest + py_log (sum);
}

Posteriors::Posteriors (const BarLattice& lattice, double tau)
{
    const std::int64_t n = lattice.size;
    const auto& meters = lattice.meters;
    const std::size_t entries = meters.size();
    // Undoes the Q16 scale and applies the temperature in one factor: a score of 65536 becomes 1
    // at tau 1 and 2 at tau 0.5.
    const double x = 1.0 / (tau * 65536.0);
    const auto scaled = [x] (std::int64_t q) { return static_cast<double> (q) * x; };

    StateTable forward (n, entries, 2);
    StateTable final_forward (n, entries, 1);
    std::vector<double> into_first, into_same, list;

    // Ascending starts matter: each bar reads the cells of bars that began earlier and end at f.
    for (std::int64_t f = 0; f < n; ++f)
    {
        for (std::size_t c = 0; c < entries; ++c)
        {
            const std::int32_t e = meters[c];
            if (! lattice.allows (f, e))
                continue;
            // The beats the bar really holds: meter 4 starting at beat 6 of 8 holds 2.
            const std::int64_t g = std::min<std::int64_t> (e, n - f);

            into_first.clear();
            // The first bar may follow a pickup of f beats only when its meter is larger than f; f
            // = 0 is the empty pickup.
            if (f < e)
                into_first.push_back (scaled (lattice.up_prefix[static_cast<std::size_t> (f)]));
            for (std::size_t k = 0; k < entries; ++k)
            {
                // Only another meter counts as a change, and the previous bar must start at beat 0
                // or later.
                const std::int32_t mk = meters[k];
                if (mk == e || f < mk)
                    continue;
                for (std::int32_t s = 1; s <= 2; ++s)
                {
                    // The two states stay apart because switch_penalty charges more for leaving
                    // state 1.
                    const double before = forward.at (f - mk, k, s);
                    if (before != minus_infinity)
                        into_first.push_back (before - scaled (lattice.switch_penalty (f, e, s)));
                }
            }

            into_same.clear();
            // The same meter went before, so either earlier state leads to state 2 and earns the
            // repeat score instead of paying a penalty.
            if (f >= e)
            {
                const std::int64_t r = lattice.repeat_score (f, e, g);
                for (std::int32_t s = 1; s <= 2; ++s)
                {
                    const double before = forward.at (f - e, c, s);
                    if (before != minus_infinity)
                        into_same.push_back (before + scaled (r));
                }
            }

            const double w = scaled (lattice.bar_score (f, e, g));
            if (f + e > n)
            {
                if (! into_first.empty() || ! into_same.empty())
                {
                    // Nothing follows a cut bar, so its state no longer matters and both lists
                    // merge into one cell.
                    list = into_first;
                    list.insert (list.end(), into_same.begin(), into_same.end());
                    final_forward.at (f, c) = log_sum_exp (list) + w;
                }
            }
            else
            {
                if (! into_first.empty())
                    forward.at (f, c, 1) = log_sum_exp (into_first) + w;
                if (! into_same.empty())
                    forward.at (f, c, 2) = log_sum_exp (into_same) + w;
            }
        }
    }

    // A complete tiling ends in a whole bar that stops exactly at n, in a cut bar, or has no bars.
    // These groups do not overlap, so their sum is the total weight.
    list.clear();
    for (std::size_t c = 0; c < entries; ++c)
        if (meters[c] <= n)
            for (std::int32_t s = 1; s <= 2; ++s)
                list.push_back (forward.at (n - meters[c], c, s));
    for (std::int64_t f = 0; f < n; ++f)
        for (std::size_t c = 0; c < entries; ++c)
            list.push_back (final_forward.at (f, c));
    // An empty segment also lands here when there are meters: up_prefix[0] is 0, which gives log_z
    // = 0 and p_none = 1.
    const bool bar_less_allowed = entries > 0 && n < *std::max_element (meters.begin(), meters.end());
    const double e0 = bar_less_allowed ? scaled (lattice.up_prefix[static_cast<std::size_t> (n)]) : minus_infinity;
    list.push_back (e0);
    log_z = log_sum_exp (list);

    StateTable backward (n, entries, 2);
    std::vector<double> after_first, after_second;
    // Descending starts make sure the cells at the next start w are filled before they are read.
    for (std::int64_t f = n - 1; f >= 0; --f)
    {
        for (std::size_t c = 0; c < entries; ++c)
        {
            const std::int32_t e = meters[c];
            const std::int64_t w = f + e;
            if (w > n)
                continue;
            // Nothing is left after this bar, and an empty remainder has weight 1, whose log is 0.
            if (w == n)
            {
                backward.at (f, c, 1) = 0.0;
                backward.at (f, c, 2) = 0.0;
                continue;
            }
            after_first.clear();
            after_second.clear();
            for (std::size_t i = 0; i < entries; ++i)
            {
                const std::int32_t d = meters[i];
                if (! lattice.allows (w, d))
                    continue;
                const std::int64_t length = std::min<std::int64_t> (d, n - w);
                // The next bar's score is counted here, but never the score of the bar at f. That
                // one is already in forward, so adding the two tables counts it once.
                const double k = scaled (lattice.bar_score (w, d, length));
                const bool fits = w + d <= n;
                if (d == e)
                {
                    // A next bar that is cut ends the tiling, so nothing is added after it.
                    const double next = fits ? backward.at (w, i, 2) : 0.0;
                    if (next == minus_infinity)
                        continue;
                    const double value = k + scaled (lattice.repeat_score (w, d, length)) + next;
                    // The repeat score does not depend on the state of the bar at f, so both lists
                    // take the same value.
                    after_first.push_back (value);
                    after_second.push_back (value);
                }
                else
                {
                    const double next = fits ? backward.at (w, i, 1) : 0.0;
                    if (next == minus_infinity)
                        continue;
                    after_first.push_back (k - scaled (lattice.switch_penalty (w, d, 1)) + next);
                    after_second.push_back (k - scaled (lattice.switch_penalty (w, d, 2)) + next);
                }
            }
            // An empty list gives minus infinity, marking a bar from which the segment cannot be
            // completed.
            backward.at (f, c, 1) = log_sum_exp (after_first);
            backward.at (f, c, 2) = log_sum_exp (after_second);
        }
    }

    p_none = e0 != minus_infinity ? py_exp (e0 - log_z) : 0.0;
    for (std::int64_t f = 0; f < n; ++f)
    {
        for (std::size_t c = 0; c < entries; ++c)
        {
            const std::int32_t m = meters[c];
            if (f + m > n)
            {
                // Cut bars that no tiling reaches are left out, so probability throws for them,
                // while a whole bar that fits is recorded even with p = 0.
                const double weight = final_forward.at (f, c);
                if (weight != minus_infinity)
                    finals.push_back ({ f, m, std::min (1.0, py_exp (weight - log_z)) });
                continue;
            }
            double p = 0.0;
            for (std::int32_t s = 1; s <= 2; ++s)
            {
                const double a = forward.at (f, c, s);
                const double b = backward.at (f, c, s);
                if (a != minus_infinity && b != minus_infinity)
                    p += py_exp (a + b - log_z);
            }
            // Rounding in the sums can push a result slightly above 1, hence the cap.
            bars.push_back ({ f, m, std::min (1.0, p) });
        }
    }
}

double Posteriors::probability (std::int64_t start, std::int32_t meter, bool final) const
{
    for (const auto& record : records_at (final ? finals : bars, start))
        if (record.meter == meter)
            return record.p;
    throw std::out_of_range ("Posteriors: the lattice has no such bar.");
}

double Posteriors::span (std::int64_t start, std::int64_t length, std::int64_t n) const
{
    double p = 0.0;
    for (const auto& record : records_at (bars, start))
        if (record.meter == length)
        {
            // Only a whole bar whose meter equals the length covers the span; without one this
            // part stays 0.
            p = record.p;
            break;
        }
    // Every cut bar from this start runs to the end, so all their meters count: for start 5,
    // length 3 and n = 8, cut bars of meter 4 and 6 both cover beats 5 to 7.
    if (start + length == n)
        for (const auto& record : records_at (finals, start))
            p += record.p;
    return p;
}

} // namespace velmora
