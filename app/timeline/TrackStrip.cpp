/*
 * Draws a strip of labels and switches whose rows come from timeline.rowLayout(), asked again for
 * each paint, mouse event and tooltip, so that drawing and hit testing work from the same
 * rectangles. The editor model holds the switch states; the strip keeps just a Key of what it last
 * showed. A click on a row changes the model or the processor, then calls refresh(), which lays
 * out and repaints when the Key differs, and then onLayoutChange. The zoom and follow buttons only
 * write to the model. laneRows() does the measuring for the hit lanes and paint() draws what it
 * returns.
 */
#include "app/timeline/TrackStrip.h"

#include "app/look/ColourHelpers.h"
#include "app/look/Icons.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"
#include "app/look/PopupMenus.h"
#include "app/look/TextMeasures.h"
#include "app/processor/Processor.h"
#include "app/timeline/TimelineView.h"
#include "core/beatmap/beat_map.h"
#include "core/editor/editor_model.h"
#include "core/song/loaded_song.h"
#include "core/songview/song_view.h"

#include <algorithm>
#include <cmath>

namespace vm_app
{

namespace
{


/** The hidden-lane fill, copied from the palette's darkest fill once the palette is set. */
const juce::Colour& hiddenFill()
{
    // A function-local static is built at the first call, not at program start, so the palette
    // must be set before the first paint. Later palette changes do not reach this copy.
    static const juce::Colour fill (palette::window);
    return fill;
}

void paintHiddenDot (juce::Graphics& g, juce::Rectangle<int> dotBox)
{
    // A 5.8 px square outline whose outer edge fills 7 px.
    const auto box = juce::Rectangle<float> (7.0f, 7.0f).withCentre (dotBox.toFloat().getCentre()).reduced (0.6f);
    // The stroke is 1.2 px wide and centred on the path, so 0.6 px falls outside the 5.8 px box on
    // each side: 5.8 + 2 x 0.6 = 7.
    g.setColour (palette::textFaint);
    g.drawRoundedRectangle (box, 1.5f, 1.2f);
}

} // namespace

int sensitivityPercent (double sensitivity)
{
    // NaN has to be caught before the clamp, which would pass it through to an integer cast with
    // no defined result. The scale is turned round: a stored 0.25 shows as 75, and a stored 1 or a
    // value that is not finite shows as 0.
    const double s = std::isfinite (sensitivity) ? std::clamp (sensitivity, 0.0, 1.0) : 1.0;
    return static_cast<int> (std::nearbyint ((1.0 - s) * 100.0));
}

TrackStrip::TrackStrip (Processor& p, TimelineView& view) : processor (p), timeline (view)
{
    // An opaque component promises JUCE that it covers its whole area, which paint() does with
    // fillAll before anything else.
    setOpaque (true);
    zoomOut.setTooltip ("Zoom out (or the wheel over the timeline)");
    zoomIn.setTooltip ("Zoom in (or the wheel over the timeline)");
    follow.setTooltip (processor.isStandalone() ? "Follow playback: the view turns the page as the playhead moves on"
                                                : "Follow the DAW: the view turns the page as the DAW's playhead moves on");
    // The buttons are members and JUCE does not take ownership of them here. Their click handlers
    // can capture this because they are destroyed along with the strip.
    for (auto* button : { &zoomOut, &zoomIn, &follow })
    {
        button->setCaptionShown (false);
        button->setShortcutShown (false);
        addAndMakeVisible (button);
    }
    // A click moves the zoom position by an eighth of its 0 to 1 range, so eight clicks cross it.
    // The ends are clamped: from 0.05 zooming out gives 0, not -0.075.
    zoomOut.onClick = [this] {
        auto& model = processor.editorModel();
        model.set_zoom_position (std::max (model.zoom_position() - 0.125, 0.0));
    };
    zoomIn.onClick = [this] {
        auto& model = processor.editorModel();
        model.set_zoom_position (std::min (model.zoom_position() + 0.125, 1.0));
    };
    // Only the model's flag is flipped here; refresh() copies it to the button's toggle state.
    follow.onClick = [this] {
        auto& model = processor.editorModel();
        model.following = ! model.following;
    };
}

int TrackStrip::pad() const
{
    // laneRows(), paintSwitchRow() and paint() share this left margin, which keeps the labels and
    // dots of all rows in line.
    return timeline.isCompact() ? 8 : 10;
}

bool TrackStrip::onRow (juce::Rectangle<int> row, juce::Point<int> point) const
{
    // Only the row's height range counts; across, the whole strip is clickable, whatever the row's
    // own x and width. The bottom edge is excluded, so a row at y 40 with height 20 takes 40 to 59
    // and adjoining rows never both match. An empty rectangle, as for a row that is not laid out,
    // matches nothing.
    return row.getWidth() >= 1 && row.getHeight() >= 1 && point.y >= row.getY() && point.y < row.getBottom() && point.x >= 0
           && point.x < getWidth();
}

TrackStrip::Key TrackStrip::key() const
{
    // The model's lane change count stands for every lane's switch and counts: a new song, a
    // lane shown or hidden and a new sensitivity each raise it, so no lane is looked at here.
    const auto& model = processor.editorModel();
    // The values must stay in the order of Key's fields: lanes and layout have the same type, so
    // swapping them would still compile. The view is compared by address only. The width is left
    // out because JUCE calls resized() itself when the strip's size changes.
    return { processor.uiLayout().hitsHidden, model.view.get(), model.laneChangeCount, timeline.isCompact(), timeline.getHeight(),
             processor.layoutGeneration() };
}

void TrackStrip::refresh()
{
    // The button states are set before the early return below because the Key does not cover the
    // following flag. Follow stays enabled without a song, unlike the zoom buttons.
    const bool open = processor.editorModel().view != nullptr;
    zoomOut.setEnabled (open);
    zoomIn.setEnabled (open);
    // Without dontSendNotification, copying the model's state to the button could be reported as a
    // change made by the user.
    follow.setToggleState (processor.editorModel().following, juce::dontSendNotification);
    const auto now = key();
    // An empty stored Key, as at the first call or after mouseDown() has reset it, forces a full
    // layout and repaint.
    if (stored.has_value() && now == *stored)
        return;
    stored = now;
    resized();
    repaint();
}

void TrackStrip::resized()
{
    const auto top = timeline.rowLayout().top;
    const int height = std::max (top.getHeight(), 0);
    // Leaves at least 2 px above and below, up to a 26 px button: a band 40 high gives h 26 and an
    // offset of 7, one 20 high gives 16 and 2. Under 4 px h goes negative, which is why setBounds
    // gets it clamped to 0.
    const int h = std::min (height - 4, 26);
    const int y = top.getY() + (height - h) / 2;
    // Width left for the buttons after a 4 px margin on each side. Each button takes its share
    // from it in turn, so a narrow strip shrinks the later ones rather than pushing them out: at
    // width 40, free is 32 and the buttons get 26, 4 and 0 px.
    int free = std::max (0, std::max (getWidth(), 0) - 8);
    int x = 4;
    for (auto* button : { &zoomOut, &zoomIn, &follow })
    {
        const int w = std::min (free, 26);
        button->setBounds (x, y, w, std::max (h, 0));
        const int step = w + std::min (free - w, 2);
        x += step;
        free -= step;
    }
}

std::vector<TrackStrip::CountForm> TrackStrip::countForms (std::int64_t shownHits, std::int64_t totalHits)
{
    const juce::String S (shownHits);
    const juce::String T (totalHits);
    // The order matters, as laneRows() takes the first form that fits: first the count is
    // condensed, then the title too, and only then is the text shortened. For 12 and 40 the texts
    // are "12 of 40", "12/40" and "12". Levels 1 and 2 go back to the regular title font.
    return {
        { 0, S + " of " + T, Look::uiFont (10.5f, 0), false },
        { 0, S + " of " + T, Look::condensedFont (10.5f), false },
        { 0, S + " of " + T, Look::condensedFont (10.5f), true },
        { 1, S + "/" + T, Look::condensedFont (10.5f), false },
        { 2, S, Look::condensedFont (10.5f), false },
    };
}

std::vector<TrackStrip::LaneRow> TrackStrip::laneRows() const
{
    const auto& model = processor.editorModel();
    std::vector<LaneRow> rows;
    if (model.view == nullptr)
        return rows;
    const auto layout = timeline.rowLayout();
    const int p = pad();
    const int room = std::max (0, getWidth() - p - 6);
    const bool counts = ! timeline.isCompact();
    const auto regular11 = Look::uiFont (11.0f, 0);
    const auto condensed11 = Look::condensedFont (11.0f);
    const auto fits = [] (const CountForm& form, const juce::String& title, const juce::Font& titleFont, int width) {
        // The 6 px are what the placing below uses up: 1 px added to the title width, a gap of 4
        // and 1 px added to the count width.
        return ceilTextWidth (titleFont, title) + 6 + ceilTextWidth (form.font, form.text) <= width;
    };
    const auto titleFontOf = [&] (const CountForm& form) { return form.condensedTitle ? condensed11 : regular11; };

    for (const auto& entry : layout.lanes)
    {
        // The layout's lane index is checked against the current view before it is used to look up
        // a lane; an entry beyond the view's lanes gets no row.
        if (entry.index >= model.view->lanes.size())
            continue;
        LaneRow row;
        row.lane = entry.index;
        row.row = entry.area;
        row.shown = model.lane_shown (entry.index);
        // The widths are taken one after another from what is left, so none goes negative in a
        // narrow strip. At width 150 with a margin of 10, room is 134: the dot takes 10 to 18, the
        // title box 24 to 126 and the eye 130 to 144.
        const int d = std::min (room, 8);
        const int g1 = std::min (room - d, 6);
        const int r = room - d - g1;
        const int e = std::min (r, 14);
        const int g2 = std::min (r - e, 4);
        row.dot = { p, row.row.getY(), d, row.row.getHeight() };
        const int eyeHeight = std::min (row.row.getHeight(), 14);
        // The eye icon keeps its 14 px width even if its slot e is narrower; (e - 14) / 2 then
        // shifts it left to centre it on the slot.
        row.eye = { p + room - e + (e - 14) / 2, row.row.getY() + (row.row.getHeight() - eyeHeight) / 2, 14, eyeHeight };
        // For now this is the whole box for title and count; the second pass below narrows it to
        // the title.
        row.title = { p + d + g1, row.row.getY(), r - e - g2, row.row.getHeight() };
        row.titleText = laneTitle (model.view->lanes[entry.index]);
        row.titleFont = regular11;
        rows.push_back (row);
    }

    // Every row writes its count in the same shape, or none does.
    int level = 0;
    for (const auto& row : rows)
    {
        if (! row.shown || ! counts)
            continue;
        const auto forms = countForms (static_cast<std::int64_t> (model.shown_hit_count (row.lane)),
                                       static_cast<std::int64_t> (model.view->lanes[row.lane].times.size()));
        // 3 stands for no form fitting. As level keeps the highest value of the shown rows, a
        // single row at 3 turns the counts off for all of them, and one row that needs "S/T" moves
        // the others to it as well. Hidden lanes have no say.
        int fit = 3;
        for (const auto& form : forms)
            if (fits (form, row.titleText, titleFontOf (form), row.title.getWidth()))
            {
                fit = form.level;
                break;
            }
        level = std::max (level, fit);
    }
    for (auto& row : rows)
    {
        const auto textBox = row.title;
        std::optional<CountForm> chosen;
        // The level is now settled for all rows, but level 0 has three forms, so each row still
        // picks the first of them that fits its own title. A row where no form of the shared level
        // fits gets no count.
        if (row.shown && counts && level < 3)
            for (const auto& form : countForms (static_cast<std::int64_t> (model.shown_hit_count (row.lane)),
                                                static_cast<std::int64_t> (model.view->lanes[row.lane].times.size())))
                if (form.level == level && fits (form, row.titleText, titleFontOf (form), textBox.getWidth()))
                {
                    chosen = form;
                    break;
                }
        // The title font must be settled before the next line measures the title with it.
        if (chosen.has_value() && chosen->condensedTitle)
            row.titleFont = condensed11;
        row.title = textBox.withWidth (std::min (ceilTextWidth (row.titleFont, row.titleText) + 1, textBox.getWidth()));
        if (! chosen.has_value())
            continue;
        const int rest = textBox.getWidth() - row.title.getWidth();
        // Worked through for a title of 50, a count of 40 and a box of 96: the title takes 51,
        // rest is 45, the gap 4, and the count's 41 just fit.
        const int gap = std::min (rest, 4);
        const int countWidth = ceilTextWidth (chosen->font, chosen->text) + 1;
        if (countWidth > rest - gap)
            continue;
        row.countText = chosen->text;
        row.countFont = chosen->font;
        const int w = std::min (countWidth, rest - gap);
        // Counts end at the right edge of the text box, so they line up from row to row. A row
        // without a count keeps an empty countText, which paint() checks.
        row.count = { textBox.getRight() - w, textBox.getY(), w, textBox.getHeight() };
    }
    return rows;
}

//==================================================================================================

void TrackStrip::paintSwitchRow (juce::Graphics& g, juce::Rectangle<int> row, bool shown, const juce::String& name) const
{
    const int W = getWidth();
    const int p = pad();
    const int room = std::max (0, W - p - 6);
    g.setColour (palette::separator);
    g.fillRect (0, row.getY(), W, 1);
    // The same 8 px dot and 6 px gap as in laneRows(), so the names of these rows start at the
    // same x as the lane titles.
    const int d = std::min (room, 8);
    const int gap = std::min (6, room - d);
    const juce::Rectangle<int> dot (p, row.getY(), d, row.getHeight());
    const juce::Rectangle<int> nameBox (p + d + gap, row.getY(), std::max (room - d - gap, 0), row.getHeight());
    if (shown)
    {
        g.setColour (palette::accent);
        g.fillRoundedRectangle (juce::Rectangle<float> (8.0f, 8.0f).withCentre (dot.toFloat().getCentre()), 2.0f);
        g.setColour (palette::textDim);
        g.setFont (Look::uiFont (11.0f, 0));
        g.drawText (name, nameBox, juce::Justification::centredLeft, true);
        return;
    }
    paintHiddenDot (g, dot);
    g.setColour (palette::textFaint);
    g.setFont (Look::uiFont (10.5f, 0));
    g.drawText (name, nameBox, juce::Justification::centredLeft, true);
    if (! timeline.isCompact())
    {
        g.setFont (Look::condensedFont (10.5f));
        g.drawText ("hidden", nameBox, juce::Justification::centredRight, false);
    }
}

void TrackStrip::paint (juce::Graphics& g)
{
    const int W = getWidth();
    const auto layout = timeline.rowLayout();
    const auto& model = processor.editorModel();
    const int p = pad();
    // The painting order matters from here on: the background covers everything, then come the
    // separator lines, and the later fills have to leave out the lines that should stay visible.
    g.fillAll (palette::panel);
    g.setColour (palette::separator);
    g.fillRect (0, layout.top.getBottom() - 1, W, 1);
    if (! layout.hitsHeader.isEmpty())
    {
        g.fillRect (0, layout.hitsHeader.getY(), W, 1);
        g.fillRect (0, layout.hitsHeader.getBottom() - 1, W, 1);
    }
    // Starts at 1 because a line is drawn at the top of each lane but the first, which has the
    // header's bottom line above it when there is a header.
    for (std::size_t i = 1; i < layout.lanes.size(); ++i)
        g.fillRect (0, layout.lanes[i].area.getY(), W, 1);
    g.fillRect (W - 1, 0, 1, getHeight());

    g.setFont (Look::uiFont (11.0f, 0));
    g.setColour (palette::textFaint);
    const std::pair<juce::Rectangle<int>, const char*> bands[] = {
        { layout.sections, "Sections" }, { layout.bar, "Bar" }, { layout.markers, "Markers" }, { layout.song, "Song" }, { layout.beat, "Beat" },
    };
    for (const auto& [band, label] : bands)
    {
        // A band under 10 px high goes unlabelled, as its text would not fit.
        if (band.getHeight() < 10)
            continue;
        juce::Rectangle<int> box (band.getX() + p, band.getY(), std::max (band.getWidth() - p - 4, 0), band.getHeight());
        // The song band's label sits in a 16 px box, 6 px below the top of the band, instead of
        // being centred in its full height.
        if (band == layout.song)
            box = box.withY (band.getY() + 6).withHeight (16);
        g.drawText (label, box, juce::Justification::centredLeft, true);
    }

    if (! layout.energy.isEmpty())
        paintSwitchRow (g, layout.energy, model.showEnergy, "Energy");
    if (! layout.vocals.isEmpty())
        paintSwitchRow (g, layout.vocals, model.showVocals, "Vocals");
    if (! layout.gap.isEmpty())
    {
        g.setColour (hiddenFill());
        g.fillRect (0, layout.gap.getY(), W, layout.gap.getHeight());
    }

    if (! layout.hitsHeader.isEmpty())
    {
        const auto header = layout.hitsHeader;
        const juce::String title ("Hit detection");
        const int spare = W - p - 4;
        const auto semibold = Look::uiFont (11.0f, 2);
        // The 15 px are the 3 px gap and the 12 px icon after the title. With 86 px to spare, a
        // semibold title of 75 needs 90 and is swapped for the condensed font; if that measures
        // 66, it needs 81 and the icon is still drawn.
        const bool roomy = ceilTextWidth (semibold, title) + 15 <= spare;
        const auto font = roomy ? semibold : Look::condensedFont (11.0f);
        g.setColour (palette::text);
        g.setFont (font);
        g.drawText (title, juce::Rectangle<int> (p, header.getY(), std::max (W - p - 4, 0), header.getHeight()),
                    juce::Justification::centredLeft, false);
        if (ceilTextWidth (font, title) + 15 <= spare)
            drawIcon (g, 5, juce::Rectangle<float> (static_cast<float> (p + juce::roundToInt (font.getStringWidthFloat (title)) + 3),
                                                   static_cast<float> (header.getY() + header.getHeight() / 2 - 6), 12.0f, 12.0f),
                      palette::textFaint);
    }

    // laneRows() returns nothing without a view, so the lane lookup in this loop has a view to
    // read from.
    for (const auto& row : laneRows())
    {
        if (! row.shown)
        {
            // Rows below the first lane start their fill 1 px lower, to keep the separator line
            // drawn earlier: a row at 224 with height 24 is filled from 225 for 23 px. The fill
            // also stops 1 px short of the right edge, where the vertical line runs.
            const int lift = row.row.getY() > (layout.lanes.empty() ? 0 : layout.lanes.front().area.getY()) ? 1 : 0;
            g.setColour (hiddenFill());
            g.fillRect (0, row.row.getY() + lift, W - 1, row.row.getHeight() - lift);
        }
        drawIcon (g, row.shown ? 34 : 35, row.eye.toFloat(), row.shown ? palette::textFaint : palette::textDisabled);
        if (row.shown)
        {
            g.setColour (laneColour (juce::String (model.view->lanes[row.lane].name)));
            g.fillRoundedRectangle (juce::Rectangle<float> (8.0f, 8.0f).withCentre (row.dot.toFloat().getCentre()), 2.0f);
        }
        else
            paintHiddenDot (g, row.dot);
        if (row.countText.isNotEmpty())
        {
            g.setColour (palette::textFaint);
            g.setFont (row.countFont);
            g.drawText (row.countText, row.count, juce::Justification::centredRight, false);
        }
        g.setColour (row.shown ? palette::textDim : palette::textFaint);
        g.setFont (row.titleFont);
        g.drawText (row.titleText, row.title, juce::Justification::centredLeft, true);
    }
}

//==================================================================================================

void TrackStrip::mouseMove (const juce::MouseEvent& e)
{
    const auto layout = timeline.rowLayout();
    const auto point = e.getPosition();
    // These are the same rows that mouseDown() and getTooltip() test, so a row added there needs
    // adding here for the hand cursor.
    bool hand = onRow (layout.hitsHeader, point) || onRow (layout.energy, point) || onRow (layout.vocals, point);
    for (const auto& lane : layout.lanes)
        hand = hand || onRow (lane.area, point);
    setMouseCursor (hand ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void TrackStrip::mouseDown (const juce::MouseEvent& e)
{
    const auto layout = timeline.rowLayout();
    const auto point = e.getPosition();
    auto& model = processor.editorModel();
    const bool open = model.view != nullptr;
    for (const auto& lane : layout.lanes)
        if (onRow (lane.area, point))
        {
            toggleLane (lane.index);
            return;
        }
    if (onRow (layout.hitsHeader, point))
    {
        showLaneMenu();
        return;
    }
    const bool energy = onRow (layout.energy, point);
    // Energy comes first, so one click never flips both switches.
    const bool vocals = ! energy && onRow (layout.vocals, point);
    if (! open || (! energy && ! vocals))
        return;
    if (energy)
        model.set_show_energy (! model.showEnergy);
    else
        model.set_show_vocals (! model.showVocals);
    // The Key has no field for the energy and vocals switches, so refresh() could find it
    // unchanged and skip the repaint. Clearing it rules that out.
    stored.reset();
    refresh();
    if (onLayoutChange)
        onLayoutChange();
}

void TrackStrip::toggleLane (std::size_t lane)
{
    const auto& model = processor.editorModel();
    // The index can be out of date when it comes from the lane menu, since the view may have
    // changed while the menu was open.
    if (model.view == nullptr || lane >= model.view->lanes.size())
        return;
    // stored is not cleared here as in mouseDown(): the lane change count in the Key rises with
    // the switch, so refresh() sees the difference by itself.
    processor.setLaneShown (lane, ! model.lane_shown (lane));
    refresh();
    if (onLayoutChange)
        onLayoutChange();
}

void TrackStrip::showLaneMenu()
{
    const auto& model = processor.editorModel();
    juce::PopupMenu menu;
    // The menu goes through the view's lanes, not the layout's, so it also offers lanes that have
    // no row. Item ids are the lane index plus 1 because JUCE reports 0 for a menu closed without
    // a choice; the callback takes the 1 off again.
    if (model.view != nullptr)
        for (std::size_t i = 0; i < model.view->lanes.size(); ++i)
            menu.addItem (static_cast<int> (i) + 1, laneTitle (model.view->lanes[i]), true, model.lane_shown (i));
    const auto header = timeline.rowLayout().hitsHeader;
    const auto area = localAreaToGlobal (juce::Rectangle<int> (0, header.getY(), getWidth(), header.getHeight()));
    // The strip may be gone by the time the menu answers. The SafePointer then reads as null and
    // the choice is dropped.
    juce::Component::SafePointer<TrackStrip> safe (this);
    const auto options = juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (area);
    showMenu (std::move (menu), *this, options, [safe] (int result) {
        if (result > 0 && safe != nullptr)
            safe->toggleLane (static_cast<std::size_t> (result - 1));
    });
}

juce::String TrackStrip::laneTooltip (std::size_t lane) const
{
    const auto& model = processor.editorModel();
    if (model.view == nullptr || lane >= model.view->lanes.size())
        return {};
    const auto& viewLane = model.view->lanes[lane];
    juce::String text = laneTitle (viewLane) + ": " + juce::String (static_cast<juce::int64> (viewLane.times.size()))
                        + " hits found in the song";
    // The total above counts all hits of the lane, while this part gives those left at the current
    // sensitivity, written as a percentage: a stored 0.7 reads as 30.
    if (model.lane_shown (lane))
        text << ", " << static_cast<juce::int64> (model.shown_hit_count (lane)) << " of them shown at sensitivity "
             << sensitivityPercent (model.hitSensitivity) << " (the higher the sensitivity, the more hits).";
    else
        text << ". The lane is hidden: greyed out, and the click on hits leaves its hits out.";
    // Compares the lane's stored name, not the title from laneTitle() that the user sees.
    if (viewLane.name == "all")
        text << " The full mix lane is picked from the transients of the whole mix: it is not the other lanes added up, "
                "so it can have fewer hits than one of them.";
    return text + " Show or hide this lane.";
}

juce::String TrackStrip::getTooltip()
{
    const auto layout = timeline.rowLayout();
    // One component serves many tooltips, so the row is found from where the mouse is now.
    const auto point = getMouseXYRelative();
    if (onRow (layout.hitsHeader, point))
        return "Hit detection: the hits found in each lane of the song. Show or hide the lanes (every lane, also those a low "
               "window has no row for)";
    if (onRow (layout.energy, point))
        return "Energy: how intense the song is from moment to moment (its loudness, how busy its hits are, how bright it "
               "sounds), from its quietest to its loudest. Show or hide this lane.";
    if (onRow (layout.vocals, point))
    {
        // The song is kept in a local while the plain vocals pointer taken from it is in use. The
        // song, its map and the vocals can each be null, and then the general text is returned.
        const auto song = processor.currentSong().first;
        const auto* vocals = song != nullptr && song->map != nullptr ? song->map->vocals.get() : nullptr;
        // The warning needs vocals data with a version above 0 and a sure value under 0.4: 0.39
        // gets it, 0.4 does not.
        if (vocals != nullptr && vocals->version > 0 && vocals->sure < 0.4)
            return "Vocals: where someone sings (or raps), from a small model that runs on this computer. In this song the "
                   "model is uncertain of what it heard: it may be an instrument, not a voice. So no passage is shaded and "
                   "Suggest cues makes no Vocals in or out. Show or hide this lane.";
        return "Vocals: where someone sings (or raps), from a small model that runs on this computer; the shaded passages "
               "are the sung ones. Show or hide this lane.";
    }
    for (const auto& lane : layout.lanes)
        if (onRow (lane.area, point))
            return laneTooltip (lane.index);
    // JUCE shows no tooltip for an empty string, so the plain labels and the buttons' band have
    // none from the strip itself.
    return {};
}

} // namespace vm_app
