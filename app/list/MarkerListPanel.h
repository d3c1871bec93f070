#pragma once

// The marker list: the open song's markers as a table, docked under the timeline or in a window
// of its own. A view over the processor's marker list model: rows, order, ticks, filters, sort
// and timecode settings live there; the panel draws them, turns clicks, keys and widget changes
// into model and processor calls, and edits a name, time or note in place.

#include "app/look/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora
{
struct BeatMap;
}

namespace vm_app
{

class Processor;

/** The docked list's height for rows (clamped to 4..max(maxRows, 4)) at width: 26 a row plus
    104, or plus 72 when the width is 960 or more (the filters then share the title strip). */
[[nodiscard]] int markerListHeight (int rows, int width, int maxRows);

class MarkerListPanel : public juce::Component,
                        public juce::TooltipClient,
                        private juce::ScrollBar::Listener
{
public:
    enum Column
    {
        number = 0, name = 1, time = 2, timecode = 3, barBeat = 4, section = 5, colour = 6, note = 7, source = 8, none = 9
    };

    /** A choice box whose popup is the owner's own menu (the name filter's tick rows). */
    class TickListBox : public juce::ComboBox
    {
    public:
        TickListBox();
        std::function<void()> onShowPopup;
        void showPopup() override;
    };

    /** The columns' x and width for a panel width; a width of 0 means not shown. */
    struct ColumnSpan
    {
        int x = 0;
        int width = 0;
    };
    [[nodiscard]] static std::array<ColumnSpan, 9> columnsFor (int panelWidth);

    explicit MarkerListPanel (Processor& processor);
    ~MarkerListPanel() override;

    /** Set by the owner; each is called only when set. */
    std::function<void()> onExport, onClose, onFloat, onDone, onActivity;

    /** Brings the panel up to date with the model and the processor. */
    void refresh();
    void scrollToRow (int row);
    [[nodiscard]] juce::Rectangle<int> cellBounds (int row, Column column) const;
    [[nodiscard]] std::optional<int> rowAt (juce::Point<int> point) const;
    [[nodiscard]] Column columnAt (int x) const;
    /** A click with clicks 1 or 2, as the mouse gives it; the script runner calls it too. */
    void clickAt (juce::Point<int> point, const juce::ModifierKeys& mods, int clicks);
    bool keyPressed (const juce::KeyPress& key) override;
    /** Closes an open cell without committing, then deletes the ticked shown markers. */
    bool deleteTicked();
    void showRowMenu (int row);
    [[nodiscard]] std::vector<juce::String> rowMenuItems (int row);
    void setFilterText (const juce::String& text);

    // Cell editing
    [[nodiscard]] bool isEditing() const;
    void beginEdit (int row, Column column);
    void commitEdit (bool snap);
    void cancelEdit();
    [[nodiscard]] juce::String cellText (int row, Column column) const;
    [[nodiscard]] juce::TextEditor& cellEditorField() noexcept { return cellEditor; }

    // The name filter
    void showNameMenu();
    [[nodiscard]] juce::PopupMenu nameMenu();
    void syncNameFilter();
    [[nodiscard]] bool isNameGroupShown (const std::string& key) const;
    void setNameFilter (const std::optional<std::vector<std::string>>& keys);
    void setAllNamesShown (bool filterSet);
    void setNameGroupShown (const std::string& key, bool shown);
    [[nodiscard]] TickListBox& nameFilterBox() noexcept { return nameBox; }

    [[nodiscard]] int firstVisibleRow() const noexcept { return firstRow; }
    [[nodiscard]] int visibleRowCount() const;
    [[nodiscard]] int rowsTop() const;
    [[nodiscard]] bool isWide() const noexcept { return getWidth() >= 960; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    juce::String getTooltip() override;

private:
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;
    void updateScrollBar();
    void rebuildSectionChoices();
    void sectionChosen();
    void rateChosen();
    /** Takes the start field's text when it differs from the start shown, or when returned (the
        user pressed Return) even when it does not. */
    void commitStartTimecode (bool returned = false);
    /** Hides the cell editor without a command and calls onDone. */
    void closeEditor();
    void tickEditorSelection();
    [[nodiscard]] int titleRowY() const;
    [[nodiscard]] int titleWidth() const;
    void paintRows (juce::Graphics&);
    void paintTitles (juce::Graphics&);

    /** Shift+Return, which the text field does not take as Return, commits with snapping. */
    struct CellKeys : juce::KeyListener
    {
        explicit CellKeys (MarkerListPanel& owner) : panel (owner) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
        MarkerListPanel& panel;
    };

    Processor& processor;
    juce::ScrollBar scrollBar { true };
    juce::TextEditor filterField, startTimecodeField, cellEditor;
    juce::ComboBox sectionBox, rateBox;
    TickListBox nameBox;
    std::vector<std::string> nameGroups;
    std::vector<std::string> sortedNameGroups; ///< nameGroups in byte order, searched by every row of the name menu
    IconButton exportButton { "Export", 26, "Export" };
    IconButton floatButton { "Float", 27 };
    IconButton closeButton { "Close", 29 };
    int firstRow = 0;

    std::optional<int> editRow;
    Column editColumn = none;
    std::int64_t editId = 0;
    juce::String editStartText;
    std::uint64_t editSong = 0; ///< the processor's song number when the edit began

    juce::Rectangle<int> startLabel;
    std::int64_t seenRevision = -1;
    std::shared_ptr<const velmora::BeatMap> seenMap;
    std::vector<std::int64_t> seenSelection;
    std::vector<std::int64_t> sectionIds;
    CellKeys cellKeys { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerListPanel)
};

} // namespace vm_app
