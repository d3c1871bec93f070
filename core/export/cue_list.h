#pragma once

// The cue list (" cue list.csv"): the markers as a plain table for a spreadsheet or a
// show-control list, one row per marker, made from the same marker rows the marker list shows.

#include "core/export/csv_field.h"
#include "core/time/timecode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

struct BeatMap;

/** A column of the cue list, by number. */
enum class CueColumn : std::int32_t
{
    number = 0,   ///< "Number": the cue number
    name = 1,     ///< "Name"
    seconds = 2,  ///< "Time (s)": project seconds with the options' decimals
    clock = 3,    ///< "Time": clock_text of the project time
    timecode = 4, ///< "Timecode"
    bar = 5,      ///< "Bar": empty off the grid
    beat = 6,     ///< "Beat": with hundredths; empty off the grid
    position = 7, ///< "Position": bar.beat.hundredths
    section = 8,  ///< "Section"
    colour = 9,   ///< "Colour"
    note = 10,    ///< "Note"
    source = 11,  ///< "Source"
    lane = 12,    ///< "Lane"
};

/** Number, Name, Time (s), Timecode, Bar, Beat, Section, Colour, Note: what the export writes. */
[[nodiscard]] std::vector<CueColumn> default_cue_columns();

/** The header text of a column. */
[[nodiscard]] std::string_view cue_column_header (CueColumn column);

struct CueListOptions
{
    std::vector<CueColumn> columns = default_cue_columns(); ///< in the order the file shows them
    char separator = ',';               ///< ',', ';' or '\t'
    bool header = true;
    bool decimalComma = false;          ///< ',' as the decimal mark of times and beats
    std::int32_t decimals = 3;          ///< of the seconds, 0 to 6
    bool bom = false;                   ///< begin with the UTF-8 byte-order mark
    TimecodeSettings timecode;
    std::optional<double> projectOffset; ///< where song time 0 lies in the project; absent: the map's own
    bool numberInOrder = true;          ///< number the rows in the order written, else by marker id
    std::int64_t firstNumber = 1;       ///< 0 or more
    std::optional<std::vector<std::int64_t>> onlyMarkers; ///< when given, only these marker ids
};

struct CueList
{
    std::string text;
    std::int64_t count = 0; ///< rows written
};

/** The cue list of the map's markers in time order, ties by id; every line ends with CR LF. A
    map without markers gives the byte-order mark and header alone.
    @throws ExportError before any text is made, checked in this order: no columns, a separator
            other than ',', ';' and tab, decimals outside 0 to 6, a first number below 0, an
            offset or timecode start offset that is not finite; and for a cue number beyond 64
            bits. */
[[nodiscard]] CueList write_cue_list (const BeatMap& map, const CueListOptions& options);

} // namespace velmora
