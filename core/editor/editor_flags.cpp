// The editor model's marker flags: the cached layout of the window, the layout while markers
// move, the hit test and the measured text widths.

#include "core/editor/editor_model.h"

#include "core/text/utf8.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

namespace
{
    constexpr double fallback_pixels_per_code_point = 8.0;
    constexpr double no_neighbour = 1e18; // the gap to a neighbour that does not exist
    constexpr double roomy_gap = 12.0;
    constexpr double close_gap = 5.0;
    constexpr double hit_tolerance = 6.0;
    constexpr double cut_hit_width = 10.0; // a cut flag without a more label is hit near its line only
} // namespace

// Widths from the earlier measurer are worthless under the new one, so both they and the layout
// built on them are dropped.
void EditorModel::set_text_measurer (std::function<double (std::string_view)> measurer)
{
    textMeasurer = std::move (measurer);
    textWidths.clear();
    flagKey.reset();
    ++markerChangeCount;
    ++changeCount;
}

// Measures a text once and then answers from textWidths. Without a measurer each code point counts
// 8 pixels, so a name of four gives 32.
double EditorModel::text_width (const std::string& text) const
{
    if (text.empty())
        return 0.0;
    if (const auto found = textWidths.find (text); found != textWidths.end())
        return found->second;
    const double width = textMeasurer ? textMeasurer (text)
                                      : fallback_pixels_per_code_point * static_cast<double> (utf8_length (text));
    textWidths.emplace (text, width);
    return width;
}

std::function<double (std::uint64_t)> EditorModel::more_label_width() const
{
    // The function holds this model's address and must not outlive it.
    return [this] (std::uint64_t n) { return text_width (more_label (n)); };
}

const std::vector<MarkerFlag>& EditorModel::marker_flags() const
{
    // Whatever the layout depends on besides the window and its width, such as names or the
    // selection, must raise markerChangeCount when it changes, or the old flags are returned.
    const FlagKey key { markerChangeCount, viewStart, visibleSeconds, widthPixels };
    if (flagKey != key)
    {
        flagKey = key;
        build_flags();
    }
    return flagCache;
}

void EditorModel::build_flags() const
{
    flagCache.clear();
    const double end = viewStart + visibleSeconds;
    const auto first = std::lower_bound (shownMarkers.begin(), shownMarkers.end(), viewStart,
                                         [] (const EditorMarker& m, double t) { return m.t < t; });
    // The index of the first marker in the window. layout_flags counts from there, so o is taken
    // off the selection bits and added back to the indices of each flag.
    const auto o = static_cast<std::size_t> (first - shownMarkers.begin());

    std::vector<double> xs;
    std::vector<double> widths;
    for (std::size_t i = o; i < shownMarkers.size() && shownMarkers[i].t <= end; ++i)
    {
        xs.push_back (x_of_time (shownMarkers[i].t));
        widths.push_back (text_width (shownMarkers[i].name));
    }
    const std::span<const std::uint8_t> bits = o < selectedBits.size() ? std::span<const std::uint8_t> (selectedBits).subspan (o)
                                                                       : std::span<const std::uint8_t>();
    flagCache = layout_flags (xs, widths, widthPixels, bits, more_label_width());

    const double pps = widthPixels / visibleSeconds;
    // Reads the full marker list, so a neighbour just outside the window still counts. At 20
    // pixels a second, markers 0.4 seconds apart have a gap of 8, which gives level 1.
    const auto gap = [&] (std::size_t later) { return std::min (pps * (shownMarkers[later].t - shownMarkers[later - 1].t), no_neighbour); };
    for (MarkerFlag& flag : flagCache)
    {
        flag.first += o;
        flag.representative += o;
        // A flag stands for the markers from first to first + more, so its room is measured
        // outward from both ends of that run.
        const std::size_t last = flag.first + flag.more;
        const double before = flag.first == 0 ? no_neighbour : gap (flag.first);
        const double after = last + 1 < shownMarkers.size() ? gap (last + 1) : no_neighbour;
        const double room = std::min (before, after);
        flag.level = room >= roomy_gap ? 2 : (room >= close_gap ? 1 : 0);
    }

    // A selected line stays visible in a crowd unless another selected line is within 5 pixels.
    double last_raised = -no_neighbour;
    for (MarkerFlag& flag : flagCache)
    {
        if (! flag.selected)
            continue;
        // Selected flags at 100, 103 and 106, all at level 0, show the effect: 100 is raised, 103
        // is too near it, and 106 is raised because it lies 6 from 100.
        if (flag.level > 0)
            last_raised = flag.x;
        else if (flag.x - last_raised >= close_gap)
        {
            flag.level = 1;
            last_raised = flag.x;
        }
    }
}

