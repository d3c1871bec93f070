// The commands that typed cells and list actions of the marker list become.

#include "core/markerlist/marker_list_model.h"

#include "core/time/text_parts.h"
#include "core/time/timecode_text.h"

#include <cmath>

namespace velmora
{

namespace
{

// Closer than this, a typed time is the row's own time and moves nothing.
constexpr double same_time_seconds = 1e-9;

} // namespace

std::optional<Command> MarkerListModel::rename_command (std::size_t position, std::string_view name) const
{
    const MarkerRow* row = visible_row (position);
    if (row == nullptr || name == row->name)
        return std::nullopt;
    return RenameMarker { row->id, std::string (name) };
}

std::optional<Command> MarkerListModel::note_command (std::size_t position, std::string_view note) const
{
    const MarkerRow* row = visible_row (position);
    if (row == nullptr || note == row->note)
        return std::nullopt;
    return SetMarkerNote { row->id, std::string (note) };
}

TypedTimeResult MarkerListModel::time_command (std::size_t position, std::string_view text,
                                               const std::function<double (double)>& snap) const
{
    const MarkerRow* row = visible_row (position);
    if (! map || row == nullptr)
        return {};

    double t = row->t;
    const std::string_view trimmed = time_text::trim_blanks (text);
    // Either text shown for the row keeps row->t as it is, since a value parsed back from a
    // displayed text can differ from the stored one.
    if (trimmed != row->timeText && trimmed != row->timecodeText)
    {
        TimecodeSettings settings = timecode;
        // The same sum set_timecode formats the row texts with, so a typed timecode is read under
        // the offset the list shows.
        settings.offset += map->source.projectOffsetSec;
        const std::optional<double> typed = parse_time_text (text, settings);
        if (! typed)
            return { std::nullopt, "'" + std::string (text)
                                       + "' is not a time. Type seconds (83.5), minutes and seconds (1:23.5) or timecode (00:01:23:15)." };
        t = *typed;
    }
    // Runs for the row's own text too, so confirming an unedited cell can still move a marker: a
    // row at 1.02 with a snap that gives 1.0 becomes a move to 1.0.
    if (snap)
        t = snap (t);
    // Compared after the snap, so typing 1.03 on a row at 1.0 that snaps back to 1.0 yields
    // neither command nor refusal.
    if (std::fabs (t - row->t) < same_time_seconds)
        return {};
    return { MoveMarker { row->id, t }, {} };
}

// Takes its markers from tickedIds, which can include rows a filter hides when tick_ids set them.
std::optional<Command> MarkerListModel::move_ticked_command (double seconds) const
{
    if (tickedIds.empty() || seconds == 0.0)
        return std::nullopt;
    return MoveMarkers { tickedIds, seconds };
}

std::optional<Command> MarkerListModel::rename_ticked_command (std::string_view pattern, std::int64_t first) const
{
    if (tickedIds.empty())
        return std::nullopt;
    return RenameMarkers { tickedIds, std::string (pattern), first };
}

} // namespace velmora
