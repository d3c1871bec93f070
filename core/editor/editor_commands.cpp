// The commands the editor's gestures and keys make for the markers and sections, and what the
// model does once the processor has run one.

#include "core/editor/editor_model.h"

#include "core/markers/marker_names.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velmora
{

namespace
{
    // The colours new sections take in turn, by the number of sections there already.
    constexpr std::array<const char*, 8> section_colours { "#E69F00", "#56B4E9", "#009E73", "#F0E442",
                                                           "#0072B2", "#D55E00", "#CC79A7", "#BBBBBB" };
    // Seconds; a smaller shift counts as no move.
    constexpr double least_nudge = 1e-9;
} // namespace

// Proposes a marker at t, brought into the song and then snapped unless bypass is set. The finite
// test has to come before the clamp, because std::clamp hands a NaN back unchanged.
std::optional<Command> EditorModel::add_marker_command (double t, bool bypass) const
{
    if (! view || ! map || ! std::isfinite (t))
        return std::nullopt;
    AddMarker add;
    add.t = snap (std::clamp (t, 0.0, song_length()), bypass).time;
    add.name = marker_name_with (markerNamePattern, next_name_number());
    return add;
}

std::optional<Command> EditorModel::add_section_command (double t, bool bypass) const
{
    if (! view || ! map || ! std::isfinite (t))
        return std::nullopt;
    AddSection add;
    add.t = snap (std::clamp (t, 0.0, song_length()), bypass).time;
    add.name = next_section_name (*map);
    // The count of existing sections picks the colour and wraps round: with 9 sections there, 9 %
    // 8 takes entry 1, the colour the second section got.
    add.colour = section_colours[sections.size() % section_colours.size()];
    return add;
}

std::optional<Command> EditorModel::nudge_command (int direction, int step) const
{
    if (! view || selectedIds.empty() || direction == 0)
        return std::nullopt;
    // Step 1 is the large size, 2 the fine one, and other values the normal one. The sign comes
    // from direction alone, so a negative stored size cannot reverse the move.
    const double size = step == 1 ? nudgeLargeSeconds : (step == 2 ? nudgeFineSeconds : nudgeSeconds);
    const double amount = direction < 0 ? -std::abs (size) : std::abs (size);
    // The shift is limited once for the whole selection, from its earliest and latest marker and
    // the song's length, so the command moves the selected markers by one common amount.
    const double dt = clamp_shift (amount, earliest_selected(), latest_selected(), song_length());
    // The limited shift can come out as nothing, and then no command is made that would change
    // nothing.
    if (std::abs (dt) < least_nudge)
        return std::nullopt;
    return MoveMarkers { selectedIds, dt };
}

std::optional<Command> EditorModel::delete_selected_command() const
{
    if (! view || selectedIds.empty())
        return std::nullopt;
    return DeleteMarkers { selectedIds };
}

std::optional<Command> EditorModel::delete_section_command (std::int64_t id) const
{
    if (! section_index (id))
        return std::nullopt;
    return DeleteSection { id };
}

// Merging is done by deleting the following entry in sections, so the section with this id is the
// one that stays. The last section has no neighbour to take in, and an unknown id gives no command
// either.
std::optional<Command> EditorModel::merge_with_next_command (std::int64_t id) const
{
    const auto i = section_index (id);
    if (! i || *i + 1 >= sections.size())
        return std::nullopt;
    return DeleteSection { sections[*i + 1].id };
}

// Selected markers come before a selected section: when both exist, just the markers are
// recoloured.
std::optional<Command> EditorModel::recolour_command (const std::optional<std::string>& colour) const
{
    if (! selectedIds.empty())
        return RecolourMarkers { selectedIds, colour };
    if (selectedSection)
        return RecolourSection { *selectedSection, colour };
    return std::nullopt;
}

// An edit that ends with the old name makes no command, and neither does an id that is not among
// the shown markers.
std::optional<Command> EditorModel::rename_marker_command (std::int64_t id, const std::string& name) const
{
    const auto i = marker_index (id);
    if (! i || shownMarkers[*i].name == name)
        return std::nullopt;
    return RenameMarker { id, name };
}

std::optional<Command> EditorModel::rename_section_command (std::int64_t id, const std::string& name) const
{
    const auto i = section_index (id);
    if (! i || sections[*i].name == name)
        return std::nullopt;
    return RenameSection { id, name };
}

// Acts on an applied AddMarker; after other commands, or one that was not applied, selection,
// anchor and live marker stay as they are. A marker added in the editor becomes the selection and
// its anchor, while one added elsewhere is remembered in liveMarkerId and leaves the user's
// selection alone.
void EditorModel::after_command (const Command& command, const EditOutcome& outcome, AddedAt addedAt)
{
    if (! outcome.applied || ! std::holds_alternative<AddMarker> (command))
        return;
    if (addedAt == AddedAt::editor)
    {
        set_selection (outcome.changedMarkers);
        // Cleared first so that an outcome without changed markers does not leave the anchor on an
        // older marker.
        anchorId.reset();
        if (! outcome.changedMarkers.empty())
            anchorId = outcome.changedMarkers.front();
    }
    else if (! outcome.changedMarkers.empty())
        liveMarkerId = outcome.changedMarkers.front();
}

} // namespace velmora
