#include "core/editor/editor_model.h"

#include "core/beatmap/cue.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace velmora
{

void EditorModel::set_song (std::shared_ptr<const SongView> newView)
{
    view = std::move (newView);
    liveMarkerId.reset();
    panState = 0;
    playhead = 0.0;
    gridSelectionKind = 0;
    gridSelectionIndex = 0;
    viewStart = 0.0;
    if (view)
    {
        visibleSeconds = std::max (0.5, song_length());
        hitSensitivity = std::clamp (view->defaultHitLevel, 0.0, 1.0);
        shownLanes.assign (view->lanes.size(), 1);
    }
    else
    {
        visibleSeconds = 0.5;
        hitSensitivity = 0.5;
        shownLanes.clear();
    }
    showEnergy = true;
    showVocals = true;
    // The hits are picked from the map, so the new song's map must be in place first.
    map = view ? view->map : nullptr;
    repick_lane_hits();
    clamp_window();

    markerPreview.clear();
    timeSelection.reset();
    timePress = 0.0;
    timePressing = false;
    similarMatches.clear();
    selectedIds.clear();
    anchorId.reset();
    selectedSection.reset();
    loop = false;
    end_drags();
    ticksValid = false;
    rebuild_lists();
    ++markerChangeCount;
    ++changeCount;
}

void EditorModel::clear_song()
{
    set_song (nullptr);
}

void EditorModel::set_song_view (std::shared_ptr<const SongView> newView)
{
    if (! newView || ! view || newView->lanes.size() != shownLanes.size())
    {
        set_song (std::move (newView));
        return;
    }

    view = std::move (newView);
    if (! map)
    {
        map = view->map;
        rebuild_lists();
        ++markerChangeCount;
    }
    ticksValid = false;
    playhead = std::clamp (playhead, 0.0, song_length());
    if ((gridSelectionKind == 1 && gridSelectionIndex >= view->bars.size())
        || (gridSelectionKind == 2 && gridSelectionIndex >= view->beats.size()))
    {
        gridSelectionKind = 0;
        gridSelectionIndex = 0;
    }
    repick_lane_hits();
    clamp_window();
    ++changeCount;
}

void EditorModel::set_map (std::shared_ptr<const BeatMap> newMap)
{
    const std::shared_ptr<const BeatMap> before = std::move (map);
    map = std::move (newMap);
    end_drags();
    rebuild_lists (before.get());
    ++markerChangeCount;
    ++changeCount;
}

void EditorModel::set_zoom_limit (double secondsPerPixel)
{
    // A limit that is not finite would make every later window NaN or infinite.
    if (! std::isfinite (secondsPerPixel))
        return;
    zoomLimit = std::max (secondsPerPixel, 0.0);
    clamp_window();
    ++changeCount;
}

void EditorModel::set_width (double pixels)
{
    if (! std::isfinite (pixels))
        return;
    const double width = std::max (pixels, 1.0);
    if (width == widthPixels)
        return;
    widthPixels = width;
    clamp_window();
    ++changeCount;
}

//==============================================================================
double EditorModel::song_length() const noexcept
{
    return view ? view->durationSec : 0.0;
}

double EditorModel::zoom_upper() const noexcept
{
    return std::max (0.5, song_length());
}

double EditorModel::zoom_lower() const noexcept
{
    return std::min (std::max (zoomLimit * widthPixels, 0.05), zoom_upper());
}

void EditorModel::clamp_window() noexcept
{
    const double upper = zoom_upper();
    const double lower = zoom_lower();
    if (visibleSeconds > upper)
        visibleSeconds = upper;
    else if (visibleSeconds < lower)
        visibleSeconds = lower;

    const double last_start = std::max (0.0, song_length() - visibleSeconds);
    if (viewStart > last_start)
        viewStart = last_start;
    else if (viewStart < 0.0)
        viewStart = 0.0;
}

void EditorModel::end_drags()
{
    dragState = 0;
    markerDrag = MarkerDrag();
    sectionDrag = SectionDrag();
    bandShown = false;
    bandStart = 0.0;
    bandEnd = 0.0;
    stackIds.clear();
    cycledFromId.reset();
    liveMarkerId.reset();
}

namespace
{

// Cues and the markers made of them in time order, the smaller id first at one time.
constexpr auto in_time_order = [] (const auto& a, const auto& b) { return a.t < b.t || (a.t == b.t && a.id < b.id); };

bool cues_in_time_order (const BeatMap& map)
{
    return std::is_sorted (map.cues.begin(), map.cues.end(), in_time_order);
}

// Whether the two cues give the same editor marker, its section aside.
bool same_marker (const Cue& a, const Cue& b)
{
    return a.id == b.id && a.t == b.t && std::signbit (a.t) == std::signbit (b.t) && a.name == b.name && a.colour == b.colour
        && (a.data == b.data || cue_note (a) == cue_note (b));
}

bool same_starts (const std::vector<EditorSection>& a, const std::vector<EditorSection>& b) noexcept
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const EditorSection& x, const EditorSection& y) { return x.id == y.id && x.start == y.start; });
}

} // namespace

