// The timeline's right-click menus, the inline name editor that renames a marker or a section
// in place, and the tooltip that names what lies under the pointer.

#include "app/look/ColourHelpers.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"
#include "app/look/PopupMenus.h"
#include "app/look/TempoMenu.h"
#include "app/timeline/TimelineDrawing.h"
#include "app/timeline/TimelineView.h"

#include "app/processor/Processor.h"
#include "core/editor/editor_model.h"
#include "core/text/clock_text.h"

#include <algorithm>

namespace vm_app
{

namespace
{

// The section menu's colour items take ids from 100, in the swatches' order.
constexpr int firstColourId = 100;

juce::String nameOrPlaceholder (const std::string& name)
{
    return name.empty() ? juce::String ("(no name)") : juce::String::fromUTF8 (name.c_str());
}

juce::String clockText (double t) { return juce::String::fromUTF8 (velmora::format_clock (t, 2).c_str()); }

} // namespace

//==================================================================================================
juce::PopupMenu TimelineView::sectionMenu (juce::Point<float> position) const
{
    // Item ids are a contract with sectionMenuChosen: 1 to 6 are section actions, 7 and 8 the
    // analysis items, 99 and up the colours. The tempo items join the same menu at the end, and
    // their ids are tried first there, so an id added here must not be one that runTempoMenuItem
    // accepts.
    const auto& m = model();
    const auto index = m.section_at_x (position.x);
    juce::PopupMenu menu;
    if (index)
    {
        menu.addItem (1, "Rename");
        juce::PopupMenu colours;
        // sectionMenuChosen accepts colour ids up to 107, which covers eight swatches. A longer
        // swatch list needs that limit raised too.
        for (std::size_t i = 0; i < markerSwatches.size(); ++i)
            colours.addColouredItem (firstColourId + static_cast<int> (i), markerSwatches[i].name,
                                     colourFromHex (markerSwatches[i].hex, palette::text));
        colours.addItem (99, "No colour");
        menu.addSubMenu ("Colour", colours);
        // Split acts at the playhead, wherever it is: the add-section command refuses in its own
        // words where no section can start there.
        menu.addItem (2, "Split at the playhead");
        // Greyed out on the last section, which has nothing to merge with: with three sections,
        // index 2 gives 3 < 3, which is false.
        menu.addItem (3, "Merge with the next section", *index + 1 < m.sections.size());
        menu.addItem (4, "Delete");
        menu.addSeparator();
        menu.addItem (6, "Loop this section");
        menu.addSeparator();
    }
    menu.addItem (5, "New section from here");
    menu.addSeparator();
    menu.addItem (7, "Detect sections", processor.canDetectSections());
    menu.addItem (8, "Re-analyse the song", processor.canReanalyse (nullptr));
    menu.addSeparator();
    fillTempoMenu (menu, processor);
    return menu;
}

void TimelineView::showSectionMenu (juce::Point<float> position)
{
    // The time and the section's id are taken now, before the menu opens, because the answer
    // arrives later through a callback. An id still finds the same section if the list has shifted
    // by then, which an index would not.
    const auto& m = model();
    const double t = m.time_at_x (position.x);
    std::optional<std::int64_t> sectionId;
    if (const auto index = m.section_at_x (position.x))
        sectionId = m.sections[*index].id;
    // The timeline may be deleted while the menu is open. The safe pointer then turns null and the
    // answer is dropped; id 0 means the menu was dismissed without a choice.
    juce::Component::SafePointer<TimelineView> safe (this);
    showMenu (sectionMenu (position), *this, juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
              [safe, sectionId, t] (int id)
              {
                  if (safe != nullptr && id != 0)
                      safe->sectionMenuChosen (id, sectionId, t);
              });
}

void TimelineView::showTempoMenu()
{
    juce::Component::SafePointer<TimelineView> safe (this);
    showMenu (*tempoMenu (processor), *this, juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
              [safe] (int id)
              {
                  if (safe != nullptr && id != 0 && runTempoMenuItem (safe->processor, id))
                      safe->repaint();
              });
}

void TimelineView::sectionMenuChosen (int id, std::optional<std::int64_t> sectionId, double t)
{
    // The tempo items get the first look at the id. A true result means the choice was one of
    // theirs and has been dealt with, so nothing below may act on it as well.
    if (runTempoMenuItem (processor, id))
    {
        repaint();
        return;
    }
    if (id == 7 || id == 8)
    {
        if (id == 7)
            processor.detectSections();
        else
            processor.reanalyse();
        repaint();
        return;
    }
    // Id 99 leaves the colour empty, which is how "No colour" reaches the command. Higher ids
    // index the swatches, so 103 picks markerSwatches[3]. Without a section the id falls through
    // to the last test and does nothing there.
    if (id >= 99 && id <= 107 && sectionId)
    {
        std::optional<std::string> colour;
        if (id >= firstColourId)
            colour = markerSwatches[static_cast<std::size_t> (id - firstColourId)].hex;
        runCommand (velmora::RecolourSection { *sectionId, colour });
        repaint();
        return;
    }
    // Menu ids 1 to 6 become enum values 0 to 5 by a plain cast. The order of SectionAction and
    // the ids in sectionMenu must therefore change together.
    if (id >= 1 && id <= 6)
        runSectionAction (static_cast<SectionAction> (id - 1), sectionId, t);
}

void TimelineView::runSectionAction (SectionAction action, std::optional<std::int64_t> sectionId, double t)
{
    auto& m = model();
    // The model builds commands as optionals, and an empty one means there is nothing to run.
    const auto run = [this] (const std::optional<velmora::Command>& command)
    {
        if (command)
            runCommand (*command);
    };
    switch (action)
    {
        case rename:
            if (sectionId)
                beginSectionRename (*sectionId);
            break;
        // Splitting and adding use the same command and differ in the time: the playhead here, the
        // time under the right-click for newSectionHere.
        case splitAtPlayhead: run (m.add_section_command (m.playhead, false)); break;
        case mergeWithNext:
            if (sectionId)
                run (m.merge_with_next_command (*sectionId));
            break;
        case remove:
            if (sectionId)
                run (m.delete_section_command (*sectionId));
            break;
        case newSectionHere: run (m.add_section_command (t, false)); break;
        case loopSection:
            if (sectionId)
            {
                // The section becomes the selection before looping is switched on; setLoop itself
                // is not told which section is meant.
                m.select_section (*sectionId);
                processor.setLoop (true);
            }
            break;
    }
    repaint();
}

//==================================================================================================
void TimelineView::setupNameEditor()
{
    nameEditor.setFont (Look::uiFont (11.5f, 1));
    nameEditor.setColour (juce::TextEditor::backgroundColourId, palette::window);
    nameEditor.setColour (juce::TextEditor::textColourId, palette::text);
    nameEditor.setColour (juce::TextEditor::outlineColourId, palette::accent);
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, palette::accent);
    // Return and loss of focus both commit, Escape discards. Closing the editor can itself cause a
    // focus loss, which is harmless because commitRename returns at once when the editor is
    // hidden.
    nameEditor.onReturnKey = [this] { commitRename(); };
    nameEditor.onEscapeKey = [this] { cancelRename(); };
    nameEditor.onFocusLost = [this] { commitRename(); };
    addChildComponent (nameEditor);
    // The model has no fonts of its own here, so it is handed a function that measures flag text
    // with the font used for drawing.
    model().set_text_measurer (&TimelineView::measureFlagText);
}

