/*
 * Lays out the marker table with its filter widgets, and turns mouse, key and widget events into
 * calls on the processor and its list model. A row gesture first copies the editor's selection
 * into the model's ticks, lets the model work out the new ids, hands those to the processor and
 * ends in refresh(). That method compares the model with what the panel last saw and returns early
 * when nothing differs. Row numbers here are positions in the model's visible list, and firstRow
 * is the one at the top of the table; updateScrollBar() holds it in range.
 */
#include "app/list/MarkerListPanel.h"

#include "app/look/Look.h"
#include "app/look/PopupMenus.h"
#include "app/look/TextMeasures.h"
#include "app/processor/Processor.h"
#include "core/editor/editor_model.h"
#include "core/markerlist/marker_list_model.h"
#include "core/time/frame_rate.h"
#include "core/time/timecode_text.h"

#include <algorithm>
#include <cmath>

namespace vm_app
{

namespace
{

constexpr int rowHeight = 26;

void styleField (juce::TextEditor& field, int leftIndent)
{
    field.setFont (Look::uiFont (12.0f, 0));
    field.setJustification (juce::Justification::centredLeft);
    field.setIndents (leftIndent, 0);
}

} // namespace

// 72 and 104 are rowsTop() (66 or 98) plus 6, enough for visibleRowCount() to arrive at the same
// count. With 10 rows, width 1000 and maxRows 8, shown is 8 and the height 8 * 26 + 72 = 280; back
// again, (280 - 66 - 2) / 26 gives 8. The inner max keeps the upper bound from falling below 4,
// which std::clamp does not allow.
int markerListHeight (int rows, int width, int maxRows)
{
    const int shown = std::clamp (rows, 4, std::max (maxRows, 4));
    return shown * rowHeight + (width >= 960 ? 72 : 104);
}

MarkerListPanel::TickListBox::TickListBox()
{
    setWantsKeyboardFocus (false);
}

void MarkerListPanel::TickListBox::showPopup()
{
    if (onShowPopup)
        onShowPopup();
}

// S, C and R depend on the width, 336 is the sum of the four fixed columns (40, 84, 100 and 112),
// and E is what remains for name and note together. At a panel width of 1000, W is 972, S 138, C
// 92 and R 96, so E is 310, split into 186 for the name and 124 for the note. Below a W of 700 the
// name takes all of E and the note gets 0.
std::array<MarkerListPanel::ColumnSpan, 9> MarkerListPanel::columnsFor (int panelWidth)
{
    const int W = panelWidth - 28;
    const int S = std::clamp (W / 7, 84, 170);
    const int C = W >= 780 ? 92 : 56;
    const int R = W >= 860 ? 96 : 0;
    const int E = std::max (120, W - S - C - R - 336);
    const int N = W < 700 ? E : E * 3 / 5;
    // The order must match the Column enum, since cellBounds() and columnAt() convert between a
    // Column and an index into this array.
    const std::array<int, 9> widths { 40, N, 84, 100, 112, S, C, E - N, R };
    std::array<ColumnSpan, 9> spans {};
    int x = 8;
    for (std::size_t i = 0; i < widths.size(); ++i)
    {
        spans[i] = { x, widths[i] };
        x += widths[i];
    }
    return spans;
}

MarkerListPanel::MarkerListPanel (Processor& p) : processor (p)
{
    setWantsKeyboardFocus (false);
    // JUCE hands a clicked component's first focusable child the keyboard: a click on a row
    // would put it in the text filter, where Down and Delete no longer reach the list.
    setMouseClickGrabsKeyboardFocus (false);
    scrollBar.setAutoHide (false);
    scrollBar.addListener (this);

    styleField (filterField, 28);
    styleField (startTimecodeField, 8);
    styleField (cellEditor, 8);
    filterField.setTextToShowWhenEmpty ("Filter", juce::Colour (0xff8b92a0u));
    filterField.setTooltip ("Show only the markers whose name, note, section or lane holds this text. Markers that are "
                            "selected and no longer shown are deselected");
    startTimecodeField.setTooltip ("Start timecode: the timecode at the song's start. Type 01:00:00:00 (the usual start) or "
                                   "seconds. It stays when the frame rate is changed");
    sectionBox.setTooltip ("Show only the markers of one section. Markers that are selected and no longer shown are deselected");
    rateBox.setTooltip ("The frame rate of the timecode. The start of the song keeps its timecode");
    nameBox.setTooltip ("Show only the markers with these names, here and on the timeline. Markers that are selected and "
                        "no longer shown are deselected");
    // Item ids are the rate index plus 1, because a JUCE combo box reserves id 0 for no selection.
    // refresh() adds the 1 and rateChosen() takes it off again.
    for (int i = 0; i < 7; ++i)
        rateBox.addItem (utf8Text (velmora::frame_rate_name (i)), i + 1);
    sectionBox.setWantsKeyboardFocus (false);
    rateBox.setWantsKeyboardFocus (false);

    exportButton.setActive (true);
    exportButton.setTooltip ("Write the markers to a file for REAPER or as a plain cue list (Ctrl+E)");
    floatButton.setTooltip ("Float: the list in a window of its own, or back under the timeline (Dock)");
    closeButton.setTooltip ("Hide the list (Ctrl+L)");
    exportButton.onClick = [this] { if (onExport) onExport(); };
    floatButton.onClick = [this] { if (onFloat) onFloat(); };
    closeButton.onClick = [this] { if (onClose) onClose(); };

    for (juce::Component* child : { static_cast<juce::Component*> (&scrollBar), static_cast<juce::Component*> (&filterField),
                                    static_cast<juce::Component*> (&startTimecodeField), static_cast<juce::Component*> (&sectionBox),
                                    static_cast<juce::Component*> (&rateBox), static_cast<juce::Component*> (&nameBox),
                                    static_cast<juce::Component*> (&exportButton), static_cast<juce::Component*> (&floatButton),
                                    static_cast<juce::Component*> (&closeButton) })
        addAndMakeVisible (child);
    // Added without being made visible: the one editor serves whichever cell is being edited and
    // stays hidden in between.
    addChildComponent (cellEditor);

    filterField.onTextChange = [this] { setFilterText (filterField.getText()); };
    filterField.onReturnKey = [this] { if (onDone) onDone(); };
    filterField.onEscapeKey = [this] {
        // Passing true makes the field report the change, so clearing it also clears the list's
        // filter through onTextChange.
        filterField.setText ({}, true);
        if (onDone)
            onDone();
    };
    sectionBox.onChange = [this] { sectionChosen(); };
    rateBox.onChange = [this] { rateChosen(); };
    startTimecodeField.onReturnKey = [this] {
        commitStartTimecode (true);
        if (onDone)
            onDone();
    };
    startTimecodeField.onFocusLost = [this] { commitStartTimecode(); };
    startTimecodeField.onEscapeKey = [this] {
        seenRevision = -1;
        if (onDone)
            onDone();
    };
    cellEditor.onReturnKey = [this] { commitEdit (juce::ModifierKeys::currentModifiers.isShiftDown()); };
    cellEditor.addKeyListener (&cellKeys);
    cellEditor.onEscapeKey = [this] { cancelEdit(); };
    // Hiding a focused component takes its focus away, and JUCE has cleared the visible flag by
    // then. Without this check, closing the editor to drop an edit would commit it instead.
    cellEditor.onFocusLost = [this] {
        if (cellEditor.isVisible())
            commitEdit (false);
    };
    nameBox.onShowPopup = [this] { showNameMenu(); };
    refresh();
}

// Compares only the key code, as comparing a KeyPress with returnKey directly would fail while a
// modifier is held. JUCE asks key listeners before the component itself, and returning true ends
// the key's journey there, so one press commits once.
bool MarkerListPanel::CellKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.getKeyCode() != juce::KeyPress::returnKey)
        return false;
    panel.commitEdit (key.getModifiers().isShiftDown());
    return true;
}

