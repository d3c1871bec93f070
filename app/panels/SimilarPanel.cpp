/*
 * Connects the find-similar controls to the processor's similar session, which holds the mode,
 * sensitivity, options, ticks and current match. A control's callback changes that session or
 * calls the processor, then goes through refreshAfterAction, which redraws the panel and tells the
 * owner. The refresh step pulls state the other way: it gathers what the panel shows into a key,
 * stops if nothing differs from the last one, and otherwise rewrites texts, enabled states and
 * rows. Mouse clicks on the list take the same path, while the wheel only moves the first visible
 * row.
 */
#include "app/panels/SimilarPanel.h"

#include "app/look/Styles.h"
#include "core/markers/marker_generators.h"
#include "core/numbers/reference_numbers.h"
#include "core/text/clock_text.h"

#include <cmath>

namespace vm_app
{

namespace
{

juce::String clock (double seconds)
{
    return velmora::format_clock (seconds, 2);
}

} // namespace

SimilarPanel::SimilarPanel (Processor& owner)
    : processor (owner)
{
    // The callbacks below capture this reference, so the session object must stay in place for as
    // long as the panel's controls can fire.
    auto& session = processor.similarSession();
    setUp (find, "Every other place like the time selection (Ctrl+F)");
    makePrimary (find);
    // One button both starts and stops the search; the running state is read at the click, not
    // taken from the button's text.
    find.onClick = [this] {
        if (processor.similarProgress().running)
            processor.cancelFindSimilar();
        else
            processor.findSimilar();
        refreshAfterAction();
    };
    setUp (rhythm, "Compare the transients and the drum hits of kick, snare, hi-hat and bass: the same drum figure under "
                   "other chords is alike");
    makeSegment (rhythm);
    rhythm.onClick = [this, &session] { session.mode = velmora::SimilarMode::rhythm; processor.settingChosen ("similarMode"); refreshAfterAction(); };
    setUp (sound, "Compare the sound as a whole (its spectrum over time): what plays, as well as when. The first search "
                  "of a song may analyse it once more");
    makeSegment (sound);
    sound.onClick = [this, &session] { session.mode = velmora::SimilarMode::sound; processor.settingChosen ("similarMode"); refreshAfterAction(); };

    sensitivity.setSliderStyle (juce::Slider::LinearHorizontal);
    sensitivity.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    sensitivity.setRange (0.0, 1.0, 0.01);
    sensitivity.setName ("sensitivity");
    sensitivity.setTooltip ("How alike a place must be to be listed. To the right: more places, less alike");
    sensitivity.setWantsKeyboardFocus (false);
    // Each step of a drag updates the session and the list at once, but the setting is reported as
    // chosen only in onDragEnd, so one drag does not report every value it passes through.
    sensitivity.onValueChange = [this, &session] { session.sensitivity = sensitivity.getValue(); refreshAfterAction(); };
    sensitivity.onDragEnd = [this] { processor.settingChosen ("similarSensitivity"); };
    addAndMakeVisible (sensitivity);

    makeChevron (previous, true);
    setUp (previous, {});
    previous.onClick = [this] { processor.goToMatch (-1); refreshAfterAction(); };
    makeChevron (next, false);
    setUp (next, {});
    next.onClick = [this] { processor.goToMatch (1); refreshAfterAction(); };
    setUp (play, "Play the match the playhead is on, once");
    // With no current match, it first steps one match forward so that playback has a match to
    // start from.
    play.onClick = [this, &session] {
        if (! session.current_match().has_value())
            processor.goToMatch (1);
        processor.playMatches();
        refreshAfterAction();
    };
    setUp (alternate, "Play the time selection, then the match, to compare them");
    alternate.onClick = [this, &session] { session.alternate = alternate.getToggleState(); processor.settingChosen ("similarAlternate"); refreshAfterAction(); };
    setUp (copy, "Each marker inside the time selection is copied to the same place in every match, with its name and "
                 "colour. Off (or with no marker in the time selection): one marker at each match start");
    copy.onClick = [this, &session] { session.copy_markers = copy.getToggleState(); processor.settingChosen ("similarCopyMarkers"); refreshAfterAction(); };
    setUp (addTicked, "One step, which Ctrl+Z takes back. A place that has a marker within 50 ms is left alone");
    makePrimary (addTicked);
    addTicked.onClick = [this] { processor.markMatches (false); refreshAfterAction(); };
    setUp (addAll, "Every match in the list, as one step that Ctrl+Z takes back");
    addAll.onClick = [this] { processor.markMatches (true); refreshAfterAction(); };

    refresh();
}

SimilarPanel::~SimilarPanel() = default;

// The name is taken from the text the button has at this moment. Refresh later changes some texts,
// such as "Find similar" to "Stop", but the name stays as it was.
void SimilarPanel::setUp (juce::Button& button, const juce::String& tip)
{
    button.setName (button.getButtonText());
    button.setTooltip (tip);
    button.setWantsKeyboardFocus (false);
    addAndMakeVisible (button);
}

void SimilarPanel::refreshAfterAction()
{
    processor.refreshSimilarMarks();
    // Dropping the key makes the next refresh run in full. The key holds only the number of ticks,
    // not which rows have them, so comparing keys alone could miss a change in the list.
    key.reset();
    refresh();
    if (onDone)
        onDone();
}

void SimilarPanel::refresh()
{
    auto& session = processor.similarSession();
    auto& model = processor.editorModel();
    const auto progress = processor.similarProgress();
    const auto map = model.map;

    Key now;
    now.generation = static_cast<std::int64_t> (progress.generation);
    now.mode = static_cast<int> (session.mode);
    now.sensitivity = session.sensitivity;
    now.alternate = session.alternate;
    now.copy = session.copy_markers;
    now.selected = model.timeSelection.has_value();
    if (now.selected)
    {
        now.t0 = model.timeSelection->start;
        now.t1 = model.timeSelection->end;
    }
    now.ticked = session.ticked_count();
    now.current = session.current_index();
    now.running = progress.running;
    // Rounded to whole percents so that small progress steps compare equal: 0.426 becomes 43, and
    // so does 0.431. When idle it is -1, which no running search gives for progress from 0 to 1.
    now.percent = progress.running ? static_cast<int> (std::lround (progress.progress * 100.0)) : -1;
    now.stage = progress.stage;
    now.map = map.get();
    const auto& result = session.result;
    // A result with a message or one that was stopped does not count as a finished search; its
    // range is then not used for the result line or the marker count.
    const bool usable = result.has_value() && result->message.empty() && ! result->stopped;
    if (map != nullptr)
    {
        // Once there is a usable result, the markers are counted in the range that was searched,
        // even if the time selection has moved since.
        if (usable)
            now.markers = velmora::markers_between (*map, result->t0, result->t1).size();
        else if (now.selected)
            now.markers = velmora::markers_between (*map, now.t0, now.t1).size();
    }

    if (key == now)
        return;
    // Tells a change that may need a new layout from one that only needs new texts and a repaint.
    // Ticks, the current match, percent, stage and the map's address are left out, so progress
    // going from 42 to 43 does not lay the panel out again.
    const bool moves = ! key.has_value() || key->generation != now.generation || key->selected != now.selected
                       || key->t0 != now.t0 || key->t1 != now.t1 || key->mode != now.mode
                       || key->sensitivity != now.sensitivity || key->alternate != now.alternate
                       || key->copy != now.copy || key->running != now.running || key->markers != now.markers;
    key = now;
    searching = now.running;

    selection = now.selected ? "Time selection: " + clock (now.t0) + " to " + clock (now.t1) + " ("
                                   + velmora::py_fixed (now.t1 - now.t0, 2) + " s)"
                             : juce::String ("Make a time selection first: Shift+drag over the waveform, or press I and O at the playhead.");
    rhythm.setToggleState (session.mode == velmora::SimilarMode::rhythm, juce::dontSendNotification);
    sound.setToggleState (session.mode != velmora::SimilarMode::rhythm, juce::dontSendNotification);
    find.setButtonText (now.running ? "Stop" : "Find similar");
    // Stays enabled during a search even if the time selection is gone, since the button is then
    // the way to stop it.
    find.setEnabled (now.running || (now.selected && model.view != nullptr));
    // While the mouse holds the slider, its own position wins; setting it here would work against
    // the drag. The setters in this method send no notification, otherwise they would call back
    // into refreshAfterAction.
    if (! sensitivity.isMouseButtonDown())
        sensitivity.setValue (session.sensitivity, juce::dontSendNotification);

    alternate.setToggleState (session.alternate, juce::dontSendNotification);
    copy.setToggleState (session.copy_markers, juce::dontSendNotification);
    copy.setButtonText (now.markers == 1   ? juce::String ("Copy its marker to each match")
                        : now.markers == 0 ? juce::String ("Copy its markers (it has none)")
                                           : "Copy its " + juce::String (now.markers) + " markers to each match");
    copy.setEnabled (now.markers != 0);

    if (now.running)
        resultLine = juce::String (progress.stage) + "...  " + juce::String (now.percent) + " %";
    else if (usable)
        resultLine = "Like " + clock (result->t0) + " to " + clock (result->t1) + ", by "
                     + (result->mode == velmora::SimilarMode::rhythm ? "rhythm" : "the whole sound")
                     + (result->on_beats ? ", starts on beats" : "");
    else
        resultLine.clear();
    statusLine = now.running ? juce::String() : juce::String (session.status_text());
    // The list is empty during a search, which also turns off stepping, playing and "Add to all"
    // through the count below.
    rows = now.running ? std::vector<velmora::SimilarRow>() : session.list_rows (model);

    const auto count = rows.size();
    addTicked.setButtonText (now.ticked > 0 ? "Add markers to " + juce::String (now.ticked) + " ticked" : juce::String ("Add markers to ticked"));
    addTicked.setEnabled (now.ticked > 0);
    addAll.setButtonText (count > 0 ? "Add to all " + juce::String (count) : juce::String ("Add to all"));
    addAll.setEnabled (count > 0);
    previous.setEnabled (count > 0);
    next.setEnabled (count > 0);
    play.setEnabled (count > 0 && processor.isStandalone());
    alternate.setEnabled (processor.isStandalone());

    // Scrolls just far enough to show the current match. With 5 visible rows, firstRow 0 and match
    // 7, firstRow becomes 3 and rows 3 to 7 show.
    if (now.current.has_value())
    {
        const auto c = *now.current;
        const auto v = static_cast<std::size_t> (std::max (1, visibleRows()));
        if (c < firstRow)
            firstRow = c;
        if (c >= firstRow + v)
            firstRow = c - v + 1;
    }
    // A shorter or emptied list can leave firstRow past its end, so it goes back to the top.
    if (firstRow >= count)
        firstRow = 0;

    if (moves)
        resized();
    repaint();
}

void SimilarPanel::mouseDown (const juce::MouseEvent& event)
{
    const auto p = event.getPosition();
    if (! list.contains (p))
        return;
    // Rows are 22 pixels high: a click 50 pixels below the list's top with firstRow 3 gives 3 + 2
    // = row 5. The contains check above keeps the difference from being negative before the cast
    // to unsigned.
    const auto row = firstRow + static_cast<std::size_t> ((p.y - list.getY()) / 22);
    if (row >= rows.size())
        return;
    auto& session = processor.similarSession();
    // The left 24 pixels of a row toggle its tick without moving the playhead; the rest selects
    // the match and goes to its start.
    if (p.x < list.getX() + 24)
        session.toggle_tick (row);
    else
    {
        session.select (row);
        processor.setPlayhead (rows[row].match.start);
    }
    refreshAfterAction();
}

void SimilarPanel::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (! list.contains (event.getPosition()) || rows.empty())
        return;
    const auto visible = static_cast<std::size_t> (std::max (1, visibleRows()));
    // One row per wheel event, whatever the size of the delta. Scrolling down ends when the last
    // row is visible: with 12 rows and 5 visible, firstRow stops at 7.
    if (wheel.deltaY < 0.0f && firstRow + visible < rows.size())
        ++firstRow;
    else if (wheel.deltaY > 0.0f && firstRow > 0)
        --firstRow;
    repaint();
}

} // namespace vm_app