double TimelineView::measureFlagText (std::string_view text)
{
    // A string_view need not end in a null byte, so its length is passed along. The result is the
    // text's width plus 4 pixels of room.
    return Look::uiFont (11.5f, 1).getStringWidthFloat (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()))) + 4.0;
}

void TimelineView::beginMarkerRename (std::int64_t markerId)
{
    const auto& m = model();
    if (const auto index = m.marker_index (markerId))
    {
        const auto& marker = m.shownMarkers[*index];
        // openRename clears both rename ids through cancelRename, so the id must be stored after
        // it. Set earlier, it would be wiped and the commit would find nothing to rename.
        openRename (marker.t, rowLayout().markers, marker.name);
        renameMarkerId = markerId;
    }
}

void TimelineView::beginSectionRename (std::int64_t sectionId)
{
    const auto& m = model();
    if (const auto index = m.section_index (sectionId))
    {
        const auto& section = m.sections[*index];
        openRename (section.start, rowLayout().sections, section.name);
        renameSectionId = sectionId;
    }
}

void TimelineView::openRename (double t, juce::Rectangle<int> band, const std::string& name)
{
    // Closes an open rename without committing it, so that at most one of the two ids is set at a
    // time.
    cancelRename();
    const int w = std::min (240, getWidth());
    // Keeps the whole editor inside the view. In a view 1000 wide the editor is 240 wide and
    // starts at 760 at most, so an item at 900 opens it at 760. In a view narrower than 240 it
    // takes the full width and starts at 0.
    const int x = std::clamp (roundEven (model().x_of_time (t)), 0, std::max (0, getWidth() - w));
    // Remembers which song the rename belongs to; commitRename and paint compare it with the
    // current number.
    renameSongRevision = processor.songNumber();
    nameEditor.setBounds (x, band.getY(), w, band.getHeight());
    nameEditor.setText (juce::String::fromUTF8 (name.c_str()), juce::dontSendNotification);
    nameEditor.setVisible (true);
    if (isShowing())
        nameEditor.grabKeyboardFocus();
    nameEditor.selectAll();
}