// cellKeys is declared after cellEditor and so is destroyed before it; the field must let go of
// the listener while it still exists.
MarkerListPanel::~MarkerListPanel()
{
    cellEditor.removeKeyListener (&cellKeys);
    scrollBar.removeListener (this);
}

// One rowHeight below titleRowY(): 40 + 26 or 72 + 26. The narrow layout starts 32 lower to make
// room for the filters' own line. These numbers, the row rectangle in resized() and the constants
// in markerListHeight() have to change together.
int MarkerListPanel::rowsTop() const
{
    return isWide() ? 66 : 98;
}

int MarkerListPanel::titleRowY() const
{
    return isWide() ? 40 : 72;
}

// Counts whole rows only and leaves 2 pixels free at the bottom. A very low panel gives 0, so
// callers that scroll by this number raise it to at least 1.
int MarkerListPanel::visibleRowCount() const
{
    return std::max (0, getHeight() - rowsTop() - 2) / rowHeight;
}

int MarkerListPanel::titleWidth() const
{
    return ceilTextWidth (Look::uiFont (13.0f, 2), "Marker list") + 2;
}

//==================================================================================================

void MarkerListPanel::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    const int strip = std::min (H, 40);
    const int buttonHeight = std::max (strip - 14, 0);
    int right = W - 8;
    // Places the buttons from the right edge inwards, each call moving right past the button and
    // its gap. At a width of 1000 the close button covers 966 to 992 and the float button 938 to
    // 964. A button with too little room left shrinks, down to 0, and never gets a negative width.
    const auto fromRight = [&right, buttonHeight] (juce::Component& c, int width, int gap) {
        const int w = std::max (std::min (width, right - 8), 0);
        c.setBounds (right - w, 7, w, buttonHeight);
        right -= w + gap;
    };
    fromRight (closeButton, 26, 2);
    fromRight (floatButton, 26, 6);
    fromRight (exportButton, exportButton.idealWidth(), 10);
    const int titleArea = titleWidth() + 110;

    juce::Rectangle<int> row = isWide() ? juce::Rectangle<int> (8 + titleArea, 7, std::max (right - 8 - titleArea, 0), buttonHeight)
                                        : juce::Rectangle<int> (8, 38, std::max (W - 16, 0), 28);
    const int A = row.getWidth();
    // 294 is the space of the parts with a fixed width: 112 + 54 + 104 and four gaps of 6. The 394
    // holds back another 100 for the filter text while the two boxes are sized. With A at 784 the
    // name box gets 150, the section box 160 and the filter 180, which together with 294 fills the
    // row exactly. In a row too short for the minimum widths, the min calls below cut the last
    // fields first.
    const int nameW = std::clamp ((A - 394) / 2, 96, 150);
    const int sectionW = std::clamp (A - 394 - nameW, 96, 160);
    const int filterW = std::clamp (A - 294 - sectionW - nameW, 60, 260);
    filterField.setBounds (row.removeFromLeft (std::min (filterW, row.getWidth())));
    row.removeFromLeft (std::min (6, row.getWidth()));
    nameBox.setBounds (row.removeFromLeft (std::min (nameW, row.getWidth())));
    row.removeFromLeft (std::min (6, row.getWidth()));
    sectionBox.setBounds (row.removeFromLeft (std::min (sectionW, row.getWidth())));
    row.removeFromLeft (std::min (6, row.getWidth()));
    rateBox.setBounds (row.removeFromLeft (std::min (112, row.getWidth())));
    row.removeFromLeft (std::min (6, row.getWidth()));
    startLabel = row.removeFromLeft (std::min (54, row.getWidth()));
    startTimecodeField.setBounds (row.removeFromLeft (std::min (104, row.getWidth())));

    const int T = rowsTop();
    scrollBar.setBounds (W < 12 ? 0 : W - 12, T, W < 12 ? W : 12, std::max (H - T, 0));
    updateScrollBar();
    // Comes after updateScrollBar(), which may change firstRow and with it the cell's position. If
    // the row is now off screen, cellBounds() is empty and the editor shrinks to nothing while
    // staying open.
    if (isEditing() && editRow.has_value())
    {
        const auto cell = cellBounds (*editRow, editColumn);
        cellEditor.setBounds (cell.getX(), cell.getY() + 1, std::max (cell.getWidth(), 0), std::max (cell.getHeight() - 2, 0));
    }
}

