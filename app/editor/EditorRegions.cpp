/*
 * Works out the editor's rectangles by cutting bands off one shrinking content rectangle. The
 * version strip and the notice come off its top, the side panel off its right and a docked marker
 * list off its bottom; what remains is split into track strip and timeline. The order matters,
 * because each cut sets the width or height that the next one has to share. The side panel's own
 * contents are placed last, from the finished side rectangle and the compact flag.
 */
#include "app/editor/EditorRegions.h"

#include "app/editor/PaneSizes.h"

#include <algorithm>

namespace vm_app
{

namespace
{

using Rect = juce::Rectangle<int>;

/** Takes up to n pixels off the top of r and returns them. */
Rect takeTop (Rect& r, int n)
{
    // The lower bound matters as much as the upper: a negative n would make r grow. With n = 40
    // and 25 px left, the result is 25 px high and r ends up empty.
    return r.removeFromTop (std::clamp (n, 0, r.getHeight()));
}

Rect takeBottom (Rect& r, int n)
{
    return r.removeFromBottom (std::clamp (n, 0, r.getHeight()));
}

Rect takeRight (Rect& r, int n)
{
    return r.removeFromRight (std::clamp (n, 0, r.getWidth()));
}

/** The version strip's three buttons from its right end, each cut to what is left. */
void placeStripButtons (EditorRegions& out)
{
    const auto& strip = out.versionStrip;
    int room = std::max (strip.getWidth() - 16, 0);
    int right = strip.getRight() - 8;
    const int y = strip.getY() + 6;
    const int h = std::max (strip.getHeight() - 12, 0);
    // The order decides who shrinks first. In a strip 400 px wide, room starts at 384:
    // showDifferences takes 170, loadFile 128, and keepProject gets the 74 left after two gaps of
    // 6.
    for (auto [target, width] : { std::pair { &out.showDifferences, 170 }, { &out.loadFile, 128 },
                                  { &out.keepProject, 150 } })
    {
        const int w = std::min (width, room);
        *target = { right - w, y, w, h };
        right -= w + 6;
        room = std::max (room - w - 6, 0);
    }
}

/** The notice card across the content's top, 40 px high (room for two lines of 12 px text),
    with its OK button inside the 64 px that the text leaves at the right. */
void placeNotice (EditorRegions& out, Rect& content)
{
    out.notice = takeTop (content, 40);
    const auto& card = out.notice;
    const int w = std::min (48, std::max (card.getWidth() - 16, 0));
    out.noticeOk = { card.getRight() - 8 - w, card.getY() + 6, w, std::max (card.getHeight() - 12, 0) };
    // content is the caller's rectangle, so the card and this gap also push down the side panel
    // and the list.
    takeTop (content, 8);
}

// Fills one of three states and leaves the other rectangles empty: folded gives only the button,
// an open panel gives the tabs and sideContent, and otherwise the notes and facts are placed
// inside sideContent too.
void placeSideContents (EditorRegions& out, const RegionInputs& in)
{
    if (in.layout.sideCollapsed)
    {
        out.showSidePanel = { out.side.getX() + 2, out.side.getY() + 8, std::max (out.side.getWidth() - 4, 0), 28 };
        return;
    }
    const int sideMargin = out.compact ? 12 : 14;
    const int endMargin = out.compact ? 8 : 10;
    auto inner = out.side.reduced (std::min (sideMargin, out.side.getWidth() / 2), 0);
    takeTop (inner, endMargin);
    takeBottom (inner, endMargin);
    out.tabRow = takeTop (inner, 30);

    const auto segments = out.tabRow.reduced (std::min (2, out.tabRow.getWidth() / 2), std::min (2, out.tabRow.getHeight() / 2));
    // The last tab takes the rounding remainder. At 272 px, third is 90 and the row splits into
    // 90, 1, 89, 1 and 91.
    const int third = segments.getWidth() / 3;
    auto row = segments;
    out.songTab = row.removeFromLeft (third);
    row.removeFromLeft (std::min (1, row.getWidth()));
    out.automaticTab = row.removeFromLeft (std::clamp (third - 1, 0, row.getWidth()));
    row.removeFromLeft (std::min (1, row.getWidth()));
    out.similarTab = row;

    takeTop (inner, out.compact ? 8 : 12);
    out.sideContent = inner;
    if (in.sidePanelOpen)
        return;
    out.factsWidth = std::max (inner.getWidth() - 12, 0);
    const int needed = in.notesHeight ? in.notesHeight (inner.getWidth()) : 0;
    auto song = inner;
    // At least 60 px stay above the notes while there is that much: in a height of 300, notes
    // asking for 280 get 240, the band gets 14 and the facts view 46.
    out.notes = takeBottom (song, std::min (needed, std::max (song.getHeight() - 60, 0)));
    out.factsBand = takeBottom (song, 14);
    out.factsView = song;
}

} // namespace

// The width is ignored, but keeps the signature equal to markerListHeight, which this function
// stands in for. A negative maximum counts as 0, since std::clamp needs ordered bounds.
int plainMarkerListHeight (int rows, int, int maximumRows)
{
    return 26 * std::clamp (rows, 0, std::max (maximumRows, 0)) + 52;
}

EditorRegions layoutEditorRegions (const RegionInputs& in)
{
    EditorRegions out;
    const int w = std::max (in.width, 0);
    const int h = std::max (in.height, 0);
    out.compact = isCompactSize (w, h);
    const int captionHeight = out.compact ? 44 : 48;
    const int toolHeight = out.compact ? 36 : 40;
    out.captionBar = { 0, 0, w, captionHeight };
    out.toolBar = { 0, captionHeight, w, toolHeight };

    const int top = captionHeight + toolHeight;
    auto content = Rect (8, top, std::max (w - 16, 0), std::max (h - top - 8, 0));
    // Stored before the cuts, so it still includes the strip, the notice and the side panel.
    out.content = content;

    if (in.versionStrip)
    {
        out.versionStrip = takeTop (content, 40);
        placeStripButtons (out);
        takeTop (content, 8);
    }
    if (in.notice)
        placeNotice (out, content);

    const int side = std::min (sideWidth (in.layout.sideWidth, in.layout.sideCollapsed, out.compact,
                                          content.getWidth(), 8),
                               content.getWidth());
    out.side = takeRight (content, side);
    content.removeFromRight (std::min (8, content.getWidth()));
    out.mainColumn = content;

    if (in.listDocked)
    {
        const auto listHeight = in.markerListHeight ? in.markerListHeight : plainMarkerListHeight;
        const int mh = content.getHeight();
        // Two measurements are needed: m, for four rows, sets the row limit and the minimum, and u
        // is the height of the real rows under that limit. With the plain heights m is 156, so
        // listMinimum is 104.
        const int m = listHeight (4, content.getWidth(), 7);
        const int rows = listRowsFor (mh, m);
        const int u = listHeight (in.markerRows, content.getWidth(), rows);
        out.listMinimum = m - 52;
        out.listAutomaticHeight = automaticListHeight (m, u, mh, in.timeline.idealHeight);
        // A stored height above 0 wins over the automatic one, but is still clamped to the present
        // column.
        const int wanted = in.layout.listHeight > 0 ? clampListHeight (in.layout.listHeight, out.listMinimum, mh, 8)
                                                    : out.listAutomaticHeight;
        out.list = takeBottom (content, std::min (mh, wanted));
        takeBottom (content, 8);
    }
    out.mainArea = content;

    const auto& main = out.mainArea;
    const int stripWidth = std::clamp (main.getWidth() - 2, 0, out.compact ? 92 : 138);
    const int rowHeight = std::max (main.getHeight() - 2, 0);
    out.trackStrip = { main.getX() + 1, main.getY() + 1, stripWidth, rowHeight };
    out.timeline = { out.trackStrip.getRight(), main.getY() + 1, std::max (main.getWidth() - 2 - stripWidth, 0),
                     rowHeight };

    const auto& t = out.timeline;
    out.useTrackAudio = { t.getCentreX() - 110, t.getY() + (t.getHeight() - 32) / 2 + 64, 220, 32 };
    const int statusWidth = std::max (std::min (t.getWidth() - 40, 520), 0);
    out.statusPanel = Rect (statusWidth, 128).withCentre (t.getCentre());

    // The timeline gives its bands in its own coordinates, so they are shifted by its origin here.
    const auto origin = t.getPosition();
    if (! in.timeline.lanesBlock.isEmpty())
        out.lanesBlock = in.timeline.lanesBlock + origin;
    if (! in.timeline.headerBand.isEmpty())
        out.hitsHeader = in.timeline.headerBand + origin;

    placeSideContents (out, in);
    return out;
}

} // namespace vm_app