// The layout with the selected markers shifted, made anew on each call. Stored times and the
// cached flags stay as they are until a command changes the markers.
std::vector<MarkerFlag> EditorModel::flags_while_dragging() const
{
    if (! markerDrag.active)
        return marker_flags();

    struct Placed
    {
        double x = 0.0;
        std::size_t index = 0;
        bool moved = false;
    };
    std::vector<Placed> placed;
    const double end = viewStart + visibleSeconds;
    // Goes through all shown markers, not just those in the window, since the shift can bring one
    // in from outside or carry one out.
    for (std::size_t i = 0; i < shownMarkers.size(); ++i)
    {
        const bool moved = i < selectedBits.size() && selectedBits[i] != 0;
        const double t = moved ? shownMarkers[i].t + markerDrag.shift : shownMarkers[i].t;
        if (t >= viewStart && t <= end)
            placed.push_back ({ x_of_time (t), i, moved });
    }
    // On the same rounded pixel a moved marker goes before a resting one: a moved one at 100.4
    // precedes a resting one at 99.8, as both round to 100. The loop after the layout takes each
    // flag's first marker, so the moved one stands for the flag.
    std::stable_sort (placed.begin(), placed.end(), [] (const Placed& a, const Placed& b) {
        const double ra = std::round (a.x);
        const double rb = std::round (b.x);
        return ra < rb || (ra == rb && a.moved && ! b.moved);
    });

    std::vector<double> xs;
    std::vector<double> widths;
    xs.reserve (placed.size());
    widths.reserve (placed.size());
    for (const Placed& p : placed)
    {
        xs.push_back (p.x);
        widths.push_back (text_width (shownMarkers[p.index].name));
    }
    std::vector<MarkerFlag> flags = layout_flags (xs, widths, widthPixels, {}, more_label_width());
    for (MarkerFlag& flag : flags)
    {
        // flag.first is a position in placed, whose order may differ from that of shownMarkers, so
        // it is translated back to a marker index.
        const Placed& p = placed[flag.first];
        flag.first = p.index;
        flag.representative = p.index;
        flag.selected = p.moved;
    }
    return flags;
}

// Looks first for a flag whose body covers px, then for the nearest line within hit_tolerance. It
// uses the resting layout, even while markers are being moved.
std::optional<MarkerFlag> EditorModel::flag_hit (double px) const
{
    if (! view)
        return std::nullopt;
    const auto& flags = marker_flags();
    for (const MarkerFlag& flag : flags)
    {
        const double w = flag.kind == 1 && flag.more == 0 ? std::min (cut_hit_width, flag.width) : flag.width;
        // A left flag reaches back from its line, so its range ends at x instead of starting
        // there.
        const double from = flag.left ? flag.x - w : flag.x;
        if (px >= from && px <= from + w)
            return flag;
    }
    const MarkerFlag* nearest = nullptr;
    double distance = 0.0;
    for (const MarkerFlag& flag : flags)
    {
        const double d = std::abs (flag.x - px);
        // At equal distance the later flag wins.
        if (d <= hit_tolerance && (nearest == nullptr || d <= distance))
        {
            nearest = &flag;
            distance = d;
        }
    }
    if (nearest == nullptr)
        return std::nullopt;
    return *nearest;
}

std::optional<std::uint64_t> EditorModel::flag_at (double px) const
{
    const auto flag = flag_hit (px);
    if (! flag)
        return std::nullopt;
    return flag->representative;
}

std::vector<std::uint64_t> EditorModel::stack_at (double px) const
{
    std::vector<std::uint64_t> stack;
    const auto flag = flag_hit (px);
    if (! flag)
        return stack;
    // The run includes its last marker: first 3 with more 2 gives 3, 4 and 5. A flag for one
    // marker gives a stack of one, and a miss gives an empty one.
    for (std::uint64_t i = flag->first; i <= flag->first + flag->more && i < shownMarkers.size(); ++i)
        stack.push_back (i);
    return stack;
}

} // namespace velmora
