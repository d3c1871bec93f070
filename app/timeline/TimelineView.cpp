/*
 * Divides the timeline's height into bands and answers questions about that division: ideal
 * height, row centres, the band under a point and the room for lanes. bandInputs() gathers size,
 * flags and lane count from the component and the editor model, and layoutFor() turns them into
 * rectangles without touching the view. Nothing is cached, so each answer reflects the state at
 * the time of the call. Lanes are carved from the bottom first, then vocals and energy, and the
 * song band gets what remains. Heights come from one table with a normal and a compact row.
 */
#include "app/timeline/TimelineView.h"

#include "app/processor/Processor.h"
#include "core/editor/editor_model.h"
#include "core/song/loaded_song.h"

#include <algorithm>

namespace vm_app
{

namespace
{

/** The band heights, normal and compact: top, sections, bar, markers, beat, hits header, a
    collapsed energy or vocals row, the smallest song band kept beside lanes, and the energy
    and vocals rows of a song without lanes. */
constexpr int bandTable[2][10] = { { 34, 22, 22, 24, 16, 26, 12, 120, 30, 30 },
                                   { 28, 20, 20, 22, 14, 24, 12, 96, 22, 22 } };

/** Lane rows ask for this much room when nothing limits them. */
constexpr int unlimitedRoom = 1048576;

const int* bands (bool compact) noexcept { return bandTable[compact ? 1 : 0]; }

juce::Rectangle<int> takeTop (juce::Rectangle<int>& r, int wanted)
{
    // The clamp lets a band shrink to whatever is left, down to zero, when the view is too short.
    return r.removeFromTop (std::clamp (wanted, 0, r.getHeight()));
}

juce::Rectangle<int> takeBottom (juce::Rectangle<int>& r, int wanted)
{
    return r.removeFromBottom (std::clamp (wanted, 0, r.getHeight()));
}

// Ignores hitsShown, so energy and vocals keep the lane row height while the lanes are hidden.
bool songHasLanes (const TimelineView::BandInputs& in) noexcept { return in.hasSongView && in.songLanes > 0; }

// Gives 0 without a song view, the collapsed height when not shown, the lane row height if the
// song has lanes, and otherwise withoutLanes.
int rowHeightFor (const TimelineView::BandInputs& in, bool shown, int withoutLanes)
{
    if (! in.hasSongView)
        return 0;
    if (! shown)
        return bands (in.compact)[6];
    return songHasLanes (in) ? in.laneRowHeight (unlimitedRoom, 1, 0) : withoutLanes;
}

int energyHeightFor (const TimelineView::BandInputs& in) { return rowHeightFor (in, in.energyShown, bands (in.compact)[8]); }
int vocalsHeightFor (const TimelineView::BandInputs& in) { return rowHeightFor (in, in.vocalsShown, bands (in.compact)[9]); }

} // namespace

//==================================================================================================
TimelineView::TimelineView (Processor& owner) : processor (owner)
{
    setOpaque (true);
    setWantsKeyboardFocus (false);
    setupNameEditor();
}

TimelineView::~TimelineView() = default;

velmora::EditorModel& TimelineView::model() const { return processor.editorModel(); }

void TimelineView::resized() { model().set_width (getWidth()); }

void TimelineView::setCompact (bool isCompact)
{
    if (isCompact == compact)
        return;
    compact = isCompact;
    repaint();
}

//==================================================================================================
TimelineView::RowLayout TimelineView::rowLayout() const { return layoutFor (bandInputs()); }

TimelineView::RowLayout TimelineView::layoutFor (const BandInputs& in)
{
    const int* T = bands (in.compact);
    RowLayout L;
    juce::Rectangle<int> r (0, 0, std::max (in.width, 0), std::max (in.height, 0));
    L.top = takeTop (r, T[0]);

    // Without lanes to show, both n and the gap g are 0 and the lane block below is skipped.
    const int n = in.hitsShown && in.hasSongView ? static_cast<int> (in.songLanes) : 0;
    const int g = n > 0 ? 8 : 0;
    int E = energyHeightFor (in);
    int V = vocalsHeightFor (in);

    // Lanes are laid out only if the song band could still keep 32 pixels. In the normal table the
    // fixed parts take 8 + 12 + 110 = 130, so 162 are needed below the top band, or a view height
    // of 196.
    if (n > 0 && r.getHeight() - g - T[6] - T[1] - T[2] - T[3] - T[4] - T[5] >= 32)
    {
        // S is the room shared by lanes, energy and vocals once the song band has its preferred
        // minimum. A normal view 600 high leaves 566 below the top band, so S = 566 - 8 - 120 -
        // 110 = 328. In a short view it can be negative.
        const int S = r.getHeight() - g - T[7] - T[1] - T[2] - T[3] - T[4] - T[5];
        const int shownRows = n + (in.vocalsShown ? 1 : 0) + (in.energyShown ? 1 : 0);
        // The literal 12 equals T[6] in both table rows; the two have to change together.
        const int reserved = (in.vocalsShown ? 0 : 12) + (in.energyShown ? 0 : 12);
        const int h = in.laneRowHeight (S, shownRows, reserved);
        E = in.energyShown ? h : T[6];
        V = in.vocalsShown ? h : T[6];
        int rows = 0;
        // Energy and vocals are counted first, so lanes at the end of the list are the ones left
        // out. With S = 328, h = 40 and both rows shown, 80 + 6 * 40 = 320 fits and a seventh lane
        // does not.
        while (rows < n && E + V + (rows + 1) * h <= S)
            ++rows;
        // Taken from the bottom upwards, so the order on screen is gap, header, lanes. The header
        // and gap are taken even when rows is 0.
        L.hitLanes = takeBottom (r, rows * h);
        L.hitsHeader = takeBottom (r, T[5]);
        L.gap = takeBottom (r, g);
        L.laneCount = rows;
        for (int k = 0; k < rows; ++k)
            L.lanes.push_back ({ static_cast<std::size_t> (k), { L.hitLanes.getX(), L.hitLanes.getY() + k * h, L.hitLanes.getWidth(), h } });
    }

    const int F = T[1] + T[2] + T[3] + T[4];
    const bool energyFits = E > 0 && r.getHeight() - F - E >= 32;
    // Energy has priority: vocals must fit in what energy leaves. In the normal table without
    // lanes, F is 84, so energy needs 84 + 30 + 32 = 146 pixels here and both need 176.
    const bool vocalsFits = V > 0 && r.getHeight() - F - (energyFits ? E : 0) - V >= 32;
    // Vocals is removed before energy because it lies below it.
    if (vocalsFits)
        L.vocals = takeBottom (r, V);
    if (energyFits)
        L.energy = takeBottom (r, E);

    L.sections = takeTop (r, T[1]);
    L.bar = takeTop (r, T[2]);
    L.markers = takeTop (r, T[3]);
    L.beat = takeBottom (r, T[4]);
    L.song = r;
    return L;
}

int TimelineView::energyRowHeight() const { return energyHeightFor (bandInputs()); }
int TimelineView::vocalsRowHeight() const { return vocalsHeightFor (bandInputs()); }

// Lane rows are counted at their unlimited height. A normal view of a song without lanes, with
// energy and vocals shown, gives 34 + 84 + 30 + 30 = 178.
int TimelineView::idealHeight() const
{
    const BandInputs in = bandInputs();
    const int* T = bands (in.compact);
    int height = T[0] + T[1] + T[2] + T[3] + T[4] + energyHeightFor (in) + vocalsHeightFor (in);
    if (in.hitsShown && in.hasSongView)
        height += T[5] + 8 + static_cast<int> (in.songLanes) * in.laneRowHeight (unlimitedRoom, 1, 0);
    return height;
}

TimelineView::LaneSpace TimelineView::laneSpace() const
{
    const BandInputs in = bandInputs();
    const int* T = bands (in.compact);
    const bool hitsShown = in.hitsShown && in.hasSongView;
    LaneSpace space;
    // With hits shown this is the same figure as S in layoutFor, 328 for a normal view 600 high.
    // It is not clamped and can be negative.
    space.available = in.height - (hitsShown ? 8 : 0) - T[7] - T[5] - T[4] - T[3] - T[2] - T[1] - T[0];
    space.rows = hitsShown ? static_cast<int> (in.songLanes) : 0;
    const RowLayout L = layoutFor (in);
    if (songHasLanes (in))
    {
        // A shown row counts towards rows even if it did not fit; its empty rectangle then adds
        // nothing to used.
        const auto count = [&] (bool shown, const juce::Rectangle<int>& row)
        {
            if (shown)
            {
                ++space.rows;
                space.used += row.getHeight();
            }
            else
            {
                space.reserved += T[6];
            }
        };
        count (in.energyShown, L.energy);
        count (in.vocalsShown, L.vocals);
    }
    for (const auto& lane : L.lanes)
        space.used += lane.area.getHeight();
    return space;
}

int TimelineView::rowCentreY (int band) const
{
    const RowLayout L = rowLayout();
    // The order has to match the values of Target, since callers pass those as indices.
    const juce::Rectangle<int>* rows[] = { &L.top, &L.sections, &L.bar, &L.markers, &L.song, &L.beat, &L.energy, &L.vocals, &L.hitLanes };
    if (band < 0 || band > 8)
        return 0;
    const auto& r = *rows[band];
    return r.getY() + r.getHeight() / 2;
}

TimelineView::Target TimelineView::targetAt (juce::Point<int> p) const
{
    const RowLayout L = rowLayout();
    const std::pair<const juce::Rectangle<int>*, Target> order[] = {
        { &L.top, top }, { &L.sections, sections }, { &L.bar, bar }, { &L.markers, markers }, { &L.song, song },
        { &L.beat, beat }, { &L.energy, energy }, { &L.vocals, vocals }, { &L.hitLanes, hitLanes } };
    // Bands not laid out are empty and contain no point. The gap and the hits header are not in
    // the list, so points there give none.
    for (const auto& [area, target] : order)
        if (area->contains (p))
            return target;
    return none;
}

TimelineView::BandInputs TimelineView::bandInputs() const
{
    const auto& m = model();
    BandInputs in;
    in.width = getWidth();
    in.height = getHeight();
    in.compact = compact;
    in.hasSongView = m.view != nullptr;
    in.songLanes = m.view != nullptr ? m.view->lanes.size() : 0;
    in.hitsShown = in.songLanes > 0 && ! hitsHidden();
    in.energyShown = m.showEnergy;
    in.vocalsShown = m.showVocals;
    // The function captures this, so the inputs must not outlive the view.
    in.laneRowHeight = [this] (int available, int rows, int reserved) { return laneRowHeight (available, rows, reserved); };
    return in;
}

} // namespace vm_app