//==================================================================================================

void MarkerListPanel::tickEditorSelection()
{
    processor.markerListModel().tick_ids (processor.editorModel().selectedIds);
}

void MarkerListPanel::refresh()
{
    auto& model = processor.markerListModel();
    const auto& selection = processor.editorModel().selectedIds;
    if (selection != seenSelection)
    {
        seenSelection = selection;
        model.tick_ids (selection);
        // A single selected marker is brought into view, but only if it is outside the rows shown.
        // It then lands near the middle: row 40 with 8 rows visible sets firstRow to 36.
        if (selection.size() == 1)
            if (const auto r = model.row_of (selection.front()))
            {
                const int row = static_cast<int> (*r);
                const int v = std::max (1, visibleRowCount());
                if (row < firstRow || row > firstRow + v - 1)
                    firstRow = std::max (0, row - v / 2);
            }
    }
    // An edit begun on another song's marker must not land on this one's marker of the same id.
    if (isEditing() && processor.songNumber() != editSong)
        cancelEdit();
    // seenMap shares ownership of the last map, so its address cannot be reused by a new one while
    // the pointers are being compared.
    const bool mapChanged = model.map != seenMap;
    if (mapChanged)
    {
        seenMap = model.map;
        rebuildSectionChoices();
        if (isEditing() && ! model.row_of (editId).has_value())
            cancelEdit();
    }
    // Keeps repeated calls cheap. Code that needs the widgets rewritten although the model's count
    // has not moved sets seenRevision to -1 first.
    if (static_cast<std::int64_t> (model.changeCount) == seenRevision && ! mapChanged)
        return;
    // Runs before the count is recorded, so any change it makes to the model counts as seen and
    // does not cause another full pass.
    syncNameFilter();
    seenRevision = static_cast<std::int64_t> (model.changeCount);
    // Silent, because a notification would run rateChosen() and set the rate again from inside a
    // refresh.
    rateBox.setSelectedId (model.timecode.rate + 1, juce::dontSendNotification);
    // While the user is typing here, the field is left alone so that a refresh does not overwrite
    // the half-typed start.
    if (! startTimecodeField.hasKeyboardFocus (true))
        startTimecodeField.setText (utf8Text (velmora::format_time_as_timecode (0.0, model.timecode)), false);
    const bool floating = processor.markerListFloating();
    floatButton.setCaption (floating ? "Dock" : "Float");
    floatButton.setIcon (floating ? 28 : 27);
    updateScrollBar();
    repaint();
}

