// The editor model's selection: which markers and which section are selected, stepping
// between markers, and the loop range the selection gives.

#include "core/editor/editor_model.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

namespace velmora
{

namespace
{
    constexpr double same_time = 1e-6;       // a marker this close to the playhead is at it
    constexpr double section_pixels = 5.0;   // a press this close to a section start takes it
} // namespace

void EditorModel::marker_changed()
{
    // Raises both counts, so whoever watches only the general one also notices marker changes.
    ++markerChangeCount;
    ++changeCount;
}

void EditorModel::set_selection (const std::vector<std::int64_t>& ids)
{
    // The live marker is forgotten even when the selection turns out unchanged.
    liveMarkerId.reset();
    // A few ids among thousands of shown markers are found by a search where one can tell.
    std::vector<std::int64_t> chosen;
    if (auto found = shown_in_order (ids))
        chosen = std::move (*found);
    else
    {
        // The fallback walks the shown markers, so the result follows their order whatever the
        // order of ids, and ids not shown drop out. Repeated ids in the input add nothing.
        const std::unordered_set<std::int64_t> wanted (ids.begin(), ids.end());
        for (const EditorMarker& marker : shownMarkers)
            if (wanted.contains (marker.id) && (chosen.empty() || chosen.back() != marker.id))
                chosen.push_back (marker.id);
    }
    if (chosen == selectedIds)
        return;
    // The old selection is kept so that only the bits that differ need updating; when that cannot
    // be done, all of them are rebuilt. The bits run parallel to shownMarkers.
    const std::vector<std::int64_t> was = std::exchange (selectedIds, std::move (chosen));
    if (! update_selection_bits (was))
        rebuild_selection_bits();
    marker_changed();
}

bool EditorModel::is_selected (std::int64_t id) const
{
    return std::find (selectedIds.begin(), selectedIds.end(), id) != selectedIds.end();
}

void EditorModel::select_alone (std::int64_t id)
{
    set_selection ({ id });
    anchorId = id;
}

void EditorModel::select_all()
{
    std::vector<std::int64_t> ids;
    // With a section selected, its markers are taken even where they lie outside the window.
    // Otherwise only the markers in the visible window are, both edges included.
    const auto section = selectedSection ? section_index (*selectedSection) : std::nullopt;
    const double end = viewStart + visibleSeconds;
    for (const EditorMarker& marker : shownMarkers)
        if (section ? marker.section == section : (marker.t >= viewStart && marker.t <= end))
            ids.push_back (marker.id);
    set_selection (ids);
}

bool EditorModel::step_marker (int direction)
{
    if (! view || shownMarkers.empty() || direction == 0)
        return false;
    // The live marker is used up by this step, whether or not the step succeeds.
    const std::optional<std::int64_t> live = std::exchange (liveMarkerId, std::nullopt);

    std::optional<std::size_t> chosen;
    // A live marker that is not selected is itself the destination, in either direction.
    if (live && ! is_selected (*live))
        chosen = marker_index (*live);
    if (! chosen && selectedIds.empty())
    {
        // With nothing selected, the search starts at the playhead, and a marker right at it is
        // taken first. With markers at 3, 5 and 8 and the playhead at 5, both directions choose 5;
        // with the playhead at 6, forward gives 8 and back gives 5.
        const auto at = [this] (const EditorMarker& m) { return std::abs (m.t - playhead) <= same_time; };
        if (direction > 0)
        {
            for (std::size_t i = 0; i < shownMarkers.size() && ! chosen; ++i)
                if (at (shownMarkers[i]) || shownMarkers[i].t >= playhead + same_time)
                    chosen = i;
        }
        else
        {
            // The index is tested before it is lowered, so the unsigned count still reaches marker
            // 0 and the body never sees a wrapped value.
            for (std::size_t i = shownMarkers.size(); i-- > 0 && ! chosen;)
                if (at (shownMarkers[i]) || shownMarkers[i].t < playhead - same_time)
                    chosen = i;
        }
        if (! chosen)
            return false;
    }
    else if (! chosen)
    {
        // Steps leave from the outer edge of the selection: with shown markers 2 to 4 selected,
        // back goes to 1 and forward to 5. At either end of the list the step fails and does not
        // wrap round.
        const auto index = marker_index (direction < 0 ? selectedIds.front() : selectedIds.back());
        if (! index)
            return false;
        if (direction < 0 ? *index == 0 : *index + 1 >= shownMarkers.size())
            return false;
        chosen = direction < 0 ? *index - 1 : *index + 1;
    }
    const EditorMarker marker = shownMarkers[*chosen];
    select_alone (marker.id);
    set_playhead (marker.t);
    return true;
}

void EditorModel::select_section (std::optional<std::int64_t> id)
{
    // An id that no section has is treated as a request to deselect.
    if (id && ! section_index (*id))
        id.reset();
    if (id == selectedSection)
        return;
    selectedSection = id;
    marker_changed();
}

std::optional<std::uint64_t> EditorModel::marker_index (std::int64_t id) const
{
    // The window asks at every refresh: a search where the shown markers allow one.
    if (! shownIds.contains (id))
        return std::nullopt;
    if (const auto at = shown_position (id))
        return *at;
    // Reached when the id is shown but shown_position gave no answer; the first match is returned.
    for (std::size_t i = 0; i < shownMarkers.size(); ++i)
        if (shownMarkers[i].id == id)
            return i;
    return std::nullopt;
}

std::optional<std::uint64_t> EditorModel::section_index (std::int64_t id) const
{
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (sections[i].id == id)
            return i;
    return std::nullopt;
}

std::optional<std::uint64_t> EditorModel::section_at_x (double x) const
{
    if (! view || sections.empty() || ! std::isfinite (x))
        return std::nullopt;
    const double t = time_at_x (x);
    std::optional<std::uint64_t> found;
    // The walk stops at the first section starting after t, so it relies on sections being sorted
    // by start. Times before the first section give none, and times past the last start give the
    // last.
    for (std::size_t i = 0; i < sections.size() && sections[i].start <= t; ++i)
        found = i;
    return found;
}

std::optional<std::uint64_t> EditorModel::nearest_section_start (double x) const
{
    if (! view || ! std::isfinite (x))
        return std::nullopt;
    std::optional<std::uint64_t> found;
    double best = 0.0;
    for (std::size_t i = 0; i < sections.size(); ++i)
    {
        const double d = std::abs (x_of_time (sections[i].start) - x);
        // On equal distance the later section wins, so where two starts share a pixel the press
        // takes the second.
        if (d <= section_pixels && (! found || d <= best))
        {
            found = i;
            best = d;
        }
    }
    return found;
}

double EditorModel::earliest_selected() const
{
    // With nothing selected this stays at the song's length while latest_selected stays at 0, so
    // callers must expect the pair to be the wrong way round. Indexes beyond the selection bits
    // count as not selected.
    double lo = song_length();
    for (std::size_t i = 0; i < shownMarkers.size(); ++i)
        if (i < selectedBits.size() && selectedBits[i] != 0)
            lo = std::min (lo, shownMarkers[i].t);
    return lo;
}

double EditorModel::latest_selected() const
{
    double hi = 0.0;
    for (std::size_t i = 0; i < shownMarkers.size(); ++i)
        if (i < selectedBits.size() && selectedBits[i] != 0)
            hi = std::max (hi, shownMarkers[i].t);
    return hi;
}

std::optional<std::pair<double, double>> EditorModel::loop_range() const
{
    // A selected section takes priority over selected markers. If it has no length there is no
    // loop at all, without falling back to the markers.
    if (selectedSection)
    {
        if (const auto i = section_index (*selectedSection))
        {
            const EditorSection& section = sections[*i];
            if (section.start < section.end)
                return std::pair { section.start, section.end };
            return std::nullopt;
        }
    }
    if (selectedIds.size() < 2)
        return std::nullopt;
    // Not earliest_selected: those start from the song's ends and would hide an empty span.
    std::optional<double> lo;
    std::optional<double> hi;
    for (std::size_t i = 0; i < shownMarkers.size(); ++i)
        if (i < selectedBits.size() && selectedBits[i] != 0)
        {
            lo = std::min (lo.value_or (shownMarkers[i].t), shownMarkers[i].t);
            hi = std::max (hi.value_or (shownMarkers[i].t), shownMarkers[i].t);
        }
    // Two or more selected markers at one and the same time span nothing, so they give no loop.
    if (lo && hi && *lo < *hi)
        return std::pair { *lo, *hi };
    return std::nullopt;
}

void EditorModel::set_loop (bool on)
{
    if (on == loop)
        return;
    loop = on;
    marker_changed();
}

} // namespace velmora
