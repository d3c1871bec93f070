/*
 * Holds the tempo segments of a map against the musical segments of its grid and reports each
 * mismatch as a "V12" problem. check_tempo_segments first tests each tempo segment's own length
 * and q, then gathers those inside each musical segment and hands them, ordered by start, to
 * check_walk, which follows them from one end to the other. Tempo segments that no musical segment
 * claimed are reported last. Messages number tempo segments from 1 by their place in the list, not
 * by time.
 */
#include "core/checks/tempo_check.h"

#include "core/beatmap/beat_map.h"
#include "core/checks/check_texts.h"
#include "core/grid/grid.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace velmora
{

namespace
{
    constexpr double match_seconds = 1e-6;

    bool matches (double a, double b) noexcept
    {
        return std::abs (a - b) <= match_seconds;
    }

    std::string number_of (std::size_t index)
    {
        return std::to_string (index + 1);
    }

    // The walk over the tempo segments of one musical segment (places in the list, sorted by
    // t0); it adds at most one problem.
    void check_walk (const Grid& grid, const Grid::Segment& segment, double start, double end, const std::string& label,
                     const std::vector<std::size_t>& inside, std::vector<MapProblem>& problems)
    {
        const auto& tempo = grid.map->tempo->segments;
        std::vector<double> bar_starts;
        for (auto k = segment.first_bar; k <= segment.last_bar; ++k)
            bar_starts.push_back (grid.bar_start (k));

        // The time at which the next tempo segment must start. For a musical segment from 10 s to
        // 20 s holding 10 to 14 and 14 to 20, it goes 10, 14, 20 and so matches the end.
        double expected = start;
        for (const auto i : inside)
        {
            const double t0 = tempo[i].t0;
            if (! matches (t0, expected))
            {
                add_problem (problems, "V12", label + ": tempo segment " + number_of (i) + " starts at " + six_decimals (t0)
                                                  + " s, but the tempo segments must follow one another without gap or overlap (expected "
                                                  + six_decimals (expected) + " s).");
                // One break in the chain shifts every later expected time, so going on would only
                // report its consequences.
                return;
            }
            if (std::none_of (bar_starts.begin(), bar_starts.end(), [t0] (double s) { return matches (t0, s); }))
            {
                add_problem (problems, "V12", label + ": tempo segment " + number_of (i) + " starts at " + six_decimals (t0)
                                                  + " s, which is not the start of a bar.");
                return;
            }
            expected = tempo[i].t1;
        }
        // The caller only passes tempo segments that end no later than the musical segment, within
        // the tolerance, so a mismatch here means the chain stops short.
        if (! matches (expected, end))
            add_problem (problems, "V12", label + ": its tempo segments end at " + six_decimals (expected)
                                              + " s. They must cover the whole segment.");
    }
} // namespace

void check_tempo_segments (const Grid& grid, std::vector<MapProblem>& problems)
{
    const auto& tempo = grid.map->tempo->segments;
    for (std::size_t i = 0; i < tempo.size(); ++i)
    {
        const auto& s = tempo[i];
        // Written as negated comparisons so that a NaN in t0, t1 or q fails too.
        if (! (s.t1 > s.t0) || ! (s.q > 0.0))
        {
            add_problem (problems, "V12", "Tempo segment " + number_of (i) + " runs from " + six_decimals (s.t0) + " s to "
                                              + six_decimals (s.t1) + " s with q = " + py_repr (s.q)
                                              + "; it must have a positive length and a positive q.");
            return;
        }
    }

    std::vector<bool> in_a_segment (tempo.size(), false);
    for (std::size_t m = 0; m < grid.segments.size(); ++m)
    {
        const auto& segment = grid.segments[m];
        const double start = grid.segment_start (m);
        const double end = grid.segment_end_capped (m);
        const std::string label = "The musical segment from " + six_decimals (start) + " s to " + six_decimals (end) + " s";

        std::vector<std::size_t> inside;
        // Both ends must fit. A tempo segment from 8 s to 13 s over musical segments 0 to 10 and
        // 12 to 20 is inside neither, so the last loop reports it.
        for (std::size_t i = 0; i < tempo.size(); ++i)
            if (tempo[i].t0 >= start - match_seconds && tempo[i].t1 <= end + match_seconds)
            {
                inside.push_back (i);
                in_a_segment[i] = true;
            }
        // Sorts places rather than tempo segments, so messages can still give the place in the
        // list; the list itself need not be in time order.
        std::stable_sort (inside.begin(), inside.end(), [&tempo] (std::size_t a, std::size_t b) { return tempo[a].t0 < tempo[b].t0; });

        if (segment.first_beat == segment.last_beat)
        {
            if (! inside.empty())
                add_problem (problems, "V12", label + " has one beat, so it must have no tempo segment, but it has "
                                                  + std::to_string (inside.size()) + ".");
            continue;
        }
        // Handled apart because check_walk, given no tempo segments, would say that they end at
        // the segment's start.
        if (inside.empty())
        {
            add_problem (problems, "V12", label + " has no tempo segment.");
            continue;
        }
        check_walk (grid, segment, start, end, label, inside, problems);
    }

    for (std::size_t i = 0; i < tempo.size(); ++i)
        if (! in_a_segment[i])
            add_problem (problems, "V12", "Tempo segment " + number_of (i) + " (" + six_decimals (tempo[i].t0) + " s to "
                                              + six_decimals (tempo[i].t1)
                                              + " s) does not lie inside one musical segment. A gap between segments has no tempo segment.");
}

} // namespace velmora