void TimelineView::commitRename()
{
    if (! nameEditor.isVisible())
        return;
    // A rename belongs to the song it was opened on: ids repeat across songs, so once another
    // song came in the name would land on the wrong item.
    if (renameSongRevision != processor.songNumber())
    {
        cancelRename();
        return;
    }
    const std::string text = nameEditor.getText().toStdString();
    // The ids are taken out before cancelRename, which zeroes them. The editor is closed before
    // the command runs, so a focus loss on the way cannot commit the same name twice.
    const auto markerId = std::exchange (renameMarkerId, 0);
    const auto sectionId = std::exchange (renameSectionId, 0);
    cancelRename();
    const auto& m = model();
    std::optional<velmora::Command> command;
    if (markerId != 0)
        command = m.rename_marker_command (markerId, text);
    else if (sectionId != 0)
        command = m.rename_section_command (sectionId, text);
    if (command)
        runCommand (*command);
    repaint();
}

void TimelineView::cancelRename()
{
    // The ids are cleared even when the editor is already hidden, so no stale id outlives a
    // rename.
    renameMarkerId = 0;
    renameSectionId = 0;
    if (! nameEditor.isVisible())
        return;
    // Asked before hiding, because a hidden component gives up its focus. The parent receives
    // focus only if the editor held it, so a cancel never steals it from elsewhere.
    const bool hadFocus = nameEditor.hasKeyboardFocus (true);
    nameEditor.setVisible (false);
    if (hadFocus && isShowing())
        if (auto* parent = getParentComponent())
            parent->grabKeyboardFocus();
}

//==================================================================================================
juce::String TimelineView::getTooltip() { return tooltipAt (getMouseXYRelative()); }

juce::String TimelineView::tooltipAt (juce::Point<int> position) const
{
    const auto& m = model();
    if (m.view == nullptr)
        return {};
    const double x = position.x;
    switch (targetAt (position))
    {
        case sections:
            for (const auto& s : m.sections)
                if (m.x_of_time (s.start) <= x && x < m.x_of_time (s.end))
                    return nameOrPlaceholder (s.name) + " (" + clockText (s.start) + " to " + clockText (s.end) + ")";
            return {};
        case bar:
            if (! m.view->bars.empty() && m.view->bars.front().number > 1 && m.time_at_x (x) < m.view->bars.front().start)
                return "Lead-in (before the first downbeat)";
            return {};
        case markers:
            for (const auto& flag : m.marker_flags())
            {
                if (flag.first >= m.shownMarkers.size())
                    continue;
                // A lone flag of kind 1 is at most 10 pixels wide, the same cap paintOverlays
                // applies while dragging.
                const double width = flag.kind == 1 && flag.more == 0 ? std::min (10.0, flag.width) : flag.width;
                const double boxLeft = flag.left ? flag.x - width : flag.x;
                // The hit range is the flag's box plus 3 pixels on each side of its line. For a
                // line at 100 and a width of 40, a box on the right answers from 97 up to 140, a
                // box on the left from 60 up to 103.
                const double from = std::min (flag.x - 3.0, boxLeft);
                const double to = std::max (flag.x + 3.0, boxLeft + width);
                if (x < from || x >= to)
                    continue;
                // A flag stands for the markers from first to first + more, cut at the end of the
                // list. With first 4, more 2 and representative 5, marker 5 gives the name and
                // time, and 4 and 6 are listed as the others. A representative outside the range
                // is replaced by the first marker.
                const auto last = std::min<std::uint64_t> (flag.first + flag.more, m.shownMarkers.size() - 1);
                const auto shownIndex = flag.representative <= last && flag.representative >= flag.first ? flag.representative : flag.first;
                const auto& shown = m.shownMarkers[shownIndex];
                juce::String text = nameOrPlaceholder (shown.name);
                if (flag.more > 0)
                {
                    juce::StringArray others;
                    for (auto k = flag.first; k <= last; ++k)
                        if (k != shownIndex)
                            others.add (nameOrPlaceholder (m.shownMarkers[k].name));
                    text << " and " << juce::String (flag.more) << " more at this place: " << others.joinIntoString (", ");
                }
                return text + " (" + clockText (shown.t) + ")";
            }
            return {};
        default: return {};
    }
}

} // namespace vm_app
