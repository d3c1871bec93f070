/*
 * Finds where else in a song a time selection happens. find_similar refuses what it cannot
 * compare, turns seconds into frames, correlates, scales the products to scores, picks peaks,
 * refines them below a frame, moves them onto beats and last drops those lying over the selection
 * or a better place. A lag is the frame at which a window of m frames starts, and q0 is the lag of
 * the selection itself. The result keeps places of low score too; shown_similar_matches filters
 * them by sensitivity afterwards, so another sensitivity needs no new search.
 */
#include "core/similar/similar_search.h"

#include "core/numbers/reference_numbers.h"
#include "core/similar/similar_correlation.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

namespace velmora
{

namespace
{
    constexpr double shortest_selection = 0.25; // seconds: about half a beat
    // Must not rise above the lowest value similar_threshold can return, or high sensitivities
    // would miss places whose score is good enough.
    constexpr double candidate_floor = 0.45;
    constexpr double near_beat = 0.05;          // seconds
    constexpr double longest_snap = 0.12;       // seconds
    // Multiplied by rows x m where it is used, so the limit grows with the number of values
    // summed.
    constexpr double energy_floor = 1e-9;       // per value

    // The larger operand comes first because an unsigned difference below zero would wrap.
    std::uint64_t distance (std::uint64_t a, std::uint64_t b) noexcept { return a > b ? a - b : b - a; }

    /** The selection's length as "%.2f" writes it, except that a length below the shortest is
        never written as the shortest itself: 0.2496 s reads 0.24, not 0.25. */
    std::string length_text (double seconds)
    {
        // A selection wholly beyond the song has a negative length and is written as 0.00.
        std::string text = py_fixed (seconds > 0.0 ? seconds : 0.0, 2);
        if (seconds < shortest_selection && text == py_fixed (shortest_selection, 2))
            text = "0.24";
        return text;
    }

    /** A frame number of time x rate, rounded half away from zero and clamped to lo..hi while
        still a double, so no time converts out of range. */
    std::uint64_t frame_of (double value, std::uint64_t lo, std::uint64_t hi) noexcept
    {
        const double rounded = std::round (value);
        // Written as a negated comparison so that NaN also ends at lo and never reaches the cast.
        if (! (rounded > static_cast<double> (lo)))
            return lo;
        if (! (rounded < static_cast<double> (hi)))
            return hi;
        return static_cast<std::uint64_t> (rounded);
    }

    /** The beat nearest t: the first at or after it, or the one before when that one is at
        least as near. */
    std::size_t nearest_beat (std::span<const double> beats, double t)
    {
        const auto after = static_cast<std::size_t> (std::lower_bound (beats.begin(), beats.end(), t) - beats.begin());
        // Needs at least one beat, or the subtraction would wrap. find_similar calls this only
        // after testing for that, directly or through on_beats.
        if (after == beats.size())
            return beats.size() - 1;
        if (after == 0)
            return 0;
        // A tie goes to the earlier beat: with beats at 1.0 and 2.0, a time of 1.5 gives the one
        // at 1.0.
        return t - beats[after - 1] <= beats[after] - t ? after - 1 : after;
    }

    // How far a place may move to reach beat k: a third of the interval to the next beat, at most
    // 0.12 s. The last beat uses the interval before it; a lone beat or a repeated beat time gets
    // the full 0.12 s. Beats 0.3 s apart allow 0.1 s, while beats 0.5 s apart are held to 0.12 s.
    double snap_tolerance (std::span<const double> beats, std::size_t k)
    {
        double interval = 0.0;
        if (k + 1 < beats.size())
            interval = beats[k + 1] - beats[k];
        else if (k > 0)
            interval = beats[k] - beats[k - 1];
        return interval > 0.0 ? std::min (interval * 0.3333333333333333, longest_snap) : longest_snap;
    }

