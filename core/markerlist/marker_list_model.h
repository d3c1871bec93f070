#pragma once

// The data behind the marker list panel: the rows of the current snapshot's markers, which of
// them the list shows and in what order, the ticked rows with an anchor and a current row, a
// one-line summary, and the commands that typed cells and list actions become. It changes no
// map: every edit leaves it as a Command for the processor to run. Message thread only.

#include "core/editing/command.h"
#include "core/markerlist/marker_rows.h"
#include "core/time/timecode.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora
{

enum class MarkerListColumn : std::uint8_t
{
    byTime = 0,
    byName = 1,
};

/** Which sections the list is limited to. */
struct SectionFilter
{
    std::int32_t mode = 0;       ///< 0: every section; 1: the one section; 2: before the first section
    std::int64_t sectionId = 0;  ///< the section of mode 1, else 0
};

/** What a typed time becomes: a command, a sentence for the user, or neither. */
struct TypedTimeResult
{
    std::optional<Command> command;
    std::string refusal;
};

/** The fields are for reading; only the operations below change them, which keeps ticks as long
    as rows, tickedIds equal to the ticked rows' ids, and anchor and currentRow on rows. Display
    positions are places in `visible`, from 0. */
class MarkerListModel
{
public:
    MarkerListModel();

    /** Rows made afresh from the snapshot (null: no song), keeping sort, search, filters and,
        by marker id, the ticks, anchor and current row; a name family new to the snapshot is
        shown even when the name filter was limited.
        @throws std::out_of_range when timecode holds a frame-rate index that is not 0 to 6. */
    void rebuild (std::shared_ptr<const BeatMap> snapshot);

    /** New timecode settings remake every row's timecodeText; nothing else changes.
        @throws std::out_of_range for a frame-rate index that is not 0 to 6. */
    void set_timecode (const TimecodeSettings& settings);

    // Each setter returns false when the value is unchanged; otherwise whether the new filter
    // unticked rows it hides, so that the caller copies tickedIds to the editor.
    bool set_search (std::string_view text);
    bool set_section_filter (const SectionFilter& filter);
    bool set_name_filter (const std::optional<std::vector<std::string>>& keys);
    bool set_hidden_sources (std::vector<std::string> keys);

    void set_sort (MarkerListColumn column, bool ascending_order);
    /** A click on a column header: the sorted column flips direction, another sorts ascending. */
    void sort_by (MarkerListColumn column);

    /** "No markers", "12 markers", or "3 of 12 markers" while a filter is active. */
    [[nodiscard]] std::string summary() const;
    /** The group keys of all rows, in display order. */
    [[nodiscard]] std::vector<std::string> name_groups() const;

    /** A click on a row, with shift for a range from the anchor and ctrl to keep other ticks. */
    const std::vector<std::int64_t>& click_row (std::size_t position, bool shift, bool ctrl);
    /** An arrow key: moves the current row down for a step above 0, else up; with extend the
        ticks run from the anchor. The new display position, or none when nothing moved. */
    std::optional<std::size_t> move_current (int step, bool extend);
    const std::vector<std::int64_t>& tick_all();
    void tick_ids (const std::vector<std::int64_t>& ids);
    /** Ticked rows that are visible. */
    [[nodiscard]] std::size_t ticked_count() const;
    [[nodiscard]] std::optional<std::size_t> row_of (std::int64_t id) const;

    [[nodiscard]] std::optional<Command> rename_command (std::size_t position, std::string_view name) const;
    [[nodiscard]] std::optional<Command> note_command (std::size_t position, std::string_view note) const;
    /** A typed time: the row's own texts keep its time; otherwise seconds, minutes and seconds,
        hours, minutes and seconds, or a timecode under the list's settings. snap, when set, moves
        the time before it is compared. */
    [[nodiscard]] TypedTimeResult time_command (std::size_t position, std::string_view text,
                                                const std::function<double (double)>& snap) const;
    [[nodiscard]] std::optional<Command> move_ticked_command (double seconds) const;
    [[nodiscard]] std::optional<Command> rename_ticked_command (std::string_view pattern, std::int64_t first) const;

    //==============================================================================
    std::shared_ptr<const BeatMap> map;
    TimecodeSettings timecode;
    std::vector<MarkerRow> rows;              ///< time order
    std::vector<std::size_t> visible;         ///< indexes into rows, in display order
    MarkerListColumn sortColumn = MarkerListColumn::byTime;
    bool ascending = true;
    std::string search;
    SectionFilter sectionFilter;
    std::optional<std::vector<std::string>> nameFilter; ///< keys shown; absent: every name
    std::vector<std::string> hiddenNames;     ///< keys of the hit lanes the editor hides
    std::uint64_t hiddenCount = 0;            ///< rows hiddenNames hid at the last filtering
    std::vector<std::int64_t> tickedIds;      ///< in row order
    std::vector<std::uint8_t> ticks;          ///< one per row
    std::optional<std::int64_t> anchor;
    std::optional<std::int64_t> currentRow;
    std::uint64_t changeCount = 0;
    /** Rows looked at to find a marker's row or its display position: their cost, for tests. */
    mutable std::uint64_t rowReads = 0;

private:
    [[nodiscard]] bool filter_active() const noexcept;
    void filter_and_sort();
    /** The filtering and order of filter_and_sort, after rows [from, end) took the place of
        rows [from, earlierEnd) under the same filters. */
    void refilter (const MarkerRowsChange& change);
    [[nodiscard]] bool displayed_before (std::size_t a, std::size_t b) const noexcept;
    /** The ticks by marker id after rows [from, end) took the place of [from, earlierEnd). */
    void retick (const MarkerRowsChange& change, bool whole);
    bool drop_hidden_ticks();
    void clear_ticks() noexcept;
    void rebuild_ticked_ids();
    [[nodiscard]] std::optional<std::vector<std::string>> normalised (const std::optional<std::vector<std::string>>& keys) const;
    [[nodiscard]] std::optional<std::size_t> position_of (const std::optional<std::int64_t>& id) const;
    [[nodiscard]] const MarkerRow* visible_row (std::size_t position) const noexcept;
    /** The row of the marker with that id, found by its time. */
    [[nodiscard]] std::optional<std::size_t> row_index (std::int64_t id) const;
    /** rowTimes after rows [from, end) took the place of rows whose ids were `gone`. */
    void retime (const std::vector<std::int64_t>& gone, std::size_t from, std::size_t end);

    EarlierRows earlier;                          ///< what the last remake knew of the map
    std::vector<std::uint8_t> rowShown;           ///< one per row: what the filters made of it
    bool ticksFollowIds = true;                   ///< every row of a ticked row's id is ticked
    std::unordered_map<std::string, std::size_t> piecesOfGroup; ///< name pieces of all rows by group key
    /** Each row's time by its marker's id: rows lie in time order, ties by id, so a search by
        the time finds a marker's row. Only while rowIdsUnique. */
    std::unordered_map<std::int64_t, double> rowTimes;
    bool rowIdsUnique = true; ///< no two rows have one id, so rowTimes names each row
};

} // namespace velmora
