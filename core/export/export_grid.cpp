/*
 * Lays a map's bars end to end on the project timeline, each with tempo pieces that fill its span
 * exactly. export_grid walks the segments of a Grid, copies a bar's beats with map_bar, then sets
 * its end and tempo from what follows: the next bar, a gap or the next segment. The time before
 * the first bar is settled afterwards, because it depends on that bar's finished start and tempo,
 * and numbering comes last so that inserted bars count. Grid times are map seconds, and the offset
 * is added as they are stored.
 */
#include "core/export/export_grid.h"

#include "core/beatmap/beat_map.h"
#include "core/export/export_error.h"
#include "core/grid/grid.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

namespace velmora
{

namespace
{
    // Seconds. A first bar this close to 0 on either side counts as starting at 0, so a rounding
    // residue is neither refused nor stretched.
    constexpr double tolerance = 1e-9;
    constexpr double shortest_lead_in = 0.004;          // seconds; anything shorter stretches the first bar
    // Compared with the number of whole bars before the remainder bar, ahead of the reserve that
    // would allocate them.
    constexpr std::int64_t most_lead_in_bars = 200000;

    // Called when a span divided by a tempo is not a number, as when both are 0.
    [[noreturn]] void fail_no_length()
    {
        throw ExportError ("The map has a bar of no length, so its bar grid cannot be written.");
    }

    std::string non_finite_text (double x)
    {
        // Meant for values that are not finite: a finite x would come out as one of the
        // infinities.
        return std::isnan (x) ? "nan" : (x > 0.0 ? "inf" : "-inf");
    }

    /** A bar without beats at one tempo: a lead-in or gap bar. */
    ExportBar filler (ExportBarKind kind, double start, double end, std::int64_t num, std::int64_t den, double seconds_per_quarter)
    {
        ExportBar bar;
        bar.kind = kind;
        bar.start = start;
        bar.end = end;
        bar.num = num;
        bar.den = den;
        bar.tempos = { { 0, seconds_per_quarter } };
        return bar;
    }

    /** Seconds per beat unit of a piece. */
    double unit_seconds (const TempoPiece& piece, std::int64_t den)
    {
        // At 0.5 s per quarter and a den of 8, a unit lasts 0.5 * 4 / 8 = 0.25 s.
        return piece.secondsPerQuarter * 4.0 / static_cast<double> (den);
    }

    // Copies what the bar holds by itself. Its end and tempos depend on what follows it, so the
    // caller must set them before the bar is used.
    ExportBar map_bar (const BeatMap& map, const Grid& grid, std::uint64_t j, double offset)
    {
        const Bar& bar = (*map.bars)[j];
        ExportBar out;
        out.kind = ExportBarKind::bar;
        out.start = offset + grid.bar_start (j);
        out.den = bar.den;
        out.barId = bar.id;
        const std::uint64_t first = grid.bar_first_beat[j];
        std::int64_t at = 0;
        for (std::size_t i = 0; i < bar.beatLengths.size(); ++i)
        {
            const Beat& beat = map.beats->at (first + i);
            out.beats.push_back ({ at, bar.beatLengths[i], beat.id, offset + beat.t });
            at += bar.beatLengths[i];
        }
        // The sum of the beat lengths: 3, 2 and 2 put the beats at 0, 3 and 5 and make num 7.
        out.num = at;
        return out;
    }

    /** The last bar of a segment that the next segment overlaps or follows too closely: it ends
        at the next segment's start u, and only its last beat takes the changed tempo. */
    void end_at_next_segment (ExportBar& out, const BeatMap& map, const Grid& grid, std::uint64_t j, double u, double offset)
    {
        const Bar& bar = (*map.bars)[j];
        const double b = grid.bar_start (j);
        const std::int64_t k = bar.beatLengths.empty() ? out.num : bar.beatLengths.back();
        const double p = (*map.beats)[grid.last_beat_of_bar (j)].t;
        const double den = static_cast<double> (out.den);
        // The tempo that makes the last beat, k units long and starting at p, end at u. In a 4/4
        // bar from 0 with beats every 0.5 s and u at 2.2, p is 1.5 and r is 0.7; the first three
        // beats keep 1.5 / 3 = 0.5.
        const double r = (u - p) / (static_cast<double> (k) * 4.0 / den);
        out.end = offset + u;
        // A last beat that fills the bar has nothing before it, and the two-piece form would
        // divide by zero.
        if (k == out.num)
            out.tempos = { { 0, r } };
        else
            out.tempos = { { 0, (p - b) / (static_cast<double> (out.num - k) * 4.0 / den) }, { out.num - k, r } };
    }

