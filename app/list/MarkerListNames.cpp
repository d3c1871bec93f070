/*
 * Builds the menu that filters the list by name group and applies its ticks. The model's filter is
 * the one source of truth: no filter shows every group, a list shows the groups in it, and an
 * empty list shows none. The menu's rows ask for their tick each time they paint, and a click
 * changes the filter through setNameFilter and repaints all rows, since one click can change
 * several ticks.
 */
#include "app/list/MarkerListPanel.h"

#include "app/look/Cards.h"
#include "app/look/Look.h"
#include "app/look/PopupMenus.h"
#include "app/look/TextMeasures.h"
#include "app/processor/Processor.h"
#include "core/markerlist/marker_list_model.h"
#include "core/markerlist/name_groups.h"

#include <algorithm>
#include <cmath>

namespace vm_app
{

namespace
{

/** One row of the name menu: a click ticks or unticks it and leaves the menu open. */
class TickRow : public juce::PopupMenu::CustomComponent
{
public:
    // Passing false tells JUCE not to trigger the item by itself, which would close the menu;
    // mouseUp handles the click instead.
    TickRow (juce::String rowText, std::function<bool()> isTicked, std::function<void()> clicked)
        : juce::PopupMenu::CustomComponent (false), text (std::move (rowText)), ticked (std::move (isTicked)),
          onClick (std::move (clicked))
    {
    }

    void getIdealSize (int& idealWidth, int& idealHeight) override
    {
        // paint leaves the text 48 pixels less than the row's width, so a text of 100 asks for 152
        // and gets 104, a little slack against squeezing.
        idealWidth = ceilTextWidth (Look::uiFont (12.0f, 0), text) + 52;
        idealHeight = 26;
    }