// Limits firstRow so that the last page stays full: 20 rows with 8 visible allow 0 to 12. With
// fewer rows than fit, the range is widened to the visible count and firstRow becomes 0. Both
// calls are silent, so they do not come back through scrollBarMoved().
void MarkerListPanel::updateScrollBar()
{
    const int n = static_cast<int> (processor.markerListModel().visible.size());
    const int v = std::max (1, visibleRowCount());
    firstRow = std::clamp (firstRow, 0, std::max (0, n - v));
    scrollBar.setRangeLimits (0.0, static_cast<double> (std::max (n, v)), juce::dontSendNotification);
    scrollBar.setCurrentRange (static_cast<double> (firstRow), static_cast<double> (v), juce::dontSendNotification);
}

// Scrolls by the least amount that shows the row: from firstRow 0 with 8 visible, row 10 sets
// firstRow to 3 and ends up as the last whole row.
void MarkerListPanel::scrollToRow (int row)
{
    const int v = std::max (1, visibleRowCount());
    if (row < firstRow)
        firstRow = row;
    else if (row >= firstRow + v)
        firstRow = row - v + 1;
    updateScrollBar();
    repaint();
}

// The bar moves in fractions, the list in whole rows. A movement that rounds to the same row
// returns early, and so leaves an open cell editor alone; a real scroll closes it and drops the
// typed text.
void MarkerListPanel::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    const int start = juce::roundToInt (newRangeStart);
    if (start == firstRow)
        return;
    firstRow = start;
    updateScrollBar();
    closeEditor();
    repaint();
}

