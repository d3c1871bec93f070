/*
 * Checks the name filter of the marker list, first through the panel's own calls and then through
 * real clicks in its popup menu. Both routes change the visible rows in the processor's list model
 * and the caption of the filter box, and the tests compare the two. The song has 34 markers, so
 * that count means nothing is filtered out. The menu test also confirms that the menu stays open
 * between clicks and is really drawn on the screen.
 */
#include "tests/app/list/list_song.h"

#include "core/editor/editor_model.h"
#include "core/markerlist/marker_list_model.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::ListWindow;
using velmora::test::WindowDriver;
using velmora::test::WindowFixture;

TEST (ListNames, AllNamesTwiceHidesThenShowsEveryName)
{
    ListWindow w;
    EXPECT_EQ (w.panel.nameFilterBox().getText(), "All names");
    w.panel.setAllNamesShown (false);
    EXPECT_EQ (w.panel.nameFilterBox().getText(), "No names");
    EXPECT_TRUE (w.processor->markerListModel().visible.empty());
    w.panel.setAllNamesShown (true);
    EXPECT_EQ (w.panel.nameFilterBox().getText(), "All names");
    EXPECT_EQ (w.processor->markerListModel().visible.size(), 34u);
}

TEST (ListNames, UntickingAGroupWhileAllShowLeavesTheOthers)
{
    ListWindow w;
    const auto groups = w.processor->markerListModel().name_groups();
    // The first and last group must differ, or unticking one and expecting the other to stay shown
    // would contradict itself.
    ASSERT_GE (groups.size(), 2u);
    const auto before = w.processor->markerListModel().visible.size();
    w.panel.setNameGroupShown (groups.back(), false);
    EXPECT_FALSE (w.panel.isNameGroupShown (groups.back()));
    EXPECT_TRUE (w.panel.isNameGroupShown (groups.front()));
    EXPECT_LT (w.processor->markerListModel().visible.size(), before);
    EXPECT_FALSE (w.panel.isNameGroupShown ("no such group"));
    // An unknown name must leave the filter as it is; the group unticked above has to stay hidden.
    w.panel.setNameGroupShown ("no such group", true); // does nothing
    EXPECT_FALSE (w.panel.isNameGroupShown (groups.back()));
}

/** The name menu's rows, found in the menu's own window (a peer of its own). */
std::vector<juce::PopupMenu::CustomComponent*> menuRows (const juce::Component& besides)
{
    std::vector<juce::PopupMenu::CustomComponent*> rows;
    // Held in a std::function captured by reference so that it can call itself; a lambda stored
    // with auto could not do so this way. Children are visited in order, which puts the "All
    // names" row first and the last group at the back.
    std::function<void (juce::Component&)> visit = [&rows, &visit] (juce::Component& c) {
        if (auto* row = dynamic_cast<juce::PopupMenu::CustomComponent*> (&c))
            rows.push_back (row);
        for (auto* child : c.getChildren())
            visit (*child);
    };
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
    {
        auto& top = juce::ComponentPeer::getPeer (i)->getComponent();
        // Leaves out the test's own window, so that only other windows, such as the menu, are
        // searched.
        if (&top != besides.getTopLevelComponent())
            visit (top);
    }
    return rows;
}

TEST (ListNames, MenuClicksKeepTheMenuOpenAndChangeTheFilterAtOnce)
{
    ListWindow w;
    WindowDriver driver (w.panel);
    driver.click (w.panel.nameFilterBox().getBounds().getCentre().toFloat());
    // The menu opens in a window of its own, so the message loop has to run before its rows can be
    // found.
    WindowFixture::pump (300);
    auto rows = menuRows (w.panel);
    const auto groups = w.processor->markerListModel().name_groups();
    ASSERT_EQ (rows.size(), groups.size() + 1) << "All names and one row a group";

    // Untick the last group: its rows go, the menu stays.
    WindowDriver (*rows.back()).click (rows.back()->getLocalBounds().getCentre().toFloat());
    WindowFixture::pump (100);
    EXPECT_LT (w.processor->markerListModel().visible.size(), 34u);
    // The rows are looked up again after each click rather than reusing pointers from before it.
    rows = menuRows (w.panel);
    ASSERT_EQ (rows.size(), groups.size() + 1) << "the menu stays open";
    const auto screen = WindowFixture::captureScreen();
    ASSERT_TRUE (screen.isValid());
    // Compares one pixel of the screen capture with the same point of the menu drawn off screen.
    // The centre is in screen coordinates, so it is converted to the menu window's own for the
    // second reading. Equal colours mean the menu is visible there and not hidden behind another
    // window.
    const auto centre = rows.front()->getScreenBounds().getCentre();
    const auto own = rows.front()->getTopLevelComponent()->createComponentSnapshot (
        rows.front()->getTopLevelComponent()->getLocalBounds(), true, 1.0f);
    const auto local = rows.front()->getTopLevelComponent()->getLocalPoint (nullptr, centre);
    EXPECT_EQ (velmora::test::hexOf (velmora::test::pixelAt (screen, centre.x, centre.y)),
               velmora::test::hexOf (velmora::test::pixelAt (own, local.x, local.y)))
        << "the menu is on the screen";

    // All names with a filter set: every name; again: no name.
    WindowDriver (*rows.front()).click (rows.front()->getLocalBounds().getCentre().toFloat());
    WindowFixture::pump (60);
    EXPECT_EQ (w.panel.nameFilterBox().getText(), "All names");
    rows = menuRows (w.panel);
    ASSERT_FALSE (rows.empty());
    WindowDriver (*rows.front()).click (rows.front()->getLocalBounds().getCentre().toFloat());
    WindowFixture::pump (60);
    EXPECT_EQ (w.panel.nameFilterBox().getText(), "No names");
    EXPECT_TRUE (w.processor->markerListModel().visible.empty());
    // The menu stays open after clicks, so it has to be closed here, and the loop pumped, before
    // the list window it belongs to goes away.
    juce::PopupMenu::dismissAllActiveMenus();
    WindowFixture::pump (60);
}

} // namespace
