#include "core/reaper/grid_check.h"

#include "core/numbers/reference_numbers.h"
#include "core/reaper/apply_map.h"
#include "core/reaper/apply_record.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace velmora::reaper
{
namespace
{

constexpr std::size_t bars_named = 5;

std::string milliseconds (double seconds, int decimals)
{
    return py_fixed (seconds * 1000.0, decimals);
}

std::string mismatch_text (const GridCheck& check)
{
    std::string text = "REAPER's grid does not match the map at " + std::to_string (check.mismatches.size()) + " of its "
                       + std::to_string (check.bars) + " bars: ";
    for (std::size_t i = 0; i < std::min (bars_named, check.mismatches.size()); ++i)
    {
        const auto& mismatch = check.mismatches[i];
        if (i > 0)
            text += ", ";
        text += "bar " + (mismatch.label.empty() ? std::to_string (mismatch.bar) : mismatch.label) + " is "
                + milliseconds (std::abs (mismatch.difference), 1) + " ms " + (mismatch.difference > 0.0 ? "late" : "early");
    }
    if (check.mismatches.size() > bars_named)
        text += " and " + std::to_string (check.mismatches.size() - bars_named) + " more";
    return text + ". Apply again, or look at REAPER's tempo markers there.";
}

/** The measure whose start lies nearest to the time, the earlier one of two as near. Measure
    starts grow with the index, so the search widens from the guess and then halves: a few
    dozen questions to REAPER however far off the guess is. The guess itself when REAPER's
    measure starts do not grow. */
int nearest_measure (Project& project, double time, int guess)
{
    constexpr int widest = std::numeric_limits<int>::max() / 4;
    guess = std::clamp (guess, 0, widest);
    // REAPER's measure lo starts at or before the time and measure hi after it.
    int lo = guess;
    double loStart = project.measure_start (lo);
    int hi = lo;
    double hiStart = loStart;
    if (loStart <= time)
    {
        for (int step = 1; hiStart <= time && hi < widest; step *= 2)
        {
            lo = hi;
            loStart = hiStart;
            hi = std::min (widest, lo + step);
            hiStart = project.measure_start (hi);
            if (! (hiStart > loStart))
                return guess; // measures that do not follow each other cannot be searched
        }
    }
    else
    {
        for (int step = 1; loStart > time; step *= 2)
        {
            if (lo == 0)
                return 0;
            hi = lo;
            hiStart = loStart;
            lo = std::max (0, hi - step);
            loStart = project.measure_start (lo);
            if (! (loStart < hiStart))
                return guess;
        }
    }
    while (hi - lo > 1)
    {
        const int mid = lo + (hi - lo) / 2;
        const double midStart = project.measure_start (mid);
        if (midStart <= time)
        {
            lo = mid;
            loStart = midStart;
        }
        else
        {
            hi = mid;
            hiStart = midStart;
        }
    }
    return time - loStart <= hiStart - time ? lo : hi;
}

/** Where REAPER's bar line for the grid's first map bar should be: where the project's last
    apply put that bar when it was an apply of this song, so that moving the item by any
    amount reads as that move; otherwise where the bar lies now. */
double applied_time (Project& project, const BeatMap& map, const Placement& placement, const ExportBar& first)
{
    const double now = first.beats.empty() ? first.start : first.beats.front().time;
    const auto songs = stored_songs (project, 1);
    if (songs.empty() || songs.front() != song_key (map))
        return now;
    const auto origin = parse_double (project.ext_state ("origin"));
    const auto rate = parse_double (project.ext_state ("rate"));
    if (! origin.ok || ! rate.ok || ! std::isfinite (origin.value) || ! (rate.value > 0.0) || ! std::isfinite (rate.value))
        return now;
    return (now - placement.songZero) * placement.rate / rate.value + origin.value;
}

/** Grid bar number n pairs with REAPER's measure n - 1 + shift. */
GridCheck compare_shifted (Project& project, const ExportGrid& grid, double tolerance, std::int64_t shift)
{
    GridCheck check;
    for (const auto& bar : grid.bars)
    {
        if (bar.kind != ExportBarKind::bar)
            continue;
        const int measure = static_cast<int> (bar.number - 1 + shift);
        const double difference = project.measure_start (measure) - bar.start;
        ++check.bars;
        check.largest = std::max (check.largest, std::abs (difference));
        if (std::abs (difference) > tolerance)
            check.mismatches.push_back ({ bar.number, difference, project.format_position (measure) });
    }

    const auto toleranceText = milliseconds (tolerance, tolerance < 0.001 ? 3 : 0);
    if (check.bars == 0)
        check.text = "REAPER's grid could not be checked: the map has no bars.";
    else if (check.mismatches.empty())
        check.text = "REAPER's grid matches the map: every one of its " + std::to_string (check.bars) + " bars is within "
                     + toleranceText + " ms (the largest difference " + milliseconds (check.largest, 3) + " ms).";
    else
        check.text = mismatch_text (check);
    return check;
}

} // namespace

GridCheck compare_grid (Project& project, const ExportGrid& grid, double tolerance)
{
    return compare_shifted (project, grid, tolerance, 0);
}

GridCheck check_grid (Project& project, const BeatMap& map, const Placement& placement, double tolerance)
{
    try
    {
        // When the item has moved, the grid for its new place may have more or fewer lead-in bars
        // than REAPER's tempo map: REAPER's measures are counted from the one nearest to where
        // the song's first bar was applied, so every bar meets the measure written for it.
        const auto grid = grid_for_item (map, placement);
        const auto first = std::find_if (grid.bars.begin(), grid.bars.end(),
                                         [] (const ExportBar& bar) { return bar.kind == ExportBarKind::bar; });
        if (first == grid.bars.end())
            return compare_grid (project, grid, tolerance);
        const auto guess = static_cast<int> (std::min<std::int64_t> (first->number - 1, std::numeric_limits<int>::max()));
        const int measure = nearest_measure (project, applied_time (project, map, placement, *first), guess);
        return compare_shifted (project, grid, tolerance, measure - (first->number - 1));
    }
    catch (const std::exception& error)
    {
        GridCheck check;
        check.text = std::string ("REAPER's grid could not be checked. ") + error.what();
        return check;
    }
}

} // namespace velmora::reaper