void EditorModel::rebuild_lists (const BeatMap* before)
{
    std::vector<EditorMarker> earlier = std::move (markers);
    std::vector<EditorMarker> earlierShown = std::move (shownMarkers);
    const std::vector<EditorSection> earlierSections = std::move (sections);
    std::vector<std::string> earlierHidden = std::move (markerFilter.hidden);
    shownMarkers.clear();
    markers.clear();
    sections.clear();
    markerFilter.hidden = hidden_lane_sources();
    if (! map)
    {
        keep_shown_selection();
        return;
    }

    for (const Section& section : map->sections)
        sections.push_back ({ section.id, section.t, 0.0, section.name, section.colour.value_or (""), section.src == "user" });
    std::stable_sort (sections.begin(), sections.end(), [] (const EditorSection& a, const EditorSection& b) { return a.start < b.start; });
    for (std::size_t i = 0; i < sections.size(); ++i)
        sections[i].end = i + 1 < sections.size() ? sections[i + 1].start : std::max (map->source.durationSec, sections[i].start);

    // An edit changes a few markers of thousands: those before the first change are kept, with
    // the shown ones among them, when both maps hold their markers in time order already.
    std::size_t kept = 0;
    std::size_t keptShown = 0;
    if (before != nullptr && earlier.size() == before->cues.size() && same_starts (sections, earlierSections)
        && markerFilter.hidden == earlierHidden && cues_in_time_order (*before) && cues_in_time_order (*map))
    {
        // Chunks the two maps share hold the very same markers and are passed over unread.
        kept = before->cues.first_difference (map->cues, same_marker);
        for (std::size_t i = 0; i < kept && keptShown < earlierShown.size(); ++i)
            if (earlierShown[keptShown].id == earlier[i].id && earlierShown[keptShown].t == earlier[i].t)
                ++keptShown;
        markers = std::move (earlier);
        markers.erase (markers.begin() + static_cast<std::ptrdiff_t> (kept), markers.end());
        shownMarkers = std::move (earlierShown);
        shownMarkers.erase (shownMarkers.begin() + static_cast<std::ptrdiff_t> (keptShown), shownMarkers.end());
    }

    markers.reserve (map->cues.size());
    for (std::size_t i = kept; i < map->cues.size(); ++i)
    {
        const Cue& cue = map->cues[i];
        markers.push_back ({ cue.id, cue.t, cue.name, cue.colour.value_or (""), cue_note (cue), std::nullopt });
    }
    // An edited map keeps its cues in this order already, and a check is far cheaper than a sort.
    if (! std::is_sorted (markers.begin(), markers.end(), in_time_order))
        std::stable_sort (markers.begin(), markers.end(), in_time_order);

    std::size_t cursor = 0;
    for (std::size_t i = kept; i < markers.size(); ++i)
    {
        EditorMarker& marker = markers[i];
        while (cursor < sections.size() && sections[cursor].start <= marker.t)
            ++cursor;
        if (cursor > 0)
            marker.section = cursor - 1;
    }

    for (std::size_t i = kept; i < markers.size(); ++i)
        if (markerFilter.matches (markers[i].name))
            shownMarkers.push_back (markers[i]);
    keep_shown_selection();
}

void EditorModel::keep_shown_selection()
{
    // The selection is a few ids among thousands of shown markers: one walk finds which are shown.
    std::unordered_set<std::int64_t> wanted (selectedIds.begin(), selectedIds.end());
    if (anchorId)
        wanted.insert (*anchorId);
    std::unordered_set<std::int64_t> shown;
    if (! wanted.empty())
        for (const EditorMarker& marker : shownMarkers)
            if (wanted.contains (marker.id))
                shown.insert (marker.id);

    std::erase_if (selectedIds, [&] (std::int64_t id) { return ! shown.contains (id); });
    if (anchorId && ! shown.contains (*anchorId))
        anchorId.reset();
    if (selectedSection
        && std::none_of (sections.begin(), sections.end(), [&] (const EditorSection& s) { return s.id == *selectedSection; }))
        selectedSection.reset();
    rebuild_selection_bits();
}

void EditorModel::rebuild_selection_bits()
{
    const std::unordered_set<std::int64_t> selected (selectedIds.begin(), selectedIds.end());
    selectedBits.assign (shownMarkers.size(), 0);
    for (std::size_t i = 0; i < shownMarkers.size(); ++i)
        if (selected.contains (shownMarkers[i].id))
            selectedBits[i] = 1;
}

double advance_time (double base, double subtract, double add, double rate) noexcept
{
    const double r = rate > 0.0 ? rate : 1.0;
    return std::max (0.0, base + (add - std::max (subtract, 0.0)) * r);
}

} // namespace velmora
