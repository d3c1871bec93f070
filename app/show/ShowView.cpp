/*
 * Keeps the show view's readout in step with the playhead. While the view is visible, each frame
 * callback takes the playhead to setPosition, which returns early when nothing it depends on has
 * changed. Otherwise it computes the musical readout, turns it into the texts and numbers to show,
 * and repaints only the areas whose values differ from the last ones. The order matters: the key
 * and the current readout must be stored before makeReadout runs, because it and its text helpers
 * read them.
 */
#include "app/show/ShowView.h"

#include "app/look/TextMeasures.h"
#include "app/processor/Processor.h"
#include "core/editor/countdown.h"
#include "core/editor/editor_model.h"
#include "core/editor/marker_flags.h"
#include "core/numbers/reference_numbers.h"
#include "core/songview/song_view.h"
#include "core/text/clock_text.h"
#include "core/time/frame_rate.h"
#include "core/time/timecode_text.h"

#include <algorithm>
#include <cmath>

namespace vm_app
{

namespace
{

// Negative numbers count as 0, which has one digit; 120 has three.
int decimalDigits (std::int64_t n)
{
    int digits = 1;
    for (n = std::max<std::int64_t> (n, 0); n >= 10; n /= 10)
        ++digits;
    return digits;
}

} // namespace

ShowView::ShowView (Processor& p) : processor (p)
{
    setOpaque (true);
    setWantsKeyboardFocus (false);
    for (juce::Component* child : { static_cast<juce::Component*> (&backButton),
                                    static_cast<juce::Component*> (&fullScreenButton),
                                    static_cast<juce::Component*> (&pulseSwitch) })
    {
        child->setWantsKeyboardFocus (false);
        // Children are added hidden. Two are shown just below, while the full-screen button waits
        // for setFullScreenAvailable.
        addChildComponent (child);
    }
    backButton.setVisible (true);
    pulseSwitch.setVisible (true);
    backButton.setActive (true);
    backButton.setTooltip ("Back to the editor, as it was (Esc, or Shift+F)");
    // The callback is looked up at the click, so the owner may set it after construction or leave
    // it empty.
    backButton.onClick = [this] { if (onBack) onBack(); };
    fullScreenButton.setTooltip ("The window full screen on the screen it is on, and back (F11)");
    fullScreenButton.onClick = [this] { if (onFullScreen) onFullScreen(); };
    pulseSwitch.setTooltip ("A soft glow on each beat, a stronger one on the downbeat. Off: only the counter changes");
    pulseSwitch.setToggleState (true, juce::dontSendNotification);
    // The switch only writes to the processor; setPosition reads the setting back and corrects the
    // switch if the two differ.
    pulseSwitch.onClick = [this] { processor.setShowPulse (pulseSwitch.getToggleState()); };
}

void ShowView::visibilityChanged()
{
    // Hidden, the view follows nothing: no frame callback runs for it.
    if (isVisible() && vblank == nullptr)
        vblank = std::make_unique<juce::VBlankAttachment> (this, [this] { if (isShowing()) positionNow(); });
    else if (! isVisible())
        vblank.reset();
}

ShowView::~ShowView()
{
    // The callback holds a bare pointer to this view, so it is stopped before the members go.
    vblank.reset();
}

void ShowView::setTopInset (int pixels)
{
    if (pixels == topInset)
        return;
    topInset = pixels;
    // An inset does not alter the component's bounds, so JUCE would not call this by itself.
    resized();
}

void ShowView::setRightInset (int pixels)
{
    if (pixels == rightInset)
        return;
    rightInset = pixels;
    resized();
}

void ShowView::setFullScreenAvailable (bool available)
{
    // The button's own visibility serves as the stored state, so repeating a value causes no new
    // layout.
    if (fullScreenButton.isVisible() == available)
        return;
    fullScreenButton.setVisible (available);
    resized();
}

void ShowView::setFullScreenTicked (bool ticked)
{
    // Sent without notification, because a notified change would run onClick and ask for full
    // screen again.
    fullScreenButton.setToggleState (ticked, juce::dontSendNotification);
}

void ShowView::setTitle (const juce::String& text)
{
    if (text == title)
        return;
    title = text;
    repaint (area.title);
}

void ShowView::positionNow()
{
    setPosition (processor.editorModel().playhead);
}

double ShowView::songLength() const
{
    const auto& view = processor.editorModel().view;
    // Without a view the length is 0, which makeReadout takes as no position to scale: the
    // playhead stays at the left edge.
    return view != nullptr ? view->durationSec : 0.0;
}

// Called for each frame, so the cheap comparison with the stored key comes first. Any new setting
// that affects the readout must join the key, or a change to it while paused stays unseen.
void ShowView::setPosition (double t)
{
    const bool pulse = processor.pulseShown();
    if (pulseSwitch.getToggleState() != pulse)
        pulseSwitch.setToggleState (pulse, juce::dontSendNotification);

    const auto& model = processor.editorModel();
    // A map change is a new marker count of changes or another view object; the view is compared
    // by address, not by content.
    const bool mapChanged = key.markerRevision != model.markerChangeCount || key.view != model.view.get();
    const double rate = processor.playbackRate();
    // The timecode settings belong to the key too: paused, a new frame rate must still show.
    const auto& timecode = processor.markerListModel().timecode;
    if (t == key.t && pulse == key.pulse && rate == key.rate && ! mapChanged && timecode.rate == key.timecodeRate
        && timecode.offset == key.timecodeOffset && timecode.rounding == key.timecodeRounding)
        return;
    // Stored before makeReadout, which takes the pulse setting from the key.
    key = { t, pulse, rate, model.markerChangeCount, model.view.get(), timecode.rate, timecode.offset, timecode.rounding };

    current = model.view != nullptr ? velmora::show_readout (*model.view, model.markers, model.sections, t, rate)
                                    : velmora::ShowReadout {};

    // The digit count comes from the whole stretch between the previous marker, or the song's
    // start, and the next one, not from what is left of it. In a stretch of 12 bars it stays 2
    // even with 9 bars to go. It is measured again only when the next marker or the map changes.
    bool digitsChanged = false;
    if (current.next.has_value() && model.view != nullptr && current.next->index < model.markers.size()
        && (measuredNext != current.next->index || mapChanged))
    {
        measuredNext = current.next->index;
        const auto index = current.next->index;
        const double from = index > 0 ? model.markers[index - 1].t : 0.0;
        const auto span = velmora::bars_and_beats_between (*model.view, from, model.markers[index].t);
        const int digits = decimalDigits (span.bars);
        digitsChanged = digits != countdownDigits;
        countdownDigits = digits;
    }

    // The old values are copied before they are replaced, as the repaint needs both sets.
    const Readout before = shown;
    shown = makeReadout (current, t);
    repaintChanges (before, mapChanged, digitsChanged);
}

// Builds what the view shows from the readout. The text helpers called here read the member
// current instead of r, so r must be that same readout.
ShowView::Readout ShowView::makeReadout (const velmora::ShowReadout& r, double t) const
{
    Readout out;
    const auto& model = processor.editorModel();
    const double length = songLength();
    out.playheadX = area.track.getX();
    if (model.view == nullptr)
        return out;
    // The position is clamped to the song and rounded to a whole pixel: a track at x 100, 800
    // wide, puts 30 s of 120 s at 300.
    if (length > 0.0)
        out.playheadX = juce::roundToInt (area.track.getX() + std::clamp (t / length, 0.0, 1.0) * area.track.getWidth());

    out.counterPresent = r.beat.has_value();
    out.insideBar = r.place == velmora::ReadoutPlace::InBar;
    out.counter = counterText();
    out.status = statusText (r.place);
    // Indexes are checked against the model's lists before use; here a section out of range leaves
    // name and colour unset.
    if (r.section.has_value() && *r.section < model.sections.size())
    {
        out.sectionName = utf8Text (model.sections[*r.section].name);
        out.sectionColour = utf8Text (model.sections[*r.section].colour);
    }
    if (r.num > 0 && r.den > 0)
        out.signature = juce::String (r.num) + "/" + juce::String (r.den);
    if (r.bpm.has_value())
        out.tempo = utf8Text (velmora::py_fixed (*r.bpm, 1));
    out.songTime = utf8Text (velmora::format_clock (t, 2));
    const auto& timecode = processor.markerListModel().timecode;
    out.timecode = utf8Text (velmora::format_time_as_timecode (t, timecode)) + " " + utf8Text (velmora::frame_rate_name (timecode.rate));

    out.barIndex = r.bar.has_value() ? static_cast<std::int64_t> (*r.bar) : 0;
    // Counted from 0 within the bar: beat 18 in a bar whose first beat is 16 gives 2.
    if (out.insideBar && r.beat.has_value() && r.bar.has_value() && *r.bar < model.view->bars.size())
        out.beatInBar = static_cast<std::int32_t> (*r.beat - model.view->bars[*r.bar].firstBeat);
    // The glow is stored in whole steps, so a level of 0.5 becomes 16 and the dots are repainted
    // for it only when the step changes, not for each tiny fade.
    if (key.pulse && out.insideBar && out.counterPresent)
        out.pulse = juce::roundToInt (velmora::pulse_level (r.sinceBeat, r.beatLength, r.downbeat) * 32.0);

    const auto& markers = model.markers;
    out.nextPresent = r.next.has_value() && r.next->index < markers.size();
    out.next = nextText();
    if (out.nextPresent)
    {
        out.nextColour = utf8Text (markers[r.next->index].colour);
        out.countdown = utf8Text (velmora::countdown_text (r.toNext));
        out.countdownNow = out.countdown == "now";
        // The bar and beat are given only when the countdown is on the grid; the time is added in
        // both cases.
        if (r.toNext.onGrid)
            out.countdownDetail = "Bar " + juce::String (r.toNext.barNumber) + " beat " + juce::String (r.toNext.beatNumber) + "   ";
        out.countdownDetail += utf8Text (velmora::format_countdown (r.toNext.seconds));
        // The following marker is looked at only when there is a next one.
        if (r.following.has_value() && r.following->index < markers.size())
        {
            out.following = followingText();
            out.followingColour = utf8Text (markers[r.following->index].colour);
            out.toFollowing = "in " + utf8Text (velmora::format_countdown (r.toFollowing.seconds));
        }
    }
    if (r.last.has_value() && r.last->index < markers.size())
    {
        out.last = lastText();
        out.lastColour = utf8Text (markers[r.last->index].colour);
    }
    return out;
}

void ShowView::repaintArea (juce::Rectangle<float> a)
{
    // Grown by 2 pixels and then rounded outwards, so soft edges are covered: a span from 10.4 to
    // 20.6 repaints 8 to 23.
    repaint (a.expanded (2.0f).getSmallestIntegerContainer());
}

// Each area is tied to the values it depends on. A value added to Readout needs a comparison here,
// or its area keeps the old picture until something else repaints it.
void ShowView::repaintChanges (const Readout& b, bool mapChanged, bool digitsChanged)
{
    const auto& n = shown;
    if (n.sectionName != b.sectionName || n.sectionColour != b.sectionColour)
        repaintArea (area.nowLabel);
    if (n.counter != b.counter || n.counterPresent != b.counterPresent || n.insideBar != b.insideBar)
        repaintArea (area.counter);
    // An edited map can alter the bar while its index and beat stay the same, so a map change
    // repaints the dots too.
    if (n.barIndex != b.barIndex || n.beatInBar != b.beatInBar || n.pulse != b.pulse || n.counterPresent != b.counterPresent
        || mapChanged)
        repaintArea (area.dots);
    if (n.signature != b.signature || n.tempo != b.tempo)
        repaintArea (area.facts1);
    if (n.songTime != b.songTime || n.timecode != b.timecode)
        repaintArea (area.facts2);
    if (n.next != b.next || n.nextColour != b.nextColour || n.nextPresent != b.nextPresent)
        repaintArea (area.nextMarker);
    // A new digit count repaints the row even when the countdown text is the same.
    if (n.countdown != b.countdown || n.nextPresent != b.nextPresent || digitsChanged)
        repaintArea (area.countdownRow);
    if (n.countdownDetail != b.countdownDetail)
        repaintArea (area.detail);
    if (n.following != b.following || n.followingColour != b.followingColour || n.toFollowing != b.toFollowing)
        repaintArea (area.thenRow);
    if (n.last != b.last || n.lastColour != b.lastColour)
        repaintArea (area.previous);
    // The position is in whole pixels, so a movement that rounds to the same pixel leaves the
    // strip alone.
    if (n.playheadX != b.playheadX || mapChanged)
        repaintArea (area.strip.toFloat());
}

// True for a free point in the top strip, left of the right inset and not on a visible child. With
// a width of 1200 and a right inset of 140, x runs from 0 to 1059; a top inset of 0 leaves no such
// point.
bool ShowView::isCaptionPoint (juce::Point<int> point) const
{
    if (point.y < 0 || point.y >= topInset || point.x < 0 || point.x >= getWidth() - rightInset)
        return false;
    for (const auto* child : getChildren())
        if (child->isVisible() && child->getBounds().contains (point))
            return false;
    return true;
}

//==================================================================================================

juce::String ShowView::markerText (const velmora::EditorMarker& marker, std::uint64_t n)
{
    // An unnamed marker reads "Marker". The label for further markers is added only when n is
    // above 0.
    juce::String text = marker.name.empty() ? juce::String ("Marker") : utf8Text (marker.name);
    if (n > 0)
        text << " " << utf8Text (velmora::more_label (n));
    return text;
}

juce::String ShowView::statusText (velmora::ReadoutPlace place)
{
    switch (place)
    {
        case velmora::ReadoutPlace::NoBeats: return "No beats in this map";
        case velmora::ReadoutPlace::BeforeFirstBeat: return "Before the first beat";
        // Empty, because inside a bar the counter has its numbers to show.
        case velmora::ReadoutPlace::InBar: return {};
        // A gap in the bar grid lies between two bars, whatever the sections there.
        case velmora::ReadoutPlace::BetweenBars: return "Between two bars";
        case velmora::ReadoutPlace::AfterLastBar: return "After the last bar";
    }
    // Reached only by a value that matches none of the cases.
    return {};
}

juce::String ShowView::placeText (const std::optional<velmora::MarkerGroup>& group) const
{
    const auto& markers = processor.editorModel().markers;
    // A missing group and an index past the markers both give an empty text; nextText turns that
    // into its own sentence, while the other two callers pass it on.
    if (! group.has_value() || group->index >= markers.size())
        return {};
    return markerText (markers[group->index], group->extra);
}

juce::String ShowView::counterText() const
{
    const auto& view = processor.editorModel().view;
    // Without a beat or a view, the status sentence takes the place of the numbers.
    if (current.beat.has_value() && view != nullptr)
        return juce::String (current.barNumber) + "." + juce::String (current.beatNumber);
    return statusText (current.place);
}

juce::String ShowView::nextText() const
{
    const auto text = placeText (current.next);
    return text.isEmpty() ? juce::String ("No more markers") : text;
}

juce::String ShowView::countdownText() const
{
    // Empty without a next marker, as there is nothing to count down to.
    return current.next.has_value() ? utf8Text (velmora::countdown_text (current.toNext)) : juce::String();
}

juce::String ShowView::followingText() const
{
    return placeText (current.following);
}

juce::String ShowView::lastText() const
{
    return placeText (current.last);
}

} // namespace vm_app