void MarkerListPanel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f)
        return;
    // A deltaY of 0.25 moves 3 rows. Small deltas that round to 0 still move one row, so a slow
    // turn is not lost.
    const int steps = std::max (1, juce::roundToInt (std::abs (wheel.deltaY) * 12.0f));
    firstRow += wheel.deltaY > 0.0f ? -steps : steps; // a wheel turned away from the user scrolls up
    updateScrollBar();
    closeEditor();
    repaint();
}

// Empty for a row off screen, for none and for a column of width 0. One row beyond the whole ones
// is accepted, since it can be partly visible. With firstRow 5 in the wide layout, row 7 starts at
// 66 + 2 * 26 = 118.
juce::Rectangle<int> MarkerListPanel::cellBounds (int row, Column column) const
{
    const int r = row - firstRow;
    const int v = visibleRowCount();
    const int onScreen = v < 2 ? 2 : v + 1;
    if (column == none || r < 0 || r >= onScreen)
        return {};
    const auto span = columnsFor (getWidth())[static_cast<std::size_t> (column)];
    if (span.width <= 0)
        return {};
    return { span.x, rowsTop() + rowHeight * r, span.width, rowHeight };
}

// The reverse of cellBounds() for rows: y 120 in the wide layout with firstRow 5 is (120 - 66) /
// 26 + 5 = 7. The scroll bar's 12 pixels, the bottom 2 and the empty space under the last marker
// give no row.
std::optional<int> MarkerListPanel::rowAt (juce::Point<int> point) const
{
    const int T = rowsTop();
    if (point.x < 0 || point.x >= getWidth() - 12 || point.y < T || point.y >= T + std::max (0, getHeight() - T - 2))
        return std::nullopt;
    const int row = (point.y - T) / rowHeight + firstRow;
    if (row >= static_cast<int> (processor.markerListModel().visible.size()))
        return std::nullopt;
    return row;
}

// Each span includes its left edge and excludes its right, so neighbouring columns never both
// match. The margin left of x 8 gives none.
MarkerListPanel::Column MarkerListPanel::columnAt (int x) const
{
    const auto spans = columnsFor (getWidth());
    for (std::size_t i = 0; i < spans.size(); ++i)
        if (spans[i].width > 0 && x >= spans[i].x && x < spans[i].x + spans[i].width)
            return static_cast<Column> (i);
    return none;
}

//==================================================================================================

void MarkerListPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto point = e.getPosition();
    const int titleY = titleRowY();
    // Tested before the popup check, so either mouse button sorts here. Number, time, timecode and
    // bar all follow the marker's time and share one sort key; the other columns apart from name
    // only take the focus.
    if (point.y >= titleY && point.y < titleY + rowHeight)
    {
        processor.setListFocus (processor.markerListShown());
        if (onActivity)
            onActivity();
        const auto column = columnAt (point.x);
        std::optional<velmora::MarkerListColumn> key;
        if (column == number || column == time || column == timecode || column == barBeat)
            key = velmora::MarkerListColumn::byTime;
        else if (column == name)
            key = velmora::MarkerListColumn::byName;
        if (! key.has_value())
            return;
        processor.markerListModel().sort_by (*key);
        // Sorting moves other markers under the open cell, so the edit is dropped and the list
        // returns to its top.
        closeEditor();
        repaint();
        firstRow = 0;
        refresh();
        return;
    }
    if (e.mods.isPopupMenu())
    {
        processor.setListFocus (processor.markerListShown());
        if (onActivity)
            onActivity();
        if (const auto row = rowAt (point))
            showRowMenu (*row);
        return;
    }
    clickAt (point, e.mods, 1);
}

// JUCE has already delivered the presses to mouseDown() by now, so the row was selected by
// clickAt() with clicks 1 before the edit begins.
void MarkerListPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;
    clickAt (e.getPosition(), e.mods, 2);
}

