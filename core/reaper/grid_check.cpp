#include "core/reaper/grid_check.h"

#include "core/numbers/reference_numbers.h"
#include "core/reaper/apply_map.h"

#include <algorithm>
#include <cmath>
#include <exception>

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

} // namespace

GridCheck compare_grid (Project& project, const ExportGrid& grid, double tolerance)
{
    GridCheck check;
    for (const auto& bar : grid.bars)
    {
        if (bar.kind != ExportBarKind::bar)
            continue;
        const int measure = static_cast<int> (bar.number - 1);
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

GridCheck check_grid (Project& project, const BeatMap& map, const Placement& placement, double tolerance)
{
    try
    {
        return compare_grid (project, grid_for_item (map, placement), tolerance);
    }
    catch (const std::exception& error)
    {
        GridCheck check;
        check.text = std::string ("REAPER's grid could not be checked. ") + error.what();
        return check;
    }
}

} // namespace velmora::reaper