    void paint (juce::Graphics& g) override
    {
        const auto bounds = getLocalBounds();
        const juce::Rectangle<int> inner (bounds.getX() + 4, bounds.getY() + 1, std::max (bounds.getWidth() - 8, 0),
                                          std::max (bounds.getHeight() - 2, 0));
        const bool hot = isItemHighlighted();
        if (hot)
        {
            g.setColour (juce::Colour (0xff2e333du));
            g.fillRoundedRectangle (inner.toFloat(), 4.0f);
        }
        // The tick box wants 14 pixels inside margins of 8. In a narrower row it moves left by
        // half of what is missing: an inner width of 24 leaves 8, so 6 are missing and the box
        // shifts by 3.
        const int missing = std::max (0, 14 - (inner.getWidth() - 16));
        const float boxX = static_cast<float> (inner.getX() + 8) - static_cast<float> (missing) / 2.0f;
        paintTick (g, { boxX, inner.getCentreY() - 7.0f, 14.0f, 14.0f }, ticked(), hot, true);
        g.setColour (juce::Colour (0xffe3e6ecu));
        g.setFont (Look::uiFont (12.0f, 0));
        g.drawFittedText (text, inner.getX() + 32, inner.getY(), std::max (inner.getWidth() - 40, 0), inner.getHeight(),
                          juce::Justification::centredLeft, 1);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        // JUCE sends the release to the row where the press began, so dragging off the row before
        // letting go cancels the click.
        if (getLocalBounds().contains (e.getPosition()))
            onClick();
    }

private:
    juce::String text;
    std::function<bool()> ticked;
    std::function<void()> onClick;
};

} // namespace

// Keeps the groups twice: in the model's order for the menu, and sorted for the binary search in
// isNameGroupShown.
void MarkerListPanel::syncNameFilter()
{
    const auto& model = processor.markerListModel();
    nameGroups = model.name_groups();
    sortedNameGroups = nameGroups;
    std::sort (sortedNameGroups.begin(), sortedNameGroups.end());
    const auto label = utf8Text (velmora::name_filter_label (model.nameFilter));
    // Set without a notification, so updating the label does not look like a choice by the user.
    if (nameBox.getText() != label)
        nameBox.setText (label, juce::dontSendNotification);
}

// Looks in the groups noted by the last syncNameFilter; a key that is not among them counts as not
// shown, even without a filter.
bool MarkerListPanel::isNameGroupShown (const std::string& key) const
{
    if (! std::binary_search (sortedNameGroups.begin(), sortedNameGroups.end(), key))
        return false;
    // The model keeps its filter sorted.
    const auto& filter = processor.markerListModel().nameFilter;
    return ! filter.has_value() || std::binary_search (filter->begin(), filter->end(), key);
}

void MarkerListPanel::setNameFilter (const std::optional<std::vector<std::string>>& keys)
{
    processor.setListNameFilter (keys);
    // The filtered list may be shorter than the old scroll position, so it starts again at the
    // top.
    firstRow = 0;
    // Drops an open edit without committing it, as the new filter may hide its row.
    closeEditor();
    refresh();
}

// Takes the present state, not the wanted one: with a filter set it is removed and all names show;
// with none set an empty list hides them all.
void MarkerListPanel::setAllNamesShown (bool filterSet)
{
    if (filterSet)
        setNameFilter (std::nullopt);
    else
        setNameFilter (std::vector<std::string> {});
}

void MarkerListPanel::setNameGroupShown (const std::string& key, bool shown)
{
    const auto& model = processor.markerListModel();
    const auto groups = model.name_groups();
    if (std::find (groups.begin(), groups.end(), key) == groups.end())
        return;
    // No filter stands for all groups, so it is written out before one is taken away: unticking B
    // among A, B and C leaves A and C.
    auto keys = model.nameFilter.value_or (groups);
    // Removed even when it is to be shown, so that adding it below cannot make a duplicate.
    keys.erase (std::remove (keys.begin(), keys.end(), key), keys.end());
    if (shown)
        keys.push_back (key);
    setNameFilter (keys);
}

juce::PopupMenu MarkerListPanel::nameMenu()
{
    refresh();
    syncNameFilter();
    juce::PopupMenu menu;
    // The menu owns the rows, and these pointers turn null when it deletes them. The click
    // callbacks share the list, which keeps it alive after this method returns.
    auto rows = std::make_shared<std::vector<juce::Component::SafePointer<juce::Component>>>();
    // The menu can still be open when the panel is destroyed, so the callbacks test this pointer
    // before using the panel.
    juce::Component::SafePointer<MarkerListPanel> safe (this);
    const auto repaintAll = [rows] {
        for (auto& row : *rows)
            if (row != nullptr)
                row->repaint();
    };
    const auto add = [&menu, rows] (int id, std::unique_ptr<TickRow> row) {
        // The raw pointer has to be noted before the row is moved into the menu.
        rows->push_back (row.get());
        menu.addCustomItem (id, std::move (row), nullptr, {});
    };
    add (1, std::make_unique<TickRow> (
                "All names", [safe] { return safe != nullptr && ! safe->processor.markerListModel().nameFilter.has_value(); },
                [safe, repaintAll] {
                    if (safe == nullptr)
                        return;
                    safe->setAllNamesShown (safe->processor.markerListModel().nameFilter.has_value());
                    repaintAll();
                }));
    if (! nameGroups.empty())
        menu.addSeparator();
    int id = 2;
    for (const auto& key : nameGroups)
        add (id++, std::make_unique<TickRow> (
                       utf8Text (velmora::name_group_label (key)), [safe, key] { return safe != nullptr && safe->isNameGroupShown (key); },
                       [safe, key, repaintAll] {
                           if (safe == nullptr)
                               return;
                           // Reads the state at the moment of the click, not when the menu was
                           // built, because earlier clicks in the same open menu may have changed
                           // it.
                           safe->setNameGroupShown (key, ! safe->isNameGroupShown (key));
                           repaintAll();
                       }));
    return menu;
}

void MarkerListPanel::showNameMenu()
{
    juce::Component::SafePointer<MarkerListPanel> safe (this);
    // The result is ignored because the rows have already acted on their clicks; the callback only
    // tells the box that its popup is gone.
    showMenu (nameMenu(), *this,
              juce::PopupMenu::Options().withTargetComponent (&nameBox).withMinimumWidth (nameBox.getWidth()).withStandardItemHeight (26),
              [safe] (int) {
                  if (safe != nullptr)
                      safe->nameBox.hidePopup();
              });
}

} // namespace vm_app