    // Seconds shared by two ranges. Ranges that lie apart give a negative difference, which
    // becomes 0.
    double overlap (double a0, double a1, double b0, double b1) noexcept
    {
        return std::max (std::min (a1, b1) - std::max (a0, b0), 0.0);
    }

    // A place still being worked out; the lag stays beside the match because the sub-frame step
    // needs the peak's neighbours in the score.
    struct Picked
    {
        std::uint64_t lag = 0;
        SimilarMatch match;
    };

    /** Candidate peaks folded into the strongest: each kept lag overlaps every earlier kept one
        by at most sep frames; a dropped candidate counts on the first kept lag it overlaps. */
    std::vector<Picked> pick_places (const std::vector<double>& score, std::uint64_t q0, std::uint64_t m, std::uint64_t sep)
    {
        // Relies on a score with at least one entry; find_similar sizes it last_lag + 1.
        const std::uint64_t last = score.size() - 1;
        std::vector<std::uint64_t> candidates;
        // The distance test admits lags sharing at most sep frames with the selection: with m =
        // 100 and sep = 12 they start at least 88 frames away. Comparing with >= on the left but >
        // on the right makes a run of equal scores give one candidate at most, its last lag.
        for (std::uint64_t j = 0; j <= last; ++j)
            if (distance (j, q0) + sep >= m && score[j] >= candidate_floor && (j == 0 || score[j] >= score[j - 1])
                && (j == last || score[j] > score[j + 1]))
                candidates.push_back (j);
        // Strongest first, so a kept lag scores at least as high as those folded into it; stable,
        // so equal scores stay in song order.
        std::stable_sort (candidates.begin(), candidates.end(),
                          [&score] (std::uint64_t x, std::uint64_t y) { return score[x] > score[y]; });

        std::vector<Picked> picked;
        for (const std::uint64_t j : candidates)
        {
            // This is an overlap of more than sep frames. Kept lags lie in score order, so the
            // first hit is the strongest one overlapped.
            const auto holder = std::find_if (picked.begin(), picked.end(),
                                              [&] (const Picked& p) { return distance (p.lag, j) + sep < m; });
            if (holder != picked.end())
            {
                ++holder->match.merged;
                continue;
            }
            Picked place;
            place.lag = j;
            place.match.score = score[j];
            picked.push_back (place);
        }
        return picked;
    }

    /** The sub-frame position of the peak at lag j from the parabola through it and its
        neighbours, -0.5 to 0.5; 0 at the first and last lag. */
    double peak_offset (const std::vector<double>& score, std::uint64_t j)
    {
        if (j == 0 || j + 1 >= score.size())
            return 0.0;
        const double y0 = score[j - 1];
        const double y1 = score[j];
        const double y2 = score[j + 1];
        // The curvature, negative where the three points form a peak; otherwise there is no top to
        // locate and the offset is 0. Scores 0.6, 0.8, 0.7 give d = -0.3 and an offset of about
        // 0.17, towards the higher neighbour.
        const double d = y0 - 2.0 * y1 + y2;
        return d < 0.0 ? std::clamp ((y0 - y2) * 0.5 / d, -0.5, 0.5) : 0.0;
    }

