/*
 * Works out marker numbers for the REAPER CSV files, either from a marker's id or from its place
 * in time order, and finds where the hit markers' numbers begin. Both numbering functions go
 * through checked_number, so an overflow becomes an error that names the marker.
 */
#include "core/export/marker_numbers.h"

#include "core/beatmap/beat_map.h"
#include "core/export/bars_csv.h"
#include "core/export/export_error.h"
#include "core/export/export_grid.h"

#include <algorithm>
#include <limits>
#include <string>

namespace velmora
{

namespace
{
    /** a + b - c in 128 bits, refused outside 64. Ids may be as large as a map allows, so the
        sum is checked rather than trusted. */
    std::int64_t checked_number (std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t id)
    {
        __extension__ typedef __int128 Wide;
        // The wide type lets an intermediate sum leave the 64-bit range: the largest id with a
        // first number of 1 goes one past the limit and comes back with the - 1.
        const Wide number = static_cast<Wide> (a) + b - c;
        if (number > std::numeric_limits<std::int64_t>::max() || number < std::numeric_limits<std::int64_t>::min())
            throw ExportError ("The marker with id " + std::to_string (id) + " would be numbered beyond "
                               + std::to_string (std::numeric_limits<std::int64_t>::max())
                               + ", the largest number a marker can have: choose a smaller first number, or number the markers in time order.");
        return static_cast<std::int64_t> (number);
    }
} // namespace

std::int64_t number_from_id (std::int64_t id, std::int64_t first)
{
    return checked_number (id, first, 1, id);
}

std::int64_t number_in_order (std::int64_t first, std::int64_t written, std::int64_t id)
{
    return checked_number (first, written, 0, id);
}

std::int64_t hit_number_base (const BeatMap& map, std::optional<double> offset)
{
    std::int64_t highest = 0;
    try
    {
        for (const ReaperRow& row : bar_rows (export_grid (map, offset, 255), map))
            if (! row.isRegion)
                highest = std::max (highest, row.number);
    }
    catch (const ExportError&)
    {
        // Drops whatever was found before the error, so the base falls back to 1001.
        highest = 0;
    }
    // Integer division rounds down to a whole thousand: 0 and 999 give 1001, while 1000 and 1234
    // give 2001.
    return highest / 1000 * 1000 + 1001;
}

} // namespace velmora