// A click outside the rows only takes the list focus and leaves an open edit as it is. On a row,
// the open edit is committed without snapping before anything else changes. Only a click without
// Shift and Ctrl passes the marker's time on to selectMarkers().
void MarkerListPanel::clickAt (juce::Point<int> point, const juce::ModifierKeys& mods, int clicks)
{
    processor.setListFocus (processor.markerListShown());
    if (onActivity)
        onActivity();
    const auto row = rowAt (point);
    if (! row.has_value())
        return;
    commitEdit (false);
    tickEditorSelection();
    if (clicks >= 2)
    {
        auto column = columnAt (point.x);
        // Only name, time, timecode and note can be edited, so a double click elsewhere in the row
        // edits the name.
        if (column != time && column != timecode && column != note)
            column = name;
        beginEdit (*row, column);
        return;
    }
    auto& model = processor.markerListModel();
    const bool plain = ! mods.isShiftDown() && ! mods.isCtrlDown();
    const auto ids = model.click_row (static_cast<std::size_t> (*row), mods.isShiftDown(), mods.isCtrlDown());
    std::optional<double> t;
    // Two lookups: visible[row] gives an index into rows, which holds the markers whether or not
    // the filters show them.
    if (plain)
        t = model.rows[model.visible[static_cast<std::size_t> (*row)]].t;
    processor.selectMarkers (ids, t);
    refresh();
}

// Returning true uses the key up; false lets JUCE offer it to the parent component. Up and Down
// are used up even when there is no row to move to, and Delete even when nothing was deleted.
bool MarkerListPanel::keyPressed (const juce::KeyPress& key)
{
    tickEditorSelection();
    auto& model = processor.markerListModel();
    const bool shift = key.getModifiers().isShiftDown();
    if (key.getKeyCode() == juce::KeyPress::upKey || key.getKeyCode() == juce::KeyPress::downKey)
    {
        const auto current = model.move_current (key.getKeyCode() == juce::KeyPress::downKey ? 1 : -1, shift);
        if (! current.has_value())
            return true;
        std::optional<double> t;
        if (! shift)
            t = model.rows[model.visible[*current]].t;
        processor.selectMarkers (model.tickedIds, t);
        scrollToRow (static_cast<int> (*current));
        refresh();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::F2Key)
    {
        for (std::size_t i = 0; i < model.visible.size(); ++i)
            if (model.ticks[model.visible[i]] != 0)
            {
                // Scrolling comes first because a cell outside the visible rows has no bounds to
                // put the editor in.
                scrollToRow (static_cast<int> (i));
                beginEdit (static_cast<int> (i), name);
                return true;
            }
        return false;
    }
    if (key.getModifiers().isCtrlDown() && (key.getKeyCode() == 'A' || key.getKeyCode() == 'a'))
    {
        const auto ids = model.tick_all();
        processor.selectMarkers (ids);
        refresh();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::deleteKey || key.getKeyCode() == juce::KeyPress::backspaceKey)
    {
        deleteTicked();
        return true;
    }
    return false;
}

bool MarkerListPanel::deleteTicked()
{
    closeEditor();
    repaint();
    const bool deleted = processor.deleteSelectedMarkers();
    refresh();
    return deleted;
}

// More than a query: it commits an open edit and may change the selection. A row that is not
// ticked becomes the only selection first, while a ticked one keeps the others, so with three
// ticked the item reads "Delete 3 markers". A row out of range returns an empty list and changes
// nothing.
std::vector<juce::String> MarkerListPanel::rowMenuItems (int row)
{
    auto& model = processor.markerListModel();
    if (row < 0 || row >= static_cast<int> (model.visible.size()))
        return {};
    commitEdit (false);
    tickEditorSelection();
    if (model.ticks[model.visible[static_cast<std::size_t> (row)]] == 0)
    {
        const auto ids = model.click_row (static_cast<std::size_t> (row), false, false);
        processor.selectMarkers (ids);
        refresh();
    }
    const auto count = model.ticked_count();
    return { count == 1 ? juce::String ("Delete") : "Delete " + juce::String (static_cast<juce::int64> (count)) + " markers" };
}

