// The editor model's lists: its markers and sections in time order, the shown markers and the
// selection bits beside them. A new song, lane or filter makes them afresh; a new snapshot of
// the map updates them in proportion to what its edit changed.

#include "core/editor/editor_model.h"

#include "core/beatmap/cue.h"
#include "core/markerlist/replace_range.h"
#include "core/markers/marker_names.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <unordered_set>

namespace velmora
{

namespace
{

// Cues and the markers made of them in time order, the smaller id first at one time.
constexpr auto in_time_order = [] (const auto& a, const auto& b) { return a.t < b.t || (a.t == b.t && a.id < b.id); };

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

EditorMarker marker_of (const Cue& cue)
{
    return { cue.id, cue.t, cue.name, cue.colour.value_or (""), cue_note (cue), std::nullopt };
}

std::ptrdiff_t offset (std::size_t i) noexcept
{
    return static_cast<std::ptrdiff_t> (i);
}

// Whether cues [from, to) are in time order, with each other and with their neighbours.
bool in_order_around (const MapCues& cues, std::size_t from, std::size_t to)
{
    return std::is_sorted (cues.begin() + offset (from > 0 ? from - 1 : 0), cues.begin() + offset (std::min (to + 1, cues.size())),
                           in_time_order);
}

// How many of the first k markers are in shown, which holds those the filter passes in their
// order. A search finds it where the k-th marker comes strictly after the one before (no time
// is NaN here); otherwise a walk, matching by id, time and name, the name deciding the filter.
std::size_t shown_before (const std::vector<EditorMarker>& markers, const std::vector<EditorMarker>& shown, std::size_t k)
{
    if (k == 0)
        return 0;
    if (k >= markers.size())
        return shown.size();
    const EditorMarker& next = markers[k];
    if (in_time_order (markers[k - 1], next))
        return static_cast<std::size_t> (
            std::partition_point (shown.begin(), shown.end(), [&next] (const EditorMarker& m) { return in_time_order (m, next); })
            - shown.begin());
    std::size_t n = 0;
    for (std::size_t i = 0; i < k && n < shown.size(); ++i)
        if (shown[n].id == markers[i].id && shown[n].t == markers[i].t && shown[n].name == markers[i].name)
            ++n;
    return n;
}

} // namespace

void EditorModel::rebuild_lists (const BeatMap* before)
{
    std::vector<EditorMarker> earlier = std::move (markers);
    std::vector<EditorMarker> earlierShown = std::move (shownMarkers);
    const std::vector<EditorSection> earlierSections = std::move (sections);
    const std::vector<std::string> earlierHidden = std::move (markerFilter.hidden);
    markers.clear();
    shownMarkers.clear();
    sections.clear();
    markerFilter.hidden = hidden_lane_sources();
    if (map)
    {
        for (const Section& section : map->sections)
            sections.push_back ({ section.id, section.t, 0.0, section.name, section.colour.value_or (""), section.src == "user" });
        std::stable_sort (sections.begin(), sections.end(), [] (const EditorSection& a, const EditorSection& b) { return a.start < b.start; });
        for (std::size_t i = 0; i < sections.size(); ++i)
            sections[i].end = i + 1 < sections.size() ? sections[i + 1].start : std::max (map->source.durationSec, sections[i].start);
    }

    // The earlier lists are kept where the earlier map was in time order and the sections and
    // the filter stand as they were; then the markers follow the cues one for one.
    if (map && before != nullptr && markersFollowCues && timesOrdered && earlier.size() == before->cues.size()
        && same_starts (sections, earlierSections) && markerFilter.hidden == earlierHidden
        && update_lists (*before, earlier, earlierShown))
        return;
    make_lists();
    keep_shown_selection();
    rebuild_selection_bits();
}

void EditorModel::make_lists()
{
    numbersPattern.reset();
    shownIds.clear();
    repeatedShownIds = 0;
    markersFollowCues = false;
    timesOrdered = false;
    if (! map)
        return;

    markers.reserve (map->cues.size());
    for (const Cue& cue : map->cues)
        markers.push_back (marker_of (cue));
    // A loaded map may hold its cues in any order; an edited one holds them in this order.
    markersFollowCues = std::is_sorted (markers.begin(), markers.end(), in_time_order);
    if (! markersFollowCues)
        std::stable_sort (markers.begin(), markers.end(), in_time_order);
    timesOrdered = std::none_of (markers.begin(), markers.end(), [] (const EditorMarker& m) { return std::isnan (m.t); });

    std::size_t cursor = 0;
    for (EditorMarker& marker : markers)
    {
        while (cursor < sections.size() && sections[cursor].start <= marker.t)
            ++cursor;
        if (cursor > 0)
            marker.section = cursor - 1;
    }

    for (const EditorMarker& marker : markers)
        if (markerFilter.matches (marker.name))
        {
            shownMarkers.push_back (marker);
            count_shown (marker, true);
        }
}

bool EditorModel::update_lists (const BeatMap& before, std::vector<EditorMarker>& earlier, std::vector<EditorMarker>& earlierShown)
{
    // Chunks the two maps share hold the very same markers and are passed over unread, from the
    // front and from the back.
    const MapCues& was = before.cues;
    const MapCues& cues = map->cues;
    const std::size_t kept = was.first_difference (cues, same_marker);
    const std::size_t tail = was.common_suffix (cues, same_marker, std::min (was.size(), cues.size()) - kept);
    const std::size_t oldEnd = was.size() - tail;
    const std::size_t newEnd = cues.size() - tail;
    if (! in_order_around (cues, kept, newEnd))
        return false;

    std::vector<EditorMarker> made;
    made.reserve (newEnd - kept);
    // The section walk goes on from where it stood after the last kept marker.
    std::size_t cursor = kept > 0 && earlier[kept - 1].section ? *earlier[kept - 1].section + 1 : 0;
    for (auto cue = cues.begin() + offset (kept); cue != cues.begin() + offset (newEnd); ++cue)
    {
        if (std::isnan (cue->t))
            return false;
        EditorMarker marker = marker_of (*cue);
        while (cursor < sections.size() && sections[cursor].start <= marker.t)
            ++cursor;
        if (cursor > 0)
            marker.section = cursor - 1;
        made.push_back (std::move (marker));
    }

    const std::size_t keptShown = shown_before (earlier, earlierShown, kept);
    const std::size_t oldShownEnd = shown_before (earlier, earlierShown, oldEnd);
    std::vector<EditorMarker> madeShown;
    for (const EditorMarker& marker : made)
        if (markerFilter.matches (marker.name))
            madeShown.push_back (marker);
    for (std::size_t i = keptShown; i < oldShownEnd; ++i)
        count_shown (earlierShown[i], false);
    for (const EditorMarker& marker : madeShown)
        count_shown (marker, true);

    // Bits made for the selection as it stands keep theirs for the kept markers: the ids the
    // selection loses are no shown marker's, so none of the kept ones'.
    const bool bitsHeld = selectedBits.size() == earlierShown.size() && bitsSelection == selectedIds;
    keep_shown_selection();
    if (bitsHeld)
    {
        const std::unordered_set<std::int64_t> selected (selectedIds.begin(), selectedIds.end());
        std::vector<std::uint8_t> bits;
        bits.reserve (madeShown.size());
        for (const EditorMarker& marker : madeShown)
            bits.push_back (selected.contains (marker.id) ? 1 : 0);
        replace_range (selectedBits, keptShown, oldShownEnd, bits);
        bitsSelection = selectedIds;
    }

    if (numbersPattern)
    {
        for (std::size_t i = kept; i < oldEnd; ++i)
            count_number (earlier[i], false);
        for (const EditorMarker& marker : made)
            count_number (marker, true);
    }
    markers = std::move (earlier);
    replace_range (markers, kept, oldEnd, made);
    shownMarkers = std::move (earlierShown);
    replace_range (shownMarkers, keptShown, oldShownEnd, madeShown);
    if (! bitsHeld)
        rebuild_selection_bits();
    return true;
}

void EditorModel::count_shown (const EditorMarker& marker, bool added)
{
    if (added)
    {
        auto [place, fresh] = shownIds.try_emplace (marker.id, ShownId { 1, marker.t });
        if (! fresh)
        {
            ++place->second.count;
            ++repeatedShownIds;
        }
        return;
    }
    const auto place = shownIds.find (marker.id);
    if (place == shownIds.end())
        return;
    if (--place->second.count == 0)
        shownIds.erase (place);
    else
    {
        // Which of the id's markers is left is not known: a search for it gives way to a walk.
        place->second.t = std::numeric_limits<double>::quiet_NaN();
        --repeatedShownIds;
    }
}

void EditorModel::count_number (const EditorMarker& marker, bool added) const
{
    const auto number = name_number (*numbersPattern, marker.name);
    if (! number)
        return;
    if (added)
        ++nameNumbers[*number];
    else if (const auto place = nameNumbers.find (*number); place != nameNumbers.end() && --place->second == 0)
        nameNumbers.erase (place);
}

std::int64_t EditorModel::next_name_number() const
{
    if (numbersPattern != markerNamePattern)
    {
        numbersPattern = markerNamePattern;
        nameNumbers.clear();
        for (const EditorMarker& marker : markers)
            count_number (marker, true);
    }
    return nameNumbers.empty() ? 1 : nameNumbers.rbegin()->first + 1;
}

void EditorModel::keep_shown_selection()
{
    std::erase_if (selectedIds, [this] (std::int64_t id) { return ! shownIds.contains (id); });
    if (anchorId && ! shownIds.contains (*anchorId))
        anchorId.reset();
    if (selectedSection
        && std::none_of (sections.begin(), sections.end(), [&] (const EditorSection& s) { return s.id == *selectedSection; }))
        selectedSection.reset();
}

void EditorModel::rebuild_selection_bits()
{
    const std::unordered_set<std::int64_t> selected (selectedIds.begin(), selectedIds.end());
    selectedBits.assign (shownMarkers.size(), 0);
    for (std::size_t i = 0; i < shownMarkers.size(); ++i)
        if (selected.contains (shownMarkers[i].id))
            selectedBits[i] = 1;
    bitsSelection = selectedIds;
}

std::optional<std::size_t> EditorModel::shown_position (std::int64_t id) const
{
    // Without repeated ids or NaN times the shown markers are in a strict order of (t, id).
    if (! timesOrdered || repeatedShownIds != 0)
        return std::nullopt;
    const auto place = shownIds.find (id);
    if (place == shownIds.end() || std::isnan (place->second.t))
        return std::nullopt;
    struct Key
    {
        double t;
        std::int64_t id;
    };
    const Key key { place->second.t, id };
    const auto at = std::partition_point (shownMarkers.begin(), shownMarkers.end(),
                                          [&key] (const EditorMarker& m) { return in_time_order (m, key); });
    if (at == shownMarkers.end() || at->id != id)
        return std::nullopt;
    return static_cast<std::size_t> (at - shownMarkers.begin());
}

std::optional<std::vector<std::size_t>> EditorModel::shown_positions (const std::vector<std::int64_t>& ids) const
{
    std::vector<std::size_t> found;
    found.reserve (ids.size());
    for (const std::int64_t id : ids)
    {
        if (! shownIds.contains (id))
            continue;
        const auto at = shown_position (id);
        if (! at)
            return std::nullopt;
        found.push_back (*at);
    }
    return found;
}

std::optional<std::vector<std::int64_t>> EditorModel::shown_in_order (const std::vector<std::int64_t>& ids) const
{
    auto found = shown_positions (ids);
    if (! found)
        return std::nullopt;
    std::sort (found->begin(), found->end());
    found->erase (std::unique (found->begin(), found->end()), found->end());
    std::vector<std::int64_t> chosen;
    chosen.reserve (found->size());
    for (const std::size_t at : *found)
        chosen.push_back (shownMarkers[at].id);
    return chosen;
}

bool EditorModel::update_selection_bits (const std::vector<std::int64_t>& was)
{
    if (bitsSelection != was || selectedBits.size() != shownMarkers.size())
        return false;
    const auto cleared = shown_positions (was);
    const auto set = shown_positions (selectedIds);
    if (! cleared || ! set)
        return false;
    for (const std::size_t i : *cleared)
        selectedBits[i] = 0;
    for (const std::size_t i : *set)
        selectedBits[i] = 1;
    bitsSelection = selectedIds;
    return true;
}

} // namespace velmora
