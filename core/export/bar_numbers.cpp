/*
 * Numbers the map's bars by building the export grid and copying out the numbers of its real bars,
 * with a plain count as the fallback.
 */
#include "core/export/bar_numbers.h"

#include "core/beatmap/beat_map.h"
#include "core/export/export_grid.h"

#include <exception>
#include <numeric>

namespace velmora
{

std::vector<std::int64_t> display_bar_numbers (const BeatMap& map)
{
    const std::size_t n = map.bars->size();
    std::vector<std::int64_t> numbers (n);
    std::iota (numbers.begin(), numbers.end(), std::int64_t { 1 });
    if (n == 0)
        return numbers;
    try
    {
        const ExportGrid grid = export_grid (map, std::nullopt, 255);
        // k moves only on real bars, so a filler followed by bars 2 and 3 gives { 2, 3 }; k < n
        // keeps a longer grid from writing past the vector.
        std::size_t k = 0;
        for (const ExportBar& bar : grid.bars)
            if (bar.kind == ExportBarKind::bar && k < n)
                numbers[k++] = bar.number;
    }
    catch (const std::exception&)
    {
        std::iota (numbers.begin(), numbers.end(), std::int64_t { 1 });
    }
    return numbers;
}

} // namespace velmora
