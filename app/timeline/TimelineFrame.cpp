// The frame record of one render: grid lines in device pixels, bar and signature labels placed
// so that they never overlap, beat numbers, least-sure shading, marker flags and sections.

#include "app/look/ColourHelpers.h"
#include "app/look/Palette.h"
#include "app/timeline/TimelineDrawing.h"
#include "app/timeline/TimelineView.h"

#include "app/processor/Processor.h"
#include "core/editor/editor_model.h"
#include "core/song/loaded_song.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace vm_app
{

namespace
{

const juce::Colour& plainBeatLine = palette::textHazeLight;
const juce::Colour& plainBarLine = palette::textGhost;
const juce::Colour& signatureChip = palette::hover;

// Bridged and fill beats ignore the plain colour, and with it any fading the caller put on it, so
// they still stand out when the plain grid is dimmed.
juce::Colour kindColour (velmora::BeatKind kind, juce::Colour plain)
{
    if (kind == velmora::BeatKind::Bridged)
        return colourAtAlpha (palette::laneOther, 0.85f);
    if (kind == velmora::BeatKind::Fill)
        return colourAtAlpha (palette::green, 0.85f);
    return plain;
}

} // namespace

bool onBarLabelStep (std::size_t index, const velmora::GridDensity& density)
{
    // Returning for 0 and 1 also keeps the remainder below from dividing by zero.
    if (density.barLabelStep < 2)
        return true;
    // The subtraction is signed because index may lie before the first full bar. With firstFullBar
    // 5 and step 4, bars 1, 5 and 9 are labelled.
    const auto distance = static_cast<std::uint64_t> (std::llabs (static_cast<long long> (index) - static_cast<long long> (density.firstFullBar)));
    return distance % density.barLabelStep == 0;
}

//==================================================================================================
TimelineView::FrameData TimelineView::buildBarsAndBeats (const RowLayout& L, const velmora::LoadedSong& loaded,
                                                         const velmora::GridDensity& density, float S)
{
    // Works from bars to beats, and the order matters: labels are placed first, because the bar
    // ticks are drawn only for placed labels and the beat loop keeps the line of a bar whose
    // signature found room. Everything goes into the frame; nothing is drawn here.
    FrameData frame;
    const auto& m = model();
    // The model's view comes first and the loaded song's stands in for it. With neither, the frame
    // stays empty.
    const auto viewPtr = m.view != nullptr ? m.view : loaded.view;
    if (viewPtr == nullptr)
        return frame;
    const velmora::SongView& view = *viewPtr;
    const auto& bars = view.bars;
    const auto& beats = view.beats;
    const auto& least = processor.markerFlags();
    // The flags may be fewer than the bars; a bar past their end counts as not least sure.
    const auto isLeastSure = [&] (std::size_t b) { return b < least.size() && least[b] != 0; };

    const float left = static_cast<float> (L.song.getX());
    const float right = static_cast<float> (L.song.getRight());
    const double start = m.viewStart;
    const double end = m.viewStart + m.visibleSeconds;
    // One view pixel in whole device pixels, and at least 1: S 1.5 gives 2, and S 0.4 rounds to 0
    // and is raised to 1.
    const int w1 = std::max (roundEven (S), 1);
    const auto X = [&] (double t) { return static_cast<float> (m.x_of_time (t)); };

    std::size_t pos = static_cast<std::size_t> (m.bar_lower_bound (start));
    // One bar back, to take in the bar that is already under way at the left edge.
    pos = pos == 0 ? 0 : pos - 1;

    for (std::size_t b = pos; b < bars.size() && bars[b].start <= end; ++b)
    {
        if (! bars[b].uncertain)
            continue;
        const float from = std::max (X (bars[b].start), left);
        const float to = std::min (X (bars[b].end), right);
        if (from < to)
        {
            // Counts each uncertain bar in view, while only those also flagged least sure are
            // shaded.
            ++counts.flaggedBars;
            if (isLeastSure (b))
                frame.leastSure.push_back ({ from, to });
        }
    }

    // Kind 1 selects a bar and kind 2, further down, a beat. The index is checked because it may
    // lie outside this view's bars.
    if (m.gridSelectionKind == 1 && m.gridSelectionIndex < bars.size())
    {
        const auto& selected = bars[m.gridSelectionIndex];
        const float from = std::max (X (selected.start), left);
        const float to = std::min (X (selected.end), right);
        if (from < to)
        {
            frame.selectedBar = { from, to };
            frame.hasSelectedBar = true;
        }
    }

    // Label candidates start from the signature change that rules the first visible bar, so
    // that a signature scrolled out of view can stay pinned at the left.
    std::vector<BarLabel> candidates;
    // Walks back to the nearest bar that shows a signature, or to bar 0. If the signature changed
    // at bar 9 and pos is 19, b0 becomes 9, and bars 10 to 19 carry none.
    std::size_t b0 = std::min (pos, bars.empty() ? std::size_t { 0 } : bars.size() - 1);
    while (b0 > 0 && ! bars[b0].showLabel)
        --b0;
    for (std::size_t b = b0; b < bars.size() && bars[b].start <= end; ++b)
    {
        const auto& item = bars[b];
        const float x = X (item.start);
        const juce::String signature = item.showLabel ? juce::String::fromUTF8 (item.label.c_str()) : juce::String();
        // A bar at the left edge or after it, with 2 pixels of tolerance, is an ordinary
        // candidate. One before it counts only for its signature, which is pinned 6 pixels inside
        // the edge without a number.
        if (b >= pos && x >= left - 2.0f)
        {
            juce::String number (item.number);
            if (item.uncertain)
                number << " ?";
            candidates.push_back ({ b, x, number, signature, item.uncertain, false, isLeastSure (b), false });
        }
        else if (item.showLabel)
        {
            candidates.push_back ({ b, left + 6.0f, {}, signature, false, true, false, false });
        }
    }

    std::vector<std::pair<float, float>> occupied;
    std::vector<std::size_t> signaturePlaced;
    float lastEnd = -1e9f;
    float lastHidden = -1e9f;
    // Three passes share the occupied list, so the first to ask gets the room: signature changes
    // in view, then the pinned signature, then plain numbers at the label step. A change close to
    // the left edge thus displaces the pinned one.
    for (auto& c : candidates)
    {
        if (c.signature.isEmpty() || c.pinned)
            continue;
        placeBarLabel (c, true, frame, occupied, lastEnd, signaturePlaced, L, left, right);
        // Marks for hidden signatures keep 12 pixels apart: after one at 100, one at 111 is
        // dropped and one at 112 kept. The candidate stays unplaced, so the third pass can still
        // show its number alone.
        if (! c.placed && c.x >= lastHidden + 12.0f)
        {
            frame.hiddenSignatures.push_back (c.x);
            lastHidden = c.x;
        }
    }
    // Each pass starts again from the left, so the end of the previous pass's last label must not
    // hold it back; the occupied list still does the checking between passes.
    lastEnd = -1e9f;
    for (auto& c : candidates)
        if (c.pinned)
            placeBarLabel (c, true, frame, occupied, lastEnd, signaturePlaced, L, left, right);
    lastEnd = -1e9f;
    for (auto& c : candidates)
        if (! c.pinned && ! c.placed && onBarLabelStep (c.index, density))
            placeBarLabel (c, false, frame, occupied, lastEnd, signaturePlaced, L, left, right);

    // Bar lines are dimmed to 0.8 only when the density shows no bar numbers and labels fewer than
    // every bar.
    const float u = density.barNumbers || density.barLabelStep < 2 ? 1.0f : 0.8f;
    const juce::Colour barLine = plainBarLine.withMultipliedAlpha (u);
    for (const auto& c : candidates)
    {
        // A tick belongs to a label at its bar, and a pinned signature stands away from its own.
        if (! c.placed || c.pinned)
            continue;
        const auto& item = bars[c.index];
        // A bar whose first beat lies past the end of the beats is coloured as plain.
        const auto kind = item.firstBeat < beats.size() ? beats[item.firstBeat].kind : velmora::BeatKind::Plain;
        frame.barTicks.push_back ({ roundEven (c.x * S) - w1 / 2, w1, kindColour (kind, barLine) });
    }
    // The beat loop looks bars up here with binary_search, which needs them in order.
    std::sort (signaturePlaced.begin(), signaturePlaced.end());

    // Kept apart so that they can be joined at the end with beats first, then bars, then bridged
    // and fill lines; painted in that order, the special ones stay on top.
    std::vector<Line> beatLines, barLines, specialLines;
    int lastColumn = INT_MIN;
    bool previousBridged = false;
    std::size_t barIndex = pos;
    const juce::Colour beatLine = density.beatPixels < 14.0 ? plainBeatLine.withMultipliedAlpha (0.75f) : plainBeatLine;
    for (auto i = static_cast<std::size_t> (m.beat_lower_bound (start)); i < beats.size() && beats[i].t <= end; ++i)
    {
        const auto& item = beats[i];
        const float x = X (item.t);
        const bool bridged = item.kind == velmora::BeatKind::Bridged;
        if (bridged)
        {
            // Consecutive bridged beats stretch one range: beats at 50, 60 and 70 give 50 to 70,
            // and another kind between them starts a new one. This comes before the skips below,
            // so beats whose lines are left out still count.
            if (previousBridged && ! frame.bridged.empty())
                frame.bridged.back().to = x;
            else
                frame.bridged.push_back ({ x, x });
        }
        previousBridged = bridged;

        if (item.downbeat)
        {
            // The bar this beat opens: every bar whose first beat lies at or before it.
            while (barIndex + 1 < bars.size() && bars[barIndex + 1].firstBeat <= i)
                ++barIndex;
            // Bar lines thin out with the labels: a downbeat off the label step is skipped, number
            // included, unless its bar's signature was placed.
            if (density.barLabelStep > 1 && ! onBarLabelStep (barIndex, density)
                && ! std::binary_search (signaturePlaced.begin(), signaturePlaced.end(), barIndex))
                continue;
        }
        else if (! density.beatLines)
        {
            continue;
        }

        const int c = roundEven (x * S);
        // Beats that round to the same device column would draw over each other, so the first in
        // time keeps the column and the others get neither line nor number.
        if (c == lastColumn)
            continue;
        lastColumn = c;
        if (item.downbeat)
        {
            const Line line { c - w1 / 2, w1, kindColour (item.kind, barLine) };
            (item.kind == velmora::BeatKind::Plain ? barLines : specialLines).push_back (line);
            ++counts.barLines;
        }
        else
        {
            const Line line { c - w1 / 2, w1, kindColour (item.kind, beatLine) };
            (item.kind == velmora::BeatKind::Plain ? beatLines : specialLines).push_back (line);
            ++counts.beatLines;
        }

        if (density.beatNumbers)
        {
            const bool selected = m.gridSelectionKind == 2 && m.gridSelectionIndex == i;
            // The first match wins: selection, then the beat's kind, then downbeat, then
            // least-sure bar. A bridged downbeat is therefore coloured as bridged.
            juce::Colour colour = palette::textFaint;
            if (selected)
                colour = palette::accent;
            else if (bridged)
                colour = palette::laneOther;
            else if (item.kind == velmora::BeatKind::Fill)
                colour = palette::green;
            else if (item.downbeat)
                colour = palette::text;
            else if (isLeastSure (static_cast<std::size_t> (view.bar_of_beat (i))))
                colour = palette::amber;
            // The box is 28 wide around the rounded column, not around x, so that the number sits
            // over its line: column 300 at S 2 gives 136 to 164.
            frame.beatNumbers.push_back ({ { static_cast<float> (c) / S - 14.0f, static_cast<float> (L.beat.getY()), 28.0f,
                                             static_cast<float> (L.beat.getHeight()) },
                                           juce::String (item.number), colour, juce::Justification::centred,
                                           selected || item.downbeat, juce::Colours::transparentBlack });
        }
    }

    frame.lines = std::move (beatLines);
    frame.lines.insert (frame.lines.end(), barLines.begin(), barLines.end());
    frame.lines.insert (frame.lines.end(), specialLines.begin(), specialLines.end());
    return frame;
}

// Tries the label to the right of its bar, then to the left, and returns without any change when
// neither is free. Success records the range in occupied, adds the texts to the frame and sets
// c.placed, which the later passes and the bar ticks go by.
void TimelineView::placeBarLabel (BarLabel& c, bool signatureAllowed, FrameData& frame, std::vector<std::pair<float, float>>& occupied,
                                  float& lastEnd, std::vector<std::size_t>& signaturePlaced, const RowLayout& L, float left,
                                  float right)
{
    const bool hasNumber = c.number.isNotEmpty();
    const bool withSig = signatureAllowed && c.signature.isNotEmpty();
    if (! hasNumber && ! withSig)
        return;
    // A cheap test against the last label of this pass, which works because each pass goes from
    // left to right. A label ending at 102 still lets the bar at 100 try.
    if (! c.pinned && lastEnd > c.x + 2.0f)
        return;

    const juce::Font font = timelineFont (11.0f, 1);
    const float digit = font.getStringWidthFloat ("0");
    const float suffix = font.getStringWidthFloat (" ?");
    const float length = static_cast<float> (c.number.length());
    // Digits are all measured as "0", so the reserved width depends only on their count: "12 ?"
    // has length 4 and takes two digits plus the suffix.
    const float numberWidth = ! hasNumber ? 0.0f : c.uncertain ? (length - 2.0f) * digit + suffix : length * digit;
    const float sigWidth = withSig ? font.getStringWidthFloat (c.signature) + 10.0f : 0.0f;
    const float gap = hasNumber && withSig ? 9.0f : 0.0f;

    float s = c.pinned ? c.x : c.x + 6.0f;
    const float m = s + numberWidth + gap + sigWidth;
    std::pair<float, float> range;
    bool toRight = true;
    // For a bar at 100 with a number 14 wide and a signature 30 wide, s is 106 and m is 106 + 14 +
    // 9 + 30 = 159, so the range kept free is 102 to 169.
    if (m <= right - 2.0f)
    {
        range = { s - 4.0f, m + 10.0f };
    }
    else
    {
        // A pinned signature belongs at the left edge, so it has no other side to go to.
        if (c.pinned)
            return;
        // The same label on the left starts at 100 - 6 - 53 = 41 and keeps 31 to 102 free. It is
        // given up if it would start before the song area.
        s = c.x - 6.0f - (numberWidth + gap + sigWidth);
        if (s < left + 2.0f)
            return;
        range = { s - 10.0f, c.x + 2.0f };
        toRight = false;
    }
    for (const auto& other : occupied)
        if (range.first < other.second && range.second > other.first)
            return;
    occupied.push_back (range);
    // A label on the left ends at its own bar, so it does not hold back the next one.
    if (toRight)
        lastEnd = range.second;

    const float labelY = static_cast<float> (L.bar.getY() + 6);
    const float labelHeight = static_cast<float> (L.bar.getHeight() - 6);
    if (hasNumber)
    {
        const juce::Colour colour = c.leastSure ? palette::amber : c.uncertain ? palette::textFaint : palette::textDim;
        frame.barLabels.push_back ({ { s, labelY, numberWidth + 2.0f, labelHeight }, c.number, colour,
                                     juce::Justification::centredLeft, false, juce::Colours::transparentBlack });
        ++counts.barNumbers;
    }
    if (withSig)
    {
        frame.barLabels.push_back ({ { s + numberWidth + gap, labelY + 1.0f, sigWidth, labelHeight - 2.0f }, c.signature,
                                     c.leastSure ? palette::amber : palette::text, juce::Justification::centred, true,
                                     c.leastSure ? palette::amberSoft : signatureChip });
        ++counts.signatureLabels;
        // Recording the bar keeps its line in the beat loop even off the label step; a pinned
        // signature's bar is out of view and needs none.
        if (! c.pinned)
            signaturePlaced.push_back (c.index);
    }
    c.placed = true;
}

//==================================================================================================
void TimelineView::markerLine (FrameData& frame, float x, float width, bool centred, juce::Colour colour, bool outline,
                               float S) const
{
    // Works in whole device pixels so that the line stays sharp. At S 2, x 100.3 and width 2, a
    // centred line is 4 wide and starts at 201 - 2 = 199.
    const int W = roundEven (static_cast<float> (getWidth()) * S);
    const int w1 = std::max (roundEven (S), 1);
    const int w = std::max (roundEven (width * S), 1);
    int left = roundEven (x * S) - (centred ? w / 2 : 0);
    // Holds the line inside the view: with 1000 device pixels and width 4, it starts at 996 at the
    // latest.
    left = std::clamp (left, 0, std::max (W - w, 0));
    // The outline is added before the line, so it lies under it and shows w1 pixels on each side.
    // It is translucent when the line is.
    if (outline)
        frame.lines.push_back ({ left - w1, w + 2 * w1, colour.isOpaque() ? palette::window : colourAtAlpha (palette::window, 0.6f) });
    frame.lines.push_back ({ left, w, colour });
}

// Adds to the frame that buildBarsAndBeats made, so marker lines come after the grid lines in
// frame.lines. Flags are handled first, then the sections, then the loop.
void TimelineView::buildMarkersAndSections (const RowLayout& L, FrameData& frame, float S)
{
    const auto& m = model();
    const int W = roundEven (static_cast<float> (getWidth()) * S);
    const float left = static_cast<float> (L.song.getX());
    const float right = static_cast<float> (L.song.getRight());
    const auto& shown = m.shownMarkers;
    const auto colourOf = [&] (std::uint64_t index) { return markerColour (shown[index].colour); };
    const auto isSelected = [&] (std::uint64_t index) { return index < m.selectedBits.size() && m.selectedBits[index] != 0; };

    for (const auto& flag : m.marker_flags())
    {
        if (flag.first >= shown.size())
            continue;
        // A flag stands for the markers from first to first + more, cut at the last one shown. The
        // check above ensures there is at least one.
        const auto last = std::min<std::uint64_t> (flag.first + flag.more, shown.size() - 1);
        const float x = static_cast<float> (flag.x);
        if (m.markerDrag.active)
        {
            ++counts.markers;
            // While markers are dragged, a flag gets no box, only a line in the colour of its
            // first marker that is not selected. A flag whose markers are all selected adds no
            // line.
            for (auto k = flag.first; k <= last; ++k)
            {
                if (isSelected (k))
                    continue;
                if (flag.level >= 1)
                {
                    markerLine (frame, x, static_cast<float> (flag.level), false, colourOf (k), flag.level >= 2, S);
                    ++counts.markerLines;
                }
                break;
            }
            continue;
        }

        // The representative gives the colour and the name; the first marker stands in when its
        // index is out of range.
        const auto shownIndex = flag.representative < shown.size() ? flag.representative : flag.first;
        FlagBox box;
        box.colour = colourOf (shownIndex);
        box.fill = blendOverBase (box.colour, 0.26f);
        box.selected = flag.selected;
        box.stacked = flag.more > 0;
        const float width = static_cast<float> (flag.width);
        box.area = { flag.left ? x - width : x, static_cast<float> (L.markers.getY() + 3), width,
                     static_cast<float> (L.markers.getHeight() - 5) };
        // Kind 0 carries a name and a stack label, kind 1 the stack label alone, and kind 2 no
        // text.
        if (flag.kind == 0)
        {
            box.name = shown[shownIndex].name;
            box.named = true;
        }
        if (flag.kind != 2)
            box.more = velmora::more_label (flag.more);
        if (flag.kind == 1 && flag.more == 0)
        {
            // A flag without name or stack shrinks to 10 pixels and keeps the edge at its line:
            // one from 60 to 100 that hangs to the left becomes 90 to 100.
            const float narrowed = std::min (10.0f, width);
            if (flag.left)
                box.area.setLeft (box.area.getRight() - narrowed);
            else
                box.area.setWidth (narrowed);
        }
        const int lineWidth = std::max (roundEven ((flag.selected ? 3.0f : 2.0f) * S), 1);
        // A selected flag's line is wider and centred on the marker, while a plain one starts at
        // it, as markerLine does with its centred argument.
        const int lineX = roundEven (x * S) - (flag.selected ? lineWidth / 2 : 0);
        box.line = { std::clamp (lineX, 0, std::max (W - lineWidth, 0)), lineWidth, box.colour };

        ++counts.markers;
        if (flag.level >= 1)
        {
            // Level 1 gives a line and level 2 adds the dark outline. An unselected line is
            // thinner and translucent.
            markerLine (frame, x, flag.selected ? 2.0f : 1.0f, flag.selected,
                        flag.selected ? box.colour : colourAtAlpha (box.colour, 0.6f), flag.level >= 2, S);
            ++counts.markerLines;
        }
        if (! box.name.empty() || ! box.more.empty())
            ++counts.markerNames;
        if (flag.more > 0 && ! box.more.empty())
            ++counts.markerStacks;
        frame.flags.push_back (std::move (box));
    }

    const double start = m.viewStart;
    const double end = m.viewStart + m.visibleSeconds;
    for (const auto& section : m.sections)
    {
        // Sections are sorted out by time first, then cut to the song area; one with no width left
        // is dropped.
        if (section.end < start || section.start > end)
            continue;
        const float from = std::max (static_cast<float> (m.x_of_time (section.start)), left);
        const float to = std::min (static_cast<float> (m.x_of_time (section.end)), right);
        if (from < to)
            frame.sections.push_back ({ from, to, markerColour (section.colour), section.name,
                                        m.selectedSection == section.id, m.x_of_time (section.start) >= left });
    }

    if (m.loop)
        if (const auto range = m.loop_range())
        {
            const float from = std::max (static_cast<float> (m.x_of_time (range->first)), left);
            const float to = std::min (static_cast<float> (m.x_of_time (range->second)), right);
            // hasLoop is set only when part of the loop is in view, so the painter can use the
            // range without checking it.
            if (from < to)
            {
                frame.loop = { from, to };
                frame.hasLoop = true;
            }
        }
}

} // namespace vm_app