    void report (const SimilarControl& control, double fraction)
    {
        if (control.progress)
            control.progress (fraction);
    }
} // namespace

SimilarResult find_similar (const SimilarFeatures& features, std::span<const double> beats,
                            const SimilarSelection& selection, const SimilarControl& control)
{
    SimilarResult result;
    result.mode = features.mode;

    const std::uint64_t rows = features.names.size();
    const std::uint64_t frames = features.frames;
    // Zero rows are tested first because the divisions need it. Dividing the size, instead of
    // multiplying rows by frames, cannot overflow, and the negated comparison also refuses a NaN
    // rate.
    if (rows == 0 || frames == 0 || features.values.size() / rows != frames || features.values.size() % rows != 0
        || ! (features.rate > 0.0))
    {
        result.message = "There is nothing of this song to compare with.";
        return result;
    }
    if (! std::isfinite (selection.t0) || ! std::isfinite (selection.t1) || selection.t0 >= selection.t1)
    {
        result.message = "Make a time selection first: Shift+drag over the waveform, or set its start with I and its end "
                         "with O.";
        return result;
    }

    const double rate = features.rate;
    const double duration = static_cast<double> (frames) / rate;
    // Only the part of the selection inside the song is compared, and the length tested below is
    // that of this part.
    const double a = std::max (selection.t0, 0.0);
    const double b = std::min (selection.t1, duration);
    const double length = b - a;
    if (! (length >= shortest_selection))
    {
        result.message = "The time selection is " + length_text (length) + " s long. Find similar needs at least "
                         + py_fixed (shortest_selection, 2) + " s of the song (about half a beat): make a longer time "
                         "selection.";
        return result;
    }
    result.t0 = a;
    result.t1 = b;

    const std::uint64_t q0 = frame_of (rate * a, 0, frames - 1);
    // m is at most frames - q0, so the window ends inside the song and the subtraction for
    // last_lag cannot wrap.
    const std::uint64_t m = frame_of (length * rate, 0, frames - q0);
    if (m < 2)
    {
        result.message = "The time selection is too short to compare.";
        return result;
    }
    // The overlap in frames that two places may share: an eighth of the window, at least 2, but
    // never above a quarter. m = 100 gives 12, m = 10 gives 2 and m = 3 gives 0.
    const std::uint64_t sep = std::min (m / 4, std::max<std::uint64_t> (m / 8, 2));
    // The same limit in seconds, one frame wider because starts carry sub-frame offsets and the
    // length need not be whole frames; the tiny addition absorbs rounding.
    const double allow = static_cast<double> (sep + 1) / rate + 1e-9;
    // The lags farthest from the query are the first and the last; q0 <= frames - m always.
    const std::uint64_t last_lag = frames - m;
    // Refused only when both ends are too near. With 150 frames, m = 100, q0 = 20 and sep = 12,
    // the end lags are 20 and 30 frames away where 88 are needed.
    if (q0 + sep < m && (last_lag - q0) + sep < m)
    {
        result.message = "The time selection is more than half of the song, so there is no room for another like it "
                         "that does not lie over it.";
        return result;
    }

    const SimilarQuery query = centred_query (features, q0, m);
    // Every score is divided by the root of this energy, so a selection without variation has to
    // stop here.
    if (! (query.energy > static_cast<double> (rows * m) * energy_floor))
    {
        result.message = features.mode == SimilarMode::rhythm
                             ? "Nothing is played in the time selection (no transient and no drum hit), so there is no "
                               "rhythm to look for."
                             : "The time selection does not change at all, so there is nothing to look for.";
        return result;
    }

    const auto correlation = correlate_rows (features, query, control.cancel,
                                             [&control, rows] (std::uint64_t done) {
                                                 report (control, static_cast<double> (done) / static_cast<double> (rows + 1));
                                             });
    // No correlation counts as a cancelled search: the message stays empty and there are no
    // matches, so callers must look at stopped.
    if (! correlation)
    {
        result.stopped = true;
        return result;
    }

    std::vector<double> score (last_lag + 1, 0.0);
    // Windows at or below this energy keep a score of 0; dividing by almost nothing would blow
    // noise up into a likeness. Negative correlation is clamped to 0 as well. A product of 6 with
    // energies 9 and 16 scores 6 / 12 = 0.5.
    const double window_floor = static_cast<double> (rows * m) * energy_floor;
    for (std::uint64_t j = 0; j <= last_lag; ++j)
        if (correlation->window_energy[j] > window_floor)
            score[j] = std::clamp (correlation->products[j] / std::sqrt (correlation->window_energy[j] * query.energy), 0.0, 1.0);

    std::vector<Picked> picked = pick_places (score, q0, m, sep);
    for (Picked& place : picked)
    {
        const double offset = peak_offset (score, place.lag);
        // Measured from the selection's own start, so the rounding of a to q0 does not shift the
        // place. At 50 frames a second, a = 1.012 s gives q0 = 51, and a peak at lag 151 starts at
        // 3.012 s, not 3.02 s.
        place.match.start = std::clamp ((static_cast<double> (place.lag) + offset - static_cast<double> (q0)) / rate + a,
                                        0.0, duration);
        place.match.length = length;
    }

    double anchor = 0.0;
    if (! beats.empty() && selection.beat_align != BeatAlign::never)
    {
        const double beat = beats[nearest_beat (beats, a)];
        if (selection.beat_align == BeatAlign::always || std::abs (beat - a) <= near_beat)
        {
            result.on_beats = true;
            anchor = beat;
        }
    }

    std::vector<SimilarMatch> accepted;
    // The places are still in falling score order, so one that clashes with an accepted place
    // never has the higher score.
    for (Picked& place : picked)
    {
        SimilarMatch& match = place.match;
        if (result.on_beats)
        {
            // How far the selection starts after its beat, negative when before it; each moved
            // place keeps this lead. With the anchor at 10.00 and a = 10.03, a match at 20.05
            // looks for the beat nearest 20.02, and a beat at 20.00 moves it to 20.03.
            const double lead = a - anchor;
            const std::size_t k = nearest_beat (beats, match.start - lead);
            const double aligned = beats[k] + lead;
            // A place too far from its beat, or one that would leave the song, stays where the
            // correlation found it.
            if (std::abs (aligned - match.start) <= snap_tolerance (beats, k) && aligned >= 0.0 && aligned <= duration)
            {
                match.snapped = aligned != match.start;
                match.start = aligned;
            }
        }
        // Overlap is tested again in seconds because a move onto a beat can push places together
        // that were far enough apart as lags. A place dropped here is not added to any merged
        // count.
        if (overlap (a, b, match.start, match.start + match.length) > allow)
            continue;
        const bool clashes = std::any_of (accepted.begin(), accepted.end(), [&] (const SimilarMatch& other) {
            return overlap (other.start, other.start + other.length, match.start, match.start + match.length) > allow;
        });
        if (! clashes)
            accepted.push_back (match);
    }

    // Scores are falling already; the sort settles equal scores by their final starts, which the
    // moves may have changed.
    std::stable_sort (accepted.begin(), accepted.end(), [] (const SimilarMatch& x, const SimilarMatch& y) {
        return x.score > y.score || (x.score == y.score && x.start < y.start);
    });
    result.matches = std::move (accepted);
    report (control, 1.0);
    return result;
}

double similar_threshold (double sensitivity, SimilarMode mode) noexcept
{
    // Higher sensitivity lowers the threshold: 0.5 gives 0.70 by rhythm and 0.78 by sound.
    const double s = std::isfinite (sensitivity) ? std::clamp (sensitivity, 0.0, 1.0) : 0.5;
    // The second multiplier is the double just below 0.5, so that the rhythm threshold at full
    // sensitivity is exactly the candidates' floor of 0.45.
    return mode == SimilarMode::sound ? 0.97 - 0.38 * s : 0.95 - 0.49999999999999994 * s;
}

std::vector<SimilarMatch> shown_similar_matches (const SimilarResult& result, double sensitivity)
{
    // Uses the mode the search ran with, as the two modes have different scales.
    const double threshold = similar_threshold (sensitivity, result.mode);
    std::vector<SimilarMatch> shown;
    std::copy_if (result.matches.begin(), result.matches.end(), std::back_inserter (shown),
                  [threshold] (const SimilarMatch& match) { return match.score >= threshold; });
    // Goes from score order to song order, on which the session's indexes and stepping rest.
    std::stable_sort (shown.begin(), shown.end(),
                      [] (const SimilarMatch& x, const SimilarMatch& y) { return x.start < y.start; });
    return shown;
}

} // namespace velmora
