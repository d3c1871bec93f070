// The script words that work through the editor's children as the mouse and the keyboard
// would: rows of the marker list, and renames, drags and clicks in the timeline.

#include "standalone/StandaloneApp.h"

#include "app/editor/EditorComponent.h"
#include "app/list/MarkerListPanel.h"
#include "app/script/ScriptWords.h"
#include "app/timeline/TimelineView.h"
#include "standalone/ScriptTokens.h"

#include <cmath>

namespace vm_app
{

namespace
{

// The bands the gestures use, as TimelineView::rowCentreY counts them.
constexpr int markersBand = 3;
constexpr int songBand = 4;

// A touch line's tokens are the action, the row, the column word and perhaps "snap", so "touch 3
// note snap" has its column in tokens[2]. A missing or unknown word is no error: it falls through
// to the name column.
MarkerListPanel::Column touchedColumn (const std::vector<std::string>& tokens)
{
    // Words of the columns that take no typing pick those columns, so a touch there fails.
    static const std::pair<const char*, MarkerListPanel::Column> named[] {
        { "time", MarkerListPanel::time },     { "timecode", MarkerListPanel::timecode },
        { "note", MarkerListPanel::note },     { "number", MarkerListPanel::number },
        { "section", MarkerListPanel::section }, { "colour", MarkerListPanel::colour },
        { "source", MarkerListPanel::source },
    };
    if (tokens.size() >= 3)
        for (const auto& [word, column] : named)
            if (tokens[2] == word)
                return column;
    return MarkerListPanel::name;
}

} // namespace

// The caller hands over at least two tokens, with tokens[0] one of its list actions, so the first
// two are read unchecked. A false return always has its reason in error.
bool StandaloneApp::listLine (const std::vector<std::string>& tokens, const std::string& rest, std::string& error)
{
    // The list is opened and the editor refreshed before the row number is checked, so that it is
    // checked against the rows as they stand after the earlier lines.
    editor->setListShown (true);
    editor->refresh();
    auto& list = processor->markerListModel();
    auto& panel = editor->markerListPanel();
    const auto row = wholeNumberOf (tokens[1]);
    // Script rows count from 1. With 5 visible rows, 1 to 5 pass and become positions 0 to 4; an
    // empty list refuses every number. The test for less than 1 must come before the cast, which
    // would turn a negative row into a huge unsigned one.
    if (! row || *row < 1 || static_cast<std::size_t> (*row) > list.visible.size())
    {
        error = "the list shows no row " + tokens[1];
        return false;
    }
    const auto position = static_cast<std::size_t> (*row - 1);
    const auto panelRow = static_cast<int> (position);
    // Scrolling comes before the cell's bounds are asked for, since the click below needs a cell
    // that is on screen.
    panel.scrollToRow (panelRow);
    const auto& action = tokens[0];
    if (action == "click")
    {
        // The words after the row may stand in either order; a word that is neither of these two
        // is ignored.
        bool shift = false;
        bool ctrl = false;
        for (std::size_t i = 2; i < tokens.size(); ++i)
        {
            shift = shift || tokens[i] == "shift";
            ctrl = ctrl || tokens[i] == "ctrl";
        }
        // The click lands in the middle of the name cell: one at x 20 that is 101 wide is clicked
        // at x 70. A cell without width or height has no such point and takes the path below.
        const auto cell = panel.cellBounds (panelRow, MarkerListPanel::name);
        if (cell.getWidth() >= 1 && cell.getHeight() >= 1)
        {
            const int mods = (shift ? juce::ModifierKeys::shiftModifier : 0) | (ctrl ? juce::ModifierKeys::ctrlModifier : 0);
            panel.clickAt ({ cell.getX() + cell.getWidth() / 2, cell.getY() + cell.getHeight() / 2 }, juce::ModifierKeys (mods), 1);
            return true;
        }
        // A row the list does not show on screen is clicked through its model.
        const auto time = list.rows[list.visible[position]].t;
        // The position counts visible rows, and visible holds indices into rows, so the time above
        // is reached through both. It is read before click_row is called on the same model.
        const auto ids = list.click_row (position, shift, ctrl);
        // Only a plain click passes the row's time on; with shift or ctrl the selection changes
        // and no time goes with it.
        processor->selectMarkers (ids, shift || ctrl ? std::nullopt : std::optional<double> (time));
        return true;
    }

    MarkerListPanel::Column column = MarkerListPanel::name;
    bool snap = false;
    std::string text;
    const bool touch = action == "touch";
    if (touch)
    {
        column = touchedColumn (tokens);
        snap = tokens.size() >= 4 && tokens[3] == "snap";
    }
    else
    {
        // The text is everything after the row number and the one blank after it.
        const auto textStart = tokens[0].size() + 1 + tokens[1].size() + 1;
        // In "rename 2 Big Drop" the text starts at 6 + 1 + 1 + 1 = 9. For "rename 2", 8 long,
        // that start lies past the end, where substr would throw, so the text is empty instead.
        text = textStart <= rest.size() ? rest.substr (textStart) : std::string();
        column = action == "time" ? MarkerListPanel::time : action == "note" ? MarkerListPanel::note : MarkerListPanel::name;
        // Only a time can end in the snap word: "12.5 snap" leaves "12.5", the five characters cut
        // being the blank and the word. A name or a note that ends in "snap" keeps it.
        if (action == "time" && text.ends_with (" snap"))
        {
            snap = true;
            text.resize (text.size() - 5);
        }
    }
    // Whether the cell took the edit is read from isEditing afterwards. Nothing may be typed or
    // committed before that test.
    panel.beginEdit (panelRow, column);
    if (! panel.isEditing())
    {
        error = "that cell of the list cannot be edited";
        return false;
    }
    // A touch commits the text that beginEdit left in the field, as if the user had opened the
    // cell and typed nothing.
    if (! touch)
        panel.cellEditorField().setText (juce::String::fromUTF8 (trimmedText (text).c_str()), false);
    panel.commitEdit (snap);
    return true;
}

// The name is everything after the word "rename", blanks included. The rename field becoming
// visible is the sign that there was something to rename; without it nothing is committed.
bool StandaloneApp::renameLine (const std::string& name, std::string& error)
{
    editor->startRename();
    auto& timeline = editor->timeline();
    if (! timeline.renameEditor().isVisible())
    {
        error = "there is nothing selected to rename";
        return false;
    }
    timeline.renameEditor().setText (juce::String::fromUTF8 (name.c_str()), false);
    timeline.commitRename();
    return true;
}

// One press, eight moves and one release at the same height, with the same modifiers throughout.
// From x 100 to x 180 the moves go to 110, 120 and so on up to 180, so the last move has reached
// the target before the release. An x1 left of x0 gives negative steps and drags leftwards.
void StandaloneApp::dragAcrossTimeline (float y, float x0, float x1, int modifiers)
{
    auto& timeline = editor->timeline();
    timeline.mouseDownAt ({ x0, y }, modifiers);
    for (int i = 1; i <= 8; ++i)
        timeline.dragTo (x0 + static_cast<float> (i) * (x1 - x0) * 0.125f, modifiers);
    timeline.mouseUpAt ({ x1, y }, modifiers, 1);
}

// The tokens are a marker's id, not its row in the list, and the time to drag it to.
bool StandaloneApp::dragLine (const std::vector<std::string>& tokens, std::string& error)
{
    const auto& model = processor->editorModel();
    const auto id = wholeNumberOf (tokens[0]);
    // Text that is no number and an id that no marker has both end as an empty index, and so share
    // one error.
    const auto index = id ? model.marker_index (*id) : std::nullopt;
    if (! index)
    {
        error = "there is no marker " + tokens[0];
        return false;
    }
    const auto to = readScriptNumber (tokens[1]);
    if (! to)
    {
        error = notANumber (tokens[1]);
        return false;
    }
    const auto from = model.shownMarkers[*index].t;
    const auto y = static_cast<float> (editor->timeline().rowCentreY (markersBand));
    // The start is rounded to a whole pixel and both ends are moved one pixel right, so that pixel
    // cancels out of the distance. A marker at 240.4 dragged to 300.4 is pressed at 241 and
    // released at 301.4.
    dragAcrossTimeline (y, static_cast<float> (std::round (model.x_of_time (from))) + 1.0f,
                        static_cast<float> (model.x_of_time (*to)) + 1.0f, 0);
    return true;
}

// A range is a drag between two times in the song band with shift held. The second time may be the
// earlier one; the drag then runs leftwards.
bool StandaloneApp::dragRangeLine (const std::vector<std::string>& tokens, std::string& error)
{
    const auto from = readScriptNumber (tokens[0]);
    const auto to = readScriptNumber (tokens[1]);
    if (! from || ! to)
    {
        // The first bad token is the one named: if the first was read, the second must be at
        // fault.
        error = notANumber (from ? tokens[1] : tokens[0]);
        return false;
    }
    const auto& model = processor->editorModel();
    const auto y = static_cast<float> (editor->timeline().rowCentreY (songBand));
    dragAcrossTimeline (y, static_cast<float> (model.x_of_time (*from)), static_cast<float> (model.x_of_time (*to)),
                        juce::ModifierKeys::shiftModifier);
    return true;
}

// Press and release share one point and carry no modifiers, which makes this a click and not a
// drag. The number is checked here as well, since the caller has only seen that the text is digits
// and points.
bool StandaloneApp::clickLine (const std::string& seconds, std::string& error)
{
    const auto time = readScriptNumber (seconds);
    if (! time)
    {
        error = notANumber (seconds);
        return false;
    }
    auto& timeline = editor->timeline();
    const juce::Point<float> at { static_cast<float> (processor->editorModel().x_of_time (*time)),
                                  static_cast<float> (timeline.rowCentreY (songBand)) };
    timeline.mouseDownAt (at, 0);
    timeline.mouseUpAt (at, 0, 1);
    return true;
}

} // namespace vm_app