    /** A first bar that starts less than a lead-in bar after 0: its first beat is slowed to reach back to 0. */
    void stretch_to_zero (ExportBar& first, double lead)
    {
        // q is where the first beat ends and w where the first tempo piece ends. If q is smaller,
        // a piece with the old tempo must start at q, or the slowing would spread over later beats
        // too.
        const std::int64_t q = first.beats.empty() ? first.num : first.beats.front().length;
        const std::int64_t w = first.tempos.size() > 1 ? first.tempos[1].at : first.num;
        const double v = first.tempos.front().secondsPerQuarter;
        if (q < w)
            first.tempos.insert (first.tempos.begin() + 1, TempoPiece { q, v });
        // Adds the lead to the first beat's duration: a lead of 0.003 s on a quarter-note beat at
        // 0.5 gives 0.503. The stored beat times are left as they were.
        first.tempos.front() = { 0, lead / (static_cast<double> (q) * 4.0 / static_cast<double> (first.den)) + v };
        first.start = 0.0;
    }
} // namespace

//==============================================================================
double ExportBar::time_at (double position) const
{
    // Adds up the durations of whole pieces before the one that holds the position. With den 4 and
    // pieces of 0.5 from 0 and 0.7 from 3, position 3.5 lies 1.5 + 0.35 = 1.85 s after the start.
    double running = start;
    for (std::size_t i = 0; i < tempos.size(); ++i)
    {
        const double e = unit_seconds (tempos[i], den);
        const double at = static_cast<double> (tempos[i].at);
        // The last piece has no upper limit, so positions past the bar's end continue at its
        // tempo, and negative ones run back at the first piece's tempo.
        if (i + 1 == tempos.size() || static_cast<double> (tempos[i + 1].at) >= position)
            return running + (position - at) * e;
        running += (static_cast<double> (tempos[i + 1].at) - at) * e;
    }
    return start;
}

// The inverse of time_at, walking the same pieces. A time exactly on a boundary is counted from
// the later piece, which gives the same position.
double ExportBar::position_at (double seconds) const
{
    double running = start;
    for (std::size_t i = 0; i < tempos.size(); ++i)
    {
        const double e = unit_seconds (tempos[i], den);
        const double at = static_cast<double> (tempos[i].at);
        if (i + 1 == tempos.size())
            return at + (seconds - running) / e;
        const double span_end = running + (static_cast<double> (tempos[i + 1].at) - at) * e;
        if (span_end > seconds)
            return at + (seconds - running) / e;
        running = span_end;
    }
    return 0.0;
}

std::size_t ExportGrid::bar_index_at (double seconds) const noexcept
{
    if (bars.empty())
        return 0;
    // The comparison is strict, so a time on a bar line belongs to the bar that starts there: with
    // bars ending at 2 and 4, time 2 gives index 1.
    const auto found = std::find_if (bars.begin(), bars.end(), [seconds] (const ExportBar& bar) { return bar.end > seconds; });
    return found == bars.end() ? bars.size() - 1 : static_cast<std::size_t> (found - bars.begin());
}

//==============================================================================
ExportBar filler_bar (ExportBarKind kind, double a, double b, double seconds_per_quarter, std::int64_t filler_limit)
{
    assert (filler_limit >= 1);
    // The span in quarter notes. 3.4 s at 0.5 gives 6.8, so the bar gets 7 quarters of about 0.486
    // s each.
    const double f = (b - a) / seconds_per_quarter;
    if (std::isnan (f))
        fail_no_length();
    const double limit = static_cast<double> (filler_limit);
    // The large case is tested first, so an infinite or huge f takes the limit without being
    // rounded to an integer. Anything under one quarter stays a single quarter.
    std::int64_t n = 1;
    if (f >= limit + 1.0)
        n = filler_limit;
    else if (f >= 1.0)
        n = std::min (filler_limit, std::max<std::int64_t> (1, py_round (f)));

    // The tempo absorbs the rounding of n, so the bar still ends at b.
    return filler (kind, a, b, n, 4, (b - a) / static_cast<double> (n));
}

std::vector<ExportBar> lead_in_bars (double length, double seconds_per_quarter, std::int64_t filler_limit)
{
    assert (filler_limit >= 1);
    const double a = length;
    const double s = seconds_per_quarter;
    const double d = a / s;
    if (std::isnan (d))
        fail_no_length();
    const double limit = static_cast<double> (filler_limit);

    // One bar is enough when the rounded length fits the limit: with a limit of 255, 255.4
    // quarters fit and 255.6 go on to the whole-bar path below. The first test keeps an infinite d
    // away from the rounding.
    if (d < limit + 1.0 && round_even (d) <= limit)
    {
        if (d >= 0.5)
            return { filler_bar (ExportBarKind::lead_in, 0.0, a, s, filler_limit) };
        // Less than half a quarter note: one bar of the first note value it is at least half of.
        std::int64_t h = 64;
        // Longest value first. For 0.1 s at 0.5 s per quarter, half an eighth is 0.125 and too
        // long, half a sixteenth is 0.0625, so h is 16 and the tempo 16 * 0.1 / 4 = 0.4. A shorter
        // span than half a 1/64 keeps 64.
        for (const std::int64_t value : { 8, 16, 32, 64 })
            if (a >= (s * 4.0 / static_cast<double> (value)) * 0.5)
            {
                h = value;
                break;
            }
        // The tempo at which one 1/h note lasts exactly a.
        return { filler (ExportBarKind::lead_in, 0.0, a, 1, h, static_cast<double> (h) * a * 0.25) };
    }

    // Whole 4/4 bars at the first bar's tempo in whole microseconds, then one remainder bar
    // of 2 to 6 quarter notes that ends exactly at the first bar.
    const double g = std::max (1.0, std::floor (s * 1000000.0 + 0.5)) / 1000000.0;
    // Four quarters per bar, or fewer when the limit is smaller.
    const std::int64_t m = std::min<std::int64_t> (filler_limit, 4);
    const double md = static_cast<double> (m);
    // Holding back 2 quarters keeps the remainder bar from becoming a sliver. For 150 s at 0.5
    // there are 300 quarters: floor(298 / 4) = 74 whole bars reach 148 s and leave 4 quarters. The
    // count stays a double until it has passed the limit check, so the cast cannot overflow.
    const double k_real = std::floor ((a / g - 2.0) / md);
    if (k_real >= static_cast<double> (most_lead_in_bars))
        throw PlacementError ("The first bar starts " + py_fixed (a / 3600.0, 1) + " hours after the start of the timeline, which would take more than "
                                  + std::to_string (most_lead_in_bars) + " bars before it.",
                              "Move the song's item earlier in the project.");
    const std::int64_t k = k_real > 0.0 ? static_cast<std::int64_t> (k_real) : 0;

    std::vector<ExportBar> bars;
    bars.reserve (static_cast<std::size_t> (k) + 1);
    // Both edges are multiplied out from 0 instead of added up, so rounding does not build up and
    // a bar's end equals the next one's start.
    for (std::int64_t i = 0; i < k; ++i)
        bars.push_back (filler (ExportBarKind::lead_in, static_cast<double> (i) * md * g, static_cast<double> (i + 1) * md * g, m, 4, g));
    bars.push_back (filler_bar (ExportBarKind::lead_in, static_cast<double> (k) * md * g, a, g, filler_limit));
    return bars;
}

ExportGrid export_grid (const BeatMap& map, std::optional<double> offset_given, std::int64_t filler_limit)
{
    // The front() and back() calls further down rely on this check.
    if (map.bars->empty())
        throw ExportError ("The map has no bars, so there is no bar grid to export.");
    const double offset = offset_given.value_or (map.source.projectOffsetSec);
    if (! std::isfinite (offset))
        throw ExportError ("The project offset must be a number of seconds, not " + non_finite_text (offset) + ".");

    ExportGrid out;
    out.offset = offset;
    const Grid grid (map);
    for (std::uint64_t s = 0; s < grid.segments.size(); ++s)
    {
        const Grid::Segment& segment = grid.segments[s];
        for (std::uint64_t j = segment.first_bar; j <= segment.last_bar; ++j)
        {
            // The Grid refuses beat lengths whose sum overflows before map_bar adds them up.
            const double c = grid.bar_length (j).quarters();
            ExportBar bar = map_bar (map, grid, j, offset);
            const double b = grid.bar_start (j);
            // A bar inside a segment ends at the next bar's start, and one tempo spreads that time
            // over its c quarter notes.
            if (j < segment.last_bar)
            {
                const double n = grid.bar_start (j + 1);
                bar.end = offset + n;
                bar.tempos = { { 0, (n - b) / c } };
                out.bars.push_back (std::move (bar));
                continue;
            }
            const double t = grid.segment_end (s);
            const double sp = (t - b) / c;
            if (s + 1 == grid.segments.size())
            {
                bar.end = offset + t;
                bar.tempos = { { 0, sp } };
                out.bars.push_back (std::move (bar));
                continue;
            }
            // At 0.5 s per quarter the threshold is 0.25 s: a gap of 0.3 s gets its own bar, while
            // one of 0.1 s, or an overlap, is absorbed by this bar's last beat.
            const double u = grid.segment_start (s + 1);
            const bool fill = u - t >= sp * 0.5; // at least half a quarter note at this bar's tempo
            // Unfilled gaps are listed too; touching or overlapping segments are not.
            if (u - t > 0.0)
                out.gaps.push_back ({ offset + t, offset + u, fill });
            if (fill)
            {
                bar.end = offset + t;
                bar.tempos = { { 0, sp } };
                out.bars.push_back (std::move (bar));
                out.bars.push_back (filler_bar (ExportBarKind::gap, offset + t, offset + u, sp, filler_limit));
            }
            else
            {
                end_at_next_segment (bar, map, grid, j, u, offset);
                out.bars.push_back (std::move (bar));
            }
        }
    }

    // The first entry is still a map bar here, since a gap bar can only follow one.
    const double lead = out.bars.front().start;
    if (lead < -tolerance)
        throw PlacementError ("With the song at " + py_fixed (offset, 6) + " s in the project, the first bar would start at " + py_fixed (lead, 6)
                                  + " s, before the start of the timeline.",
                              "Move the song's item later in the project.");
    // The last lead-in bar ends at lead, the first bar's own start, so inserting them in front
    // leaves no hole.
    if (lead >= shortest_lead_in)
    {
        auto lead_in = lead_in_bars (lead, out.bars.front().tempos.front().secondsPerQuarter, filler_limit);
        out.bars.insert (out.bars.begin(), std::make_move_iterator (lead_in.begin()), std::make_move_iterator (lead_in.end()));
    }
    else if (lead > tolerance)
    {
        stretch_to_zero (out.bars.front(), lead);
        out.firstBarLead = lead;
    }
    else
        out.bars.front().start = 0.0;

    // Two lead-in bars make the map's first bar number 3.
    for (std::size_t i = 0; i < out.bars.size(); ++i)
        out.bars[i].number = static_cast<std::int64_t> (i + 1);
    out.end = out.bars.back().end;
    const Bar& last = map.bars->back();
    // A partial bar's num is the sum of the beats it has, so its nominal meter has to be passed on
    // separately.
    if (last.partial != "none")
        out.finalMeter = ExportMeter { last.num, last.den };
    return out;
}

} // namespace velmora
