#pragma once

// REAPER's region/marker CSV, as its region/marker manager reads and writes it: the rows, the
// file text and a reader for it. The bars, markers and hits exports are written in this form.

#include "core/export/csv_field.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

/** One line of a REAPER region/marker CSV. */
struct ReaperRow
{
    bool isRegion = false;       ///< a region ("R" line) or a marker ("M" line)
    std::int64_t number = 0;     ///< REAPER's marker or region number
    std::string name;            ///< UTF-8 as stored in the map
    double start = 0.0;          ///< project seconds
    std::optional<double> end;   ///< project seconds; regions only
    std::string colour;          ///< empty, or six upper-case hexadecimal digits RRGGBB
};

/** The header line of every REAPER region/marker CSV. */
inline constexpr std::string_view reaper_csv_header = "#,Name,Start,End,Length,Color";

/** The file: the header line, then one line per row in the given order, every line ending
    with CR LF. A region with an end is a region line; every other row is a marker line. The
    Length field is the difference of End's and Start's rounded microseconds, so it equals End
    minus Start exactly. */
[[nodiscard]] std::string reaper_csv_text (const std::vector<ReaperRow>& rows);

/** The rows of a REAPER region/marker CSV. Lines end at CR LF only; empty lines are skipped.
    @throws std::invalid_argument with the sentence that names the faulty line: a missing
            header, a line without exactly 6 fields, a first field that is not R or M and a
            number, a region whose Length is not End minus Start (to 2 microseconds), a time
            that is not one. */
[[nodiscard]] std::vector<ReaperRow> read_reaper_csv (std::string_view text);

/** H:MM:SS.ffffff of a time taken as 0 when negative and rounded to whole microseconds with
    ties to even: "0:01:23.500000" for 83.5. The hours have as many digits as they need.
    @throws std::range_error for a time that is not finite or beyond 64 bits of microseconds. */
[[nodiscard]] std::string reaper_time_text (double seconds);

/** Seconds from a time text of parts joined by ":", each digits with at most one ".", read
    from left to right as value x 60 + part: "83.5", "1:23.5" and "0:01:23.500000" all give 83.5.
    @throws std::invalid_argument "'<text>' is not a time." */
[[nodiscard]] double parse_reaper_time (std::string_view text);

/** The comma-separated fields of one line. A double quote outside quoted text starts quoted
    text wherever it stands (the quote itself is dropped); inside it two double quotes give
    one, a single one ends it, and commas belong to the field. The last field is always added,
    so an empty line gives one empty field. */
[[nodiscard]] std::vector<std::string> split_csv_line (std::string_view line);

/** The Color field for a map colour: empty for none; one leading '#' dropped; exactly six
    hexadecimal digits in either case give them in upper case; anything else the empty text. */
[[nodiscard]] std::string csv_colour (const std::optional<std::string>& colour);

} // namespace velmora
