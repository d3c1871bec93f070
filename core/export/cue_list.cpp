/*
 * Writes the markers as delimited text, one line for each kept row, in the order make_marker_rows
 * gives them. write_cue_list settles the offset and checks the options before any text is made,
 * then adds the optional byte order mark, the optional header and the rows. The caller's column
 * list drives both header and cells, which keeps them aligned, and append_line does all the
 * quoting, so cell() returns raw text.
 */
#include "core/export/cue_list.h"

#include "core/beatmap/beat_map.h"
#include "core/export/export_error.h"
#include "core/export/marker_numbers.h"
#include "core/markerlist/marker_rows.h"
#include "core/numbers/reference_numbers.h"
#include "core/text/clock_text.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace velmora
{

namespace
{
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

    void check (const CueListOptions& options, double offset)
    {
        if (options.columns.empty())
            throw ExportError ("The cue list has no columns.");
        if (options.separator != ',' && options.separator != ';' && options.separator != '\t')
            throw ExportError ("The separator of the cue list must be a comma, a semicolon or a tab.");
        if (options.decimals < 0 || options.decimals > 6)
            throw ExportError ("The seconds of the cue list have from 0 to 6 decimals.");
        if (options.firstNumber < 0)
            throw ExportError ("The first number of the cue list cannot be below 0.");
        // An offset that is NaN or infinite would spoil the times of every row, so it is refused
        // once here.
        if (! std::isfinite (offset) || ! std::isfinite (options.timecode.offset))
            throw ExportError ("The offsets of the cue list must be numbers of seconds.");
    }

    // Changes every dot, which suits the bare numbers and clock texts passed in: 12.50 becomes
    // 12,50. When the separator is a comma as well, append_line then quotes the cell.
    std::string with_decimal_comma (std::string text, bool comma)
    {
        if (comma)
            std::replace (text.begin(), text.end(), '.', ',');
        return text;
    }

    /** The beat with its hundredths when they are not 0: 3.25, 3.05, 3. */
    std::string beat_cell (const MarkerRow& row, bool comma)
    {
        std::string text = std::to_string (row.beat);
        const int h = beat_hundredths (row.frac);
        // The padding zero keeps 5 hundredths (3.05) apart from 50 (3.50).
        if (h != 0)
            text += (comma ? "," : ".") + std::string (h < 10 ? "0" : "") + std::to_string (h);
        return text;
    }

    std::string cell (CueColumn column, const MarkerRow& row, std::int64_t number, double offset, const CueListOptions& options)
    {
        // A row outside any bar gets empty bar and beat cells instead of losing them, so the
        // columns after them stay in place.
        const bool in_bar = row.bar.has_value();
        switch (column)
        {
            case CueColumn::number:   return std::to_string (number);
            case CueColumn::name:     return row.name;
            // The offset is added here for seconds and clock, while the timecode text comes ready
            // from make_marker_rows, which was given the same offset. check() has already held the
            // decimals to 0..6.
            case CueColumn::seconds:  return with_decimal_comma (py_fixed (offset + row.t, options.decimals), options.decimalComma);
            case CueColumn::clock:    return with_decimal_comma (clock_text (offset + row.t, options.decimals), options.decimalComma);
            case CueColumn::timecode: return row.timecodeText;
            case CueColumn::bar:      return in_bar ? std::to_string (*row.bar) : std::string();
            case CueColumn::beat:     return in_bar ? beat_cell (row, options.decimalComma) : std::string();
            case CueColumn::position: return row.barBeatText;
            case CueColumn::section:  return row.sectionName;
            case CueColumn::colour:   return row.colour;
            case CueColumn::note:     return row.note;
            case CueColumn::source:   return row.sourceLabel;
            case CueColumn::lane:     return row.lane;
        }
        // Reached only by a value that names no column. Leaving out a default case lets a compiler
        // warn when a new column has no case here.
        return {};
    }

    // The separator written between the cells is the one cue_csv_field tests for, so a separator
    // inside a name cannot split its cell. None follows the last cell, and the line ends in CR LF.
    void append_line (std::string& text, const std::vector<std::string>& cells, char separator)
    {
        for (std::size_t i = 0; i < cells.size(); ++i)
        {
            if (i > 0)
                text += separator;
            text += cue_csv_field (cells[i], separator);
        }
        text += "\r\n";
    }
} // namespace

// The order here is the order of the columns in the file.
std::vector<CueColumn> default_cue_columns()
{
    return { CueColumn::number, CueColumn::name,    CueColumn::seconds, CueColumn::timecode, CueColumn::bar,
             CueColumn::beat,   CueColumn::section, CueColumn::colour,  CueColumn::note };
}

// Needs a case for each column that cell() handles; without one the header cell would be empty
// above a filled column.
std::string_view cue_column_header (CueColumn column)
{
    switch (column)
    {
        case CueColumn::number:   return "Number";
        case CueColumn::name:     return "Name";
        case CueColumn::seconds:  return "Time (s)";
        case CueColumn::clock:    return "Time";
        case CueColumn::timecode: return "Timecode";
        case CueColumn::bar:      return "Bar";
        case CueColumn::beat:     return "Beat";
        case CueColumn::position: return "Position";
        case CueColumn::section:  return "Section";
        case CueColumn::colour:   return "Colour";
        case CueColumn::note:     return "Note";
        case CueColumn::source:   return "Source";
        case CueColumn::lane:     return "Lane";
    }
    return {};
}

CueList write_cue_list (const BeatMap& map, const CueListOptions& options)
{
    // An explicit offset of 0 is kept, because value_or looks at presence and not at the value.
    const double offset = options.projectOffset.value_or (map.source.projectOffsetSec);
    check (options, offset);
    const std::vector<MarkerRow> rows = make_marker_rows (map, options.timecode, offset);

    CueList out;
    // The mark has to be the first bytes of the text to be recognised, so it goes in before the
    // header.
    if (options.bom)
        out.text += byte_order_mark;
    if (options.header)
    {
        std::vector<std::string> cells;
        for (const CueColumn column : options.columns)
            cells.emplace_back (cue_column_header (column));
        append_line (out.text, cells, options.separator);
    }
    // An absent onlyMarkers keeps every row, but a present and empty one keeps none, leaving at
    // most the mark and the header with a count of 0. Repeated ids have no effect, and ids without
    // a row are ignored.
    std::unordered_set<std::int64_t> only;
    if (options.onlyMarkers)
        only.insert (options.onlyMarkers->begin(), options.onlyMarkers->end());
    for (const MarkerRow& row : rows)
    {
        if (options.onlyMarkers && ! only.contains (row.id))
            continue;
        // out.count holds the rows written so far, so a row skipped above does not advance the
        // in-order number. The other numbering depends on the row's id and firstNumber alone, so a
        // marker keeps its number whatever the filter leaves out.
        const std::int64_t number = options.numberInOrder ? number_in_order (options.firstNumber, out.count, row.id)
                                                          : number_from_id (row.id, options.firstNumber);
        std::vector<std::string> cells;
        cells.reserve (options.columns.size());
        for (const CueColumn column : options.columns)
            cells.push_back (cell (column, row, number, offset, options));
        append_line (out.text, cells, options.separator);
        ++out.count;
    }
    return out;
}

} // namespace velmora
