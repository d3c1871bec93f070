/*
 * Edits one cell of the list in place with a single text field laid over it. beginEdit notes the
 * row, column, marker id and starting text and shows the field; commitEdit turns the typed text
 * into a model command and runs it through the processor, while cancelEdit drops it. The field's
 * visibility is what says that an edit is open, so each way of ending one tests it first and a
 * second call does nothing.
 */
#include "app/list/MarkerListPanel.h"

#include "app/look/ColourHelpers.h"
#include "app/look/TextMeasures.h"
#include "app/processor/Processor.h"
#include "core/editor/editor_model.h"
#include "core/markerlist/marker_list_model.h"

namespace vm_app
{

namespace
{

// These are the columns that commitEdit can turn into a command.
bool editable (MarkerListPanel::Column column)
{
    return column == MarkerListPanel::name || column == MarkerListPanel::time || column == MarkerListPanel::timecode
           || column == MarkerListPanel::note;
}

} // namespace

bool MarkerListPanel::isEditing() const
{
    return cellEditor.isVisible();
}

// The row counts visible rows, not model rows: with visible = { 2, 5 }, row 1 reads rows[5]. A row
// out of range gives an empty text.
juce::String MarkerListPanel::cellText (int row, Column column) const
{
    const auto& model = processor.markerListModel();
    if (row < 0 || row >= static_cast<int> (model.visible.size()))
        return {};
    const auto& r = model.rows[model.visible[static_cast<std::size_t> (row)]];
    switch (column)
    {
        case number: return juce::String (static_cast<juce::int64> (r.number));
        case name: return utf8Text (r.name);
        case time: return utf8Text (r.timeText);
        case timecode: return utf8Text (r.timecodeText);
        case barBeat: return utf8Text (r.barBeatText);
        case section: return utf8Text (r.sectionName);
        case colour: return r.colour.empty() ? juce::String ("None") : colourName (utf8Text (r.colour));
        case note: return utf8Text (r.note);
        case source: return utf8Text (r.sourceLabel);
        case none: break;
    }
    return {};
}

void MarkerListPanel::beginEdit (int row, Column column)
{
    const auto& model = processor.markerListModel();
    if (row < 0 || row >= static_cast<int> (model.visible.size()) || ! editable (column))
        return;
    // Scrolls first, so that cellBounds below is asked once the list has moved.
    scrollToRow (row);
    editRow = row;
    editColumn = column;
    // The row number can come to mean another marker while the field is open; the id finds the
    // right one again in commitEdit.
    editId = model.rows[model.visible[static_cast<std::size_t> (row)]].id;
    editStartText = cellText (row, column);
    editSong = processor.songNumber();
    cellEditor.setText (editStartText, false);
    const auto cell = cellBounds (row, column);
    cellEditor.setBounds (cell.getX(), cell.getY() + 1, std::max (cell.getWidth(), 0), std::max (cell.getHeight() - 2, 0));
    cellEditor.setVisible (true);
    cellEditor.toFront (false);
    // JUCE expects a component to be on screen when it grabs the focus.
    if (isShowing())
        cellEditor.grabKeyboardFocus();
    repaint();
}

// Ends the edit without using its text. The visibility test lets onDone run once per edit, even if
// hiding the field calls back in here.
void MarkerListPanel::closeEditor()
{
    if (! cellEditor.isVisible())
        return;
    cellEditor.setVisible (false);
    editRow.reset();
    editColumn = none;
    if (onDone)
        onDone();
}

void MarkerListPanel::cancelEdit()
{
    if (! cellEditor.isVisible())
        return;
    closeEditor();
    repaint();
}

void MarkerListPanel::commitEdit (bool snap)
{
    if (! cellEditor.isVisible() || ! editRow.has_value())
        return;
    const auto text = cellEditor.getText().toStdString();
    const auto column = editColumn;
    auto& model = processor.markerListModel();
    // Empty when the marker has gone in the meantime; the edit then closes without a command.
    const auto row = model.row_of (editId);
    // Hidden first, so the focus loss that hiding causes finds the edit closed.
    cellEditor.setVisible (false);
    editRow.reset();
    editColumn = none;
    if (row.has_value())
    {
        std::optional<velmora::Command> command;
        if (column == name)
            command = model.rename_command (*row, text);
        else if (column == note)
            command = model.note_command (*row, text);
        else if (snap || juce::String (text) != editStartText)
        {
            // Reached for the two time columns. Unchanged text is skipped, so opening and closing
            // a cell cannot move a marker to the value its displayed text parses to. With snap
            // even unchanged text goes through, so a marker can be snapped where it stands.
            std::function<double (double)> snapper;
            if (snap)
                snapper = [this] (double t) { return processor.editorModel().snap (t, false).time; };
            auto typed = model.time_command (*row, text, snapper);
            // A refused time is explained in the status line, and the field closes all the same.
            if (! typed.refusal.empty())
                processor.setStatus (utf8Text (typed.refusal));
            command = std::move (typed.command);
        }
        if (command.has_value())
            processor.run (*command, velmora::AddedAt::editor, false);
    }
    if (onDone)
        onDone();
    refresh();
    repaint();
}

} // namespace vm_app