void MarkerListPanel::showRowMenu (int row)
{
    const auto items = rowMenuItems (row);
    if (items.empty())
        return;
    juce::PopupMenu menu;
    juce::PopupMenu::Item item (items.front());
    item.setID (1);
    item.shortcutKeyDescription = "Delete";
    menu.addItem (item);
    // The menu answers later, when the panel may already be gone, so the callback holds a pointer
    // that turns null with it. Result 0 means the menu was dismissed.
    juce::Component::SafePointer<MarkerListPanel> safe (this);
    showMenu (std::move (menu), *this, juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(), [safe] (int result) {
        if (result == 1 && safe != nullptr)
            safe->deleteTicked();
    });
}

//==================================================================================================

void MarkerListPanel::setFilterText (const juce::String& text)
{
    if (filterField.getText() != text)
        filterField.setText (text, false);
    processor.filterList (text.toStdString());
    firstRow = 0;
    closeEditor();
    refresh();
}

// Ids 1 and 2 are the fixed choices and section i gets 10 + i, with its marker list id at the same
// index in sectionIds. The third section is therefore item 12 and sectionIds[2]. If the filtered
// section no longer exists in the new map, the filter is reset and the box returns to "Every
// section".
void MarkerListPanel::rebuildSectionChoices()
{
    auto& model = processor.markerListModel();
    sectionBox.clear (juce::dontSendNotification);
    sectionBox.addItem ("Every section", 1);
    sectionBox.addItem ("Before the first section", 2);
    sectionIds.clear();
    if (model.map != nullptr)
        for (std::size_t i = 0; i < model.map->sections.size(); ++i)
        {
            const auto& s = model.map->sections[i];
            sectionBox.addItem (s.name.empty() ? juce::String ("(no name)") : utf8Text (s.name), 10 + static_cast<int> (i));
            sectionIds.push_back (s.id);
        }
    const auto filter = model.sectionFilter;
    int selected = 1;
    if (filter.mode == 2)
        selected = 2;
    else if (filter.mode == 1)
    {
        const auto at = std::find (sectionIds.begin(), sectionIds.end(), filter.sectionId);
        if (at != sectionIds.end())
            selected = 10 + static_cast<int> (at - sectionIds.begin());
        else
            model.set_section_filter ({});
    }
    sectionBox.setSelectedId (selected, juce::dontSendNotification);
}

// Reads the ids given out by rebuildSectionChoices(). Id 1, no selection and an index past
// sectionIds all leave the filter at its default.
void MarkerListPanel::sectionChosen()
{
    const int id = sectionBox.getSelectedId();
    velmora::SectionFilter filter;
    if (id == 2)
        filter.mode = 2;
    else if (id >= 10 && id - 10 < static_cast<int> (sectionIds.size()))
        filter = { 1, sectionIds[static_cast<std::size_t> (id - 10)] };
    processor.setListSection (filter);
    firstRow = 0;
    closeEditor();
    repaint();
    refresh();
}

void MarkerListPanel::rateChosen()
{
    const int id = rateBox.getSelectedId();
    if (id < 1 || id > 7)
        return;
    processor.setTimecodeRate (id - 1, true);
    // Forces the full refresh, so the box and the start field show what the processor now holds,
    // whether or not the model's count moved.
    seenRevision = -1;
    refresh();
}

void MarkerListPanel::commitStartTimecode (bool returned)
{
    const auto& model = processor.markerListModel();
    const auto current = utf8Text (velmora::format_time_as_timecode (0.0, model.timecode));
    // Return sets the start even to the one shown, which another program may have changed.
    if (returned || startTimecodeField.getText() != current)
        (void) processor.setTimecodeStart (startTimecodeField.getText().toStdString(), true);
    // Makes refresh() write the start now in force back into the field, replacing text in another
    // form or text that was not accepted. While the field still has the focus, the typed text
    // stays.
    seenRevision = -1;
    refresh();
}

// Only the bar column's title has a tip of its own; an empty string tells JUCE to show none.
juce::String MarkerListPanel::getTooltip()
{
    const auto point = getMouseXYRelative();
    const int titleY = titleRowY();
    if (point.y >= titleY && point.y < titleY + rowHeight && columnAt (point.x) == barBeat)
        return "Bar, beat and hundredths of a beat (REAPER's Measures.Beats.100ths), not ticks";
    return {};
}

} // namespace vm_app
