/*
 * Resolves a beat map's bars and beats into position tables once, in the constructor, and answers
 * questions about time from them. The tables build on each other: beat ids to positions, then bars
 * to first beats, then bars to segments. Times are not copied but read through the map pointer on
 * each call, so a change to the map's lists would leave the tables out of step. Where no next beat
 * can close a bar or segment, the end is worked out by beat_length from written lengths and tempo.
 */
#include "core/grid/grid.h"

#include "core/beatmap/beat_map.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velmora
{

namespace
{
    constexpr double default_delta_c = 0.035;
    constexpr double default_quarter_seconds = 0.5;
    // Kept per thread, so const lookups on several threads do not race on it. It is never reset: a
    // caller measures cost as the difference between two readings.
    thread_local std::uint64_t bar_reads = 0;
} // namespace

Grid::Grid (const BeatMap& m) : map (&m)
{
    const auto& beats = *m.beats;
    const auto& bars = *m.bars;

    // If two beats share an id, the later one wins: id 7 at positions 2 and 5 resolves to 5.
    beat_index.reserve (beats.size());
    for (std::uint64_t i = 0; i < beats.size(); ++i)
        beat_index[beats[i].id] = i;

    // A beat that no bar holds counts as a beat of the first bar.
    beat_bar.assign (beats.size(), 0);
    bar_first_beat.reserve (bars.size());
    // Where bars overlap, the later bar takes the shared beats in beat_bar. A bar with a count of
    // zero or less claims no beats but still gets its entry in bar_first_beat, so that table stays
    // parallel to the bars.
    for (std::uint64_t k = 0; k < bars.size(); ++k)
    {
        const auto found = beat_index.find (bars[k].startBeatId);
        if (found == beat_index.end())
            throw std::invalid_argument ("Grid: a bar starts at a beat the map does not have.");
        const std::uint64_t p = found->second;
        bar_first_beat.push_back (p);
        for (std::int64_t l = 0; l < bars[k].beatCount; ++l)
        {
            // Checked before each write: with 10 beats, a bar of 3 starting at position 8 claims 8
            // and 9 and throws at 10. An absurdly large count therefore stops at the end of the
            // map.
            const std::uint64_t beat = p + static_cast<std::uint64_t> (l);
            if (beat >= beats.size())
                throw std::invalid_argument ("Grid: a bar holds more beats than the map has.");
            beat_bar[beat] = k;
        }
    }

    bar_segment.reserve (bars.size());
    std::uint64_t start = 0;
    for (std::uint64_t j = 0; j < bars.size(); ++j)
    {
        // The open segment is not in the list yet, so the list's size is the index it will get.
        // Five bars with the flag on bar 3's first beat give bar_segment 0, 0, 0, 1, 1 and
        // segments of bars 0 to 2 and 3 to 4.
        bar_segment.push_back (segments.size());
        const bool closes = j + 1 == bars.size() || beats[bar_first_beat[j + 1]].has_flag ("segment-start");
        if (! closes)
            continue;
        const auto count = static_cast<std::uint64_t> (std::max<std::int64_t> (bars[j].beatCount, 0));
        segments.push_back ({ start, j, bar_first_beat[start], bar_first_beat[j] + count - 1 });
        start = j + 1;
    }

    // Runs last because bar_start needs bar_first_beat, and stops at the first bar that breaks the
    // order. Equal starts are accepted. The flag decides whether nearest_bar may use its binary
    // search.
    for (std::uint64_t k = 0; k < bars.size() && bars_in_time_order; ++k)
        bars_in_time_order = std::isfinite (bar_start (k)) && (k == 0 || bar_start (k - 1) <= bar_start (k));
}

double Grid::bar_start (std::uint64_t bar) const
{
    return (*map->beats)[bar_first_beat[bar]].t;
}

// The last bar of a segment cannot use the next bar's start, since a gap or an overlap may lie
// between segments; it ends where its last beat's computed length runs out.
double Grid::bar_end (std::uint64_t bar) const
{
    const auto s = bar_segment[bar];
    if (bar < segments[s].last_bar)
        return bar_start (bar + 1);
    return segment_end (s);
}

double Grid::bar_end_capped (std::uint64_t bar) const
{
    const auto s = bar_segment[bar];
    const double end = bar_end (bar);
    if (bar == segments[s].last_bar && s + 1 < segments.size())
        return std::min (end, segment_start (s + 1));
    return end;
}

std::uint64_t Grid::last_beat_of_bar (std::uint64_t bar) const
{
    return bar_first_beat[bar] + static_cast<std::uint64_t> ((*map->bars)[bar].beatCount) - 1;
}

// The fraction keeps the bar's own denominator and is not reduced: beat lengths [3, 3] over 8 give
// 6/8.
NoteLength Grid::bar_length (std::uint64_t bar) const
{
    const auto& b = (*map->bars)[bar];
    WideSum sum;
    for (const auto length : b.beatLengths)
        sum.add (length);
    if (! sum.fits_int64())
        throw std::invalid_argument ("Grid: the beat lengths of a bar sum to more than 64 bits hold.");
    return { sum.value(), b.den };
}

NoteLength Grid::beat_note_length (std::uint64_t beat) const
{
    const auto k = beat_bar[beat];
    const auto& bar = (*map->bars).at (k);
    // A beat ahead of its bar's first beat wraps to a huge index, which at() refuses.
    return { bar.beatLengths.at (beat - bar_first_beat[k]), bar.den };
}

// The map's final beat counts as a last beat whatever its bar, so beat_end never reads past the
// list. The test for no segments must come before the lookup, as bar_segment is empty then too.
bool Grid::is_last_beat_of_segment (std::uint64_t beat) const
{
    if (beat + 1 >= map->beats->size())
        return true;
    if (segments.empty())
        return false;
    return beat == segments[bar_segment[beat_bar[beat]]].last_beat;
}

// On a map without bars, at() throws std::out_of_range here, because every beat refers to bar 0.
double Grid::beat_length (std::uint64_t beat) const
{
    const auto& beats = *map->beats;
    const auto& segment = segments.at (bar_segment.at (beat_bar[beat]));
    const NoteLength length = beat_note_length (beat);

    if (beat > segment.first_beat)
    {
        // The previous beat may belong to another bar with another denominator, hence a ratio of
        // fractions. If it is 3/8 long and lasted 0.75 s, a beat of 2/8 gets 2/3 of that, 0.5 s.
        const NoteLength previous = beat_note_length (beat - 1);
        return note_length_ratio (length, previous) * (beats[beat].t - beats[beat - 1].t);
    }

    // A segment's first beat has no interval before it: take the quarter note of the
    // nearest tempo segment, the first one winning a tie.
    const double t = beats[beat].t;
    double q = default_quarter_seconds;
    double best = 0.0;
    // Lets the first tempo segment in whatever its distance; best starts at 0, which no distance
    // could beat. For a beat at 10 s, tempo segments 0 to 8 and 13 to 20 lie 2 and 3 away, so the
    // first one's q is used.
    bool found = false;
    for (const auto& tempo : map->tempo->segments)
    {
        const double distance = (tempo.t0 <= t && t <= tempo.t1) ? 0.0 : std::min (std::abs (t - tempo.t1), std::abs (t - tempo.t0));
        if (! found || distance < best)
        {
            best = distance;
            q = tempo.q;
            found = true;
        }
    }
    // With q at the default 0.5, a beat of 3/8 is 1.5 quarters and lasts 0.75 s.
    return length.quarters() * q;
}

double Grid::beat_end (std::uint64_t beat) const
{
    const auto& beats = *map->beats;
    if (! is_last_beat_of_segment (beat))
        return beats[beat + 1].t;
    const double end = beats[beat].t + beat_length (beat);
    if (beat + 1 < beats.size())
        return std::min (end, beats[beat + 1].t);
    return end;
}

double Grid::segment_start (std::uint64_t segment) const
{
    return (*map->beats)[segments[segment].first_beat].t;
}

double Grid::segment_end (std::uint64_t segment) const
{
    const auto last = segments[segment].last_beat;
    return (*map->beats)[last].t + beat_length (last);
}

double Grid::segment_end_capped (std::uint64_t segment) const
{
    const double end = segment_end (segment);
    if (segment + 1 < segments.size())
        return std::min (end, segment_start (segment + 1));
    return end;
}

// The binary search relies on the beats being in time order. Among beats at the same time it
// settles on the last one.
std::optional<GridPosition> Grid::position_at (double seconds) const
{
    const auto& beats = *map->beats;
    // Without bars no beat belongs to a bar, so there is no position to give.
    if (beats.empty() || map->bars->empty())
        return std::nullopt;

    const auto after = std::upper_bound (beats.begin(), beats.end(), seconds, [] (double x, const Beat& b) { return x < b.t; });
    const auto n = static_cast<std::uint64_t> (after - beats.begin());
    if (n == 0)
        return std::nullopt;

    const std::uint64_t b = n - 1;
    const double end = beat_end (b);
    // Written as a negation so that NaN is refused as well. Passing it also means that end lies
    // after the beat's time, which keeps the division below away from zero.
    if (! (seconds < end))
        return std::nullopt;

    const auto k = beat_bar[b];
    GridPosition position;
    position.barId = (*map->bars)[k].id;
    // Beats are numbered from 1 within the bar: position 14 in a bar that starts at 12 is beat 3.
    position.beat = static_cast<std::int64_t> (b - bar_first_beat[k]) + 1;
    position.frac = (seconds - beats[b].t) / (end - beats[b].t);
    return position;
}

std::optional<Grid::NearestBar> Grid::nearest_bar (double seconds) const
{
    const auto& bars = *map->bars;
    if (bars.empty())
        return std::nullopt;

    const auto distance = [this, seconds] (std::uint64_t k) {
        ++bar_reads;
        return std::abs (bar_start (k) - seconds);
    };
    // The tolerance is inclusive, and it is read from the map again for each answer.
    const auto nearest = [&bars, this] (std::uint64_t k, double d) { return NearestBar { bars[k].id, d <= delta_c (*map) }; };

    // The scan is kept for bars out of time order (a map the checks refuse), and NaN, whose
    // distances compare with nothing.
    if (! bars_in_time_order || std::isnan (seconds))
    {
        // The strict comparison keeps the earliest bar on a tie. For a NaN time no comparison
        // holds, so the answer is bar 0 and not on the grid.
        std::uint64_t best = 0;
        double best_distance = distance (0);
        for (std::uint64_t k = 1; k < bars.size(); ++k)
            if (const double d = distance (k); d < best_distance)
            {
                best = k;
                best_distance = d;
            }
        return nearest (best, best_distance);
    }

    // Bar starts in time order give distances that fall up to `seconds` and rise after it, and
    // rounding keeps that order: the nearest bar is the last one before `seconds` or the first
    // at or after it. Of a run of bars at one rounded distance the scan took the first; so
    // does the search, and an earlier bar wins a tie as the scan's strict test had it.
    const auto first_at_or_after = [this, seconds] (std::uint64_t from, std::uint64_t to) {
        while (from < to)
        {
            const std::uint64_t middle = from + (to - from) / 2;
            ++bar_reads;
            if (bar_start (middle) < seconds)
                from = middle + 1;
            else
                to = middle;
        }
        return from;
    };
    // With starts 0, 2, 4, 6 and a time of 3, this gives bar 2. Bars 1 and 2 are then both 1 s
    // away, and bar 1 wins the tie at the end.
    const std::uint64_t after = first_at_or_after (0, bars.size());
    if (after == 0)
        return nearest (0, distance (0));

    const double before_distance = distance (after - 1);
    // Finds the first bar at the distance of the last bar before the time. With starts 0, 2, 2 and
    // a time of 3, bar 2 is 1 s away, and the search moves back to bar 1, which is equally near.
    std::uint64_t from = 0;
    std::uint64_t to = after - 1;
    while (from < to)
    {
        const std::uint64_t middle = from + (to - from) / 2;
        if (distance (middle) <= before_distance)
            to = middle;
        else
            from = middle + 1;
    }
    // No bar starts at or after the time, so there is no later candidate to read.
    if (after == bars.size())
        return nearest (from, before_distance);
    const double after_distance = distance (after);
    return before_distance <= after_distance ? nearest (from, before_distance) : nearest (after, after_distance);
}

std::uint64_t nearest_bar_reads() noexcept
{
    return bar_reads;
}

double delta_c (const BeatMap& map) noexcept
{
    const Json* value = map.engine->params.find ("delta_c");
    if (value == nullptr)
        return default_delta_c;

    // The kind is tested before converting, so a value of another kind yields the default. Zero
    // does too, by the test below.
    const auto kind = value->kind();
    if (kind != Json::Kind::whole && kind != Json::Kind::big_whole && kind != Json::Kind::fraction)
        return default_delta_c;

    bool lost = false;
    const double d = value->as_number (lost);
    if (lost || ! std::isfinite (d) || ! (d > 0.0))
        return default_delta_c;
    return d;
}

} // namespace velmora
