/*
 * Drives the timeline with real mouse and key input in a window and checks what each gesture does
 * to the song, the edit history and the screen. Positions follow from the view's scale of 82.5 px
 * a second, so a pixel can be turned into a time by hand. The history is read by undoing and
 * redoing everything, which makes each check of labels a check that the edits survive the round
 * trip too. The menu tests partly skip the mouse and hand a command number straight to the view.
 */
#include "tests/app/processor/test_song.h"
#include "tests/app/timeline/timeline_song.h"

#include "core/editor/editor_model.h"
#include "tests/support/window_driver.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::hexOf;
using velmora::test::pixelAt;
using velmora::test::TimelineWindow;
using velmora::test::WindowDriver;
using velmora::test::WindowFixture;

// Heights inside two bands: the song band starts at 102, and the marker flags lie between 78 and
// 102.
constexpr float songY = 150.0f;
constexpr float flagY = 90.0f;

/** The labels of the edits the history holds, newest first, taken back and made again. */
std::vector<std::string> editLabels (vm_app::Processor& processor)
{
    std::vector<std::string> labels;
    // The history gives only its newest label, so the list is made by undoing until the label is
    // empty. The song is changed on the way and must be restored before returning.
    while (! processor.editHistory().undo_label().empty())
    {
        labels.push_back (processor.editHistory().undo_label());
        processor.undo();
    }
    // Redoes to the very end, which puts the song back as the edits left it; the tests go on using
    // it afterwards.
    while (processor.redo())
    {
    }
    return labels;
}

// Looks a marker up by id in the song as it is now, so a rename, an undo or a new song shows at
// once. An id that is not there gives "(gone)" and fails the comparison with a readable text.
std::string markerName (vm_app::Processor& processor, std::int64_t id)
{
    for (const auto& cue : processor.currentSong().first->map->cues)
        if (cue.id == id)
            return cue.name;
    return "(gone)";
}

TEST (TimelineGestures, AClickMovesThePlayheadAndSelectsItsBar)
{
    TimelineWindow w;
    WindowDriver driver (w.view);
    driver.click ({ 990.0f, songY });
    w.refresh();
    // 990 / 82.5 = 12 s, the start of a bar.
    EXPECT_NEAR (w.processor->editorModel().playhead, 12.0, 1e-9);
    const auto screen = WindowFixture::captureScreen();
    // The playhead is two columns wide and straddles 990, so both 989 and 990 carry its colour.
    EXPECT_EQ (hexOf (pixelAt (screen, 989, 200)), "ffeef0f4");
    EXPECT_EQ (hexOf (pixelAt (screen, 990, 200)), "ffeef0f4");
    // The sample lies in the bar row, inside the bar from 12 s to 14 s (columns 990 to 1155), and
    // shows its selected colour.
    EXPECT_TRUE (velmora::test::isNear (pixelAt (screen, 1100, 70), juce::Colour (0xff242835u), 1)) << hexOf (pixelAt (screen, 1100, 70));
    // Moving the playhead and selecting a bar leave nothing to undo.
    EXPECT_TRUE (editLabels (*w.processor).empty());
}

TEST (TimelineGestures, DragsMoveAMarkerOrSelectTime)
{
    TimelineWindow w;
    WindowDriver driver (w.view);
    // The pointer travels 309.375 px, exactly 3.75 s, which takes 6.25 s to 10 s. Its own end
    // position reads about 10.005 s, so a marker simply put under the pointer would miss the
    // tolerance of 1e-6.
    driver.drag ({ 516.0f, flagY }, { 825.375f, flagY }); // 6.25 s to 10 s
    EXPECT_EQ (editLabels (*w.processor), std::vector<std::string> { "Move marker" });
    EXPECT_NEAR (w.processor->currentSong().first->map->cues[1].t, 10.0, 1e-6);

    // With shift held the drag selects time: 330 / 82.5 = 4 s and 495 / 82.5 = 6 s. The tolerance
    // of 0.02 s is a little under two pixels.
    driver.drag ({ 330.0f, songY }, { 495.0f, songY }, juce::ModifierKeys::shiftModifier);
    w.refresh();
    const auto& selection = w.processor->editorModel().timeSelection;
    ASSERT_TRUE (selection.has_value());
    EXPECT_NEAR (selection->start, 4.0, 0.02);
    EXPECT_NEAR (selection->end, 6.0, 0.02);
    // Column 400 lies well inside the selection, away from its edges.
    const auto range = pixelAt (WindowFixture::captureScreen(), 400, static_cast<int> (songY));
    EXPECT_TRUE (velmora::test::isNear (range, juce::Colour (0xff333841u), 1)) << hexOf (range);
    // Still the marker move alone: a time selection is no edit.
    EXPECT_EQ (editLabels (*w.processor).size(), 1u);
}

TEST (TimelineGestures, AFlagShowsAHandThatIsNotJucesDecodedOne)
{
    TimelineWindow w;
    WindowDriver driver (w.view);
    // The click also leaves the pointer over the flag, which the cursor depends on.
    driver.click ({ 516.0f, flagY });
    const auto overFlag = w.view.getMouseCursor();
    EXPECT_TRUE (overFlag != juce::MouseCursor::NormalCursor) << "a hand over the flag";
    EXPECT_TRUE (overFlag != juce::MouseCursor::DraggingHandCursor) << "JUCE's hand comes from a damaged GIF reader";
    // The pointer goes elsewhere in the band and comes back, so the view has to choose the cursor
    // again. Cursors made from an image are equal only when they share one handle, so a second
    // hand would fail.
    driver.click ({ 600.0f, flagY });
    driver.click ({ 516.0f, flagY });
    EXPECT_TRUE (w.view.getMouseCursor() == overFlag) << "the hand is made once";
}

TEST (TimelineGestures, DoubleClicksAddAMarkerOrRenameOne)
{
    TimelineWindow w;
    WindowDriver driver (w.view);
    driver.doubleClick ({ 300.0f, flagY });
    EXPECT_EQ (editLabels (*w.processor), std::vector<std::string> { "Add marker" });

    driver.doubleClick ({ 26.0f, flagY }); // the Intro flag
    auto& editor = w.view.renameEditor();
    ASSERT_TRUE (editor.isVisible());
    EXPECT_EQ (editor.getWidth(), 240);
    EXPECT_EQ (editor.getHeight(), 24);
    // The typed letters have to replace the old name, not follow it, for the marker to end up as
    // "Opening". Capitals carry shift as they would from a keyboard.
    for (const char c : std::string ("Opening"))
        driver.key (juce::KeyPress (c, c >= 'A' && c <= 'Z' ? juce::ModifierKeys::shiftModifier : 0, static_cast<juce::juce_wchar> (c)));
    // Return closes the editor and writes the name as one edit. Escape, further down, closes it
    // and drops the typed text.
    driver.key (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_FALSE (editor.isVisible());
    EXPECT_EQ (markerName (*w.processor, 1), "Opening");
    EXPECT_EQ (editLabels (*w.processor), (std::vector<std::string> { "Rename marker", "Add marker" }));

    driver.doubleClick ({ 26.0f, flagY });
    ASSERT_TRUE (editor.isVisible());
    driver.key (juce::KeyPress ('x', 0, 'x'));
    driver.key (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (editor.isVisible());
    EXPECT_EQ (markerName (*w.processor, 1), "Opening");
    // The cancelled rename added nothing, so the add and the first rename remain.
    EXPECT_EQ (editLabels (*w.processor).size(), 2u);
}

TEST (TimelineGestures, TheHitsHeaderAndTheGapDoNothing)
{
    TimelineWindow w;
    WindowDriver driver (w.view);
    const auto layout = w.view.rowLayout();
    // An empty header would have no inside to click, and the checks below would test another band.
    ASSERT_GT (layout.hitsHeader.getHeight(), 0);
    auto& model = w.processor->editorModel();
    for (const float y : { static_cast<float> (layout.hitsHeader.getCentreY()), static_cast<float> (layout.gap.getCentreY()) })
    {
        // The hit test is asked directly as well, so that a click without effect is known to come
        // from there.
        EXPECT_EQ (w.view.targetAt ({ 400, static_cast<int> (y) }), vm_app::TimelineView::none);
        driver.click ({ 400.0f, y });
        // In other bands a drag can move or select something, so it is tried besides the click.
        driver.drag ({ 400.0f, y }, { 700.0f, y });
        EXPECT_EQ (model.playhead, 0.0);
        EXPECT_EQ (model.viewStart, 0.0);
    }
    EXPECT_TRUE (editLabels (*w.processor).empty());
}

TEST (TimelineGestures, ARightPressInTheSectionsShowsTheSectionMenu)
{
    TimelineWindow w;
    WindowDriver driver (w.view);
    // An open popup menu is a desktop component of its own, so a rise in this count shows that one
    // appeared.
    const int windows = juce::Desktop::getInstance().getNumComponents();
    driver.press ({ 200.0f, 45.0f }, {}, true);
    // The menu opens through the message loop and needs time to be drawn before the screen is
    // read.
    WindowFixture::pump (300);
    EXPECT_GT (juce::Desktop::getInstance().getNumComponents(), windows);
    const auto screen = WindowFixture::captureScreen();
    const auto menuColour = w.view.getLookAndFeel().findColour (juce::PopupMenu::backgroundColourId);
    // The area in the menu's background colour has to be large; 2000 pixels are more than a few
    // stray matches.
    EXPECT_GT (velmora::test::countNear (screen, { 0, 0, 1920, 1080 }, menuColour, 2), 2000);
    // The menu goes away before the button is released, so the release cannot choose an item.
    juce::PopupMenu::dismissAllActiveMenus();
    WindowFixture::pump (100);
    driver.release ({ 200.0f, 45.0f });
    EXPECT_FALSE (w.view.renameEditor().isVisible());
}

TEST (TimelineMenus, TheSectionMenuOffersWhatTheSectionAllows)
{
    TimelineWindow w;
    auto& model = w.processor->editorModel();
    // Reads the top level of the menu in order. Separators and entries that open a submenu are
    // left out, so the indexes used further down count plain items only.
    const auto itemsAt = [&] (float x)
    {
        std::vector<std::pair<std::string, bool>> items;
        const auto menu = w.view.sectionMenu ({ x, 45.0f });
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSeparator && it.getItem().subMenu == nullptr)
                items.emplace_back (it.getItem().text.toStdString(), it.getItem().isEnabled);
        return items;
    };
    using Items = std::vector<std::pair<std::string, bool>>;
    // The playhead at 1 s lies inside the first section, and x = 200, about 2.4 s, points into the
    // same one.
    model.set_playhead (1.0);
    EXPECT_EQ (itemsAt (200.0f), (Items { { "Rename", true }, { "Split at the playhead", true }, { "Merge with the next section", true },
                                          { "Delete", true }, { "Loop this section", true }, { "New section from here", true },
                                          { "Detect sections", false }, { "Re-analyse the song", false },
                                          { "Tempo of the whole song", false }, { "Double the tempo", false }, { "Halve the tempo", false },
                                          { "Halve the tempo, shifted one beat", false } }));
    // The last section, away from the playhead: the split is offered all the same, and refused
    // in its own words where a section starts at the playhead already.
    model.set_view_start (8.0);
    // With the view starting at 8 s, x = 1000 is about 20.1 s, in the last section. It has no next
    // section, so the merge is off.
    EXPECT_EQ (itemsAt (1000.0f)[1], (std::pair<std::string, bool> { "Split at the playhead", true }));
    EXPECT_EQ (itemsAt (1000.0f)[2], (std::pair<std::string, bool> { "Merge with the next section", false }));
    model.set_view_start (0.0);
    model.set_playhead (16.0);
    // Chosen with the playhead at 16 s, exactly where 'Drop' starts. The split is refused with a
    // status line, and the three sections stay.
    w.view.sectionMenuChosen (2, 3, 20.0);
    EXPECT_TRUE (w.processor->statusLine().startsWith ("A section ('Drop') already starts at ")) << w.processor->statusLine();
    EXPECT_EQ (w.processor->currentSong().first->map->sections.size(), 3u);
    model.set_playhead (1.0);

    w.view.sectionMenuChosen (3, 1, 1.0);
    EXPECT_EQ (w.processor->currentSong().first->map->sections.size(), 2u);
    // Command 99 leaves the section without a colour, and yet it counts as an edit, as the labels
    // below show.
    w.view.sectionMenuChosen (99, 1, 1.0);
    EXPECT_FALSE (w.processor->currentSong().first->map->sections[0].colour.has_value());
    // Newest first. The refused split is missing from the list, so a refusal leaves no trace in
    // the history.
    EXPECT_EQ (editLabels (*w.processor), (std::vector<std::string> { "Colour section", "Delete section" }));
}

TEST (TimelineMenus, TheTempoItemsGoToTheProcessor)
{
    TimelineWindow w;
    std::string reason;
    // The processor's own reason is fetched first and later compared with the status line word for
    // word.
    ASSERT_FALSE (w.processor->canChangeTempo (&reason)) << "this map's tempo stays as it is";
    const auto status = w.processor->statusLine();
    w.view.sectionMenuChosen (301, 1, 1.0);
    EXPECT_EQ (w.processor->statusLine().toStdString(), reason) << "the processor said why, not the section menu";
    EXPECT_EQ (w.processor->currentSong().first->map->sections.size(), 3u);
    EXPECT_TRUE (editLabels (*w.processor).empty());
}

TEST (TimelineMenus, ARightPressInTheLowerBandsShowsTheTempoMenu)
{
    TimelineWindow w;
    WindowDriver driver (w.view);
    const auto layout = w.view.rowLayout();
    // One band from each kind of row under the song: the beat row, a curve row and the hit lanes.
    for (const auto& band : { layout.beat, layout.energy, layout.hitLanes })
    {
        ASSERT_GT (band.getHeight(), 0);
        const juce::Point<float> at { 600.0f, static_cast<float> (band.getCentreY()) };
        const int windows = juce::Desktop::getInstance().getNumComponents();
        driver.press (at, {}, true);
        WindowFixture::pump (300);
        // Exactly one more, so a second menu opening along with the first would fail too.
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windows + 1) << band.getY();
        // The desktop lists its components from back to front, so the last is the menu just
        // opened.
        auto* menu = juce::Desktop::getInstance().getComponent (juce::Desktop::getInstance().getNumComponents() - 1);
        ASSERT_NE (menu, nullptr);
        // Four rows (heading and three items) and no section items: far shorter than the section menu.
        EXPECT_LT (menu->getHeight(), w.view.sectionMenu ({ 200.0f, 45.0f }).getNumItems() * 20) << band.getY();
        juce::PopupMenu::dismissAllActiveMenus();
        WindowFixture::pump (100);
        driver.release (at);
    }
    EXPECT_TRUE (editLabels (*w.processor).empty());
}

TEST (TimelineMenus, DetectSectionsIsTheProcessorsOwn)
{
    // Finds the item by its command number, so neither its place nor its text matters. A missing
    // item is reported with ADD_FAILURE, because an ASSERT returns void and cannot be used in a
    // function that returns a bool.
    const auto itemOf = [] (TimelineWindow& w)
    {
        const auto menu = w.view.sectionMenu ({ 200.0f, 45.0f });
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == 7)
                return it.getItem().isEnabled;
        ADD_FAILURE() << "no Detect sections";
        return false;
    };

    TimelineWindow without;
    std::string reason;
    ASSERT_FALSE (without.processor->canDetectSections (&reason));
    EXPECT_FALSE (itemOf (without));
    without.view.sectionMenuChosen (7, 1, 1.0);
    // Choosing the disabled item's command directly still reaches the processor, which answers
    // with the reason it gave above.
    EXPECT_EQ (without.processor->statusLine().toStdString(), reason);

    // Without sections of the user's and with the song's sound measured it runs, as one edit.
    TimelineWindow with;
    auto map = velmora::test::timeline_map();
    // Both conditions are prepared before the song is loaded: no sections in the map, and measured
    // sound features on the song.
    map.sections.clear();
    auto song = velmora::test::song_of (std::move (map));
    song->features = velmora::test::sound_features (32.0, 16.0);
    with.processor->songLoaded (song, false);
    ASSERT_TRUE (with.processor->canDetectSections (&reason)) << reason;
    EXPECT_TRUE (itemOf (with));
    with.view.sectionMenuChosen (7, 1, 1.0);
    EXPECT_FALSE (with.processor->resultLine().isEmpty()) << with.processor->statusLine();
    EXPECT_FALSE (with.processor->currentSong().first->map->sections.empty());
    // However many sections were found, one undo takes them all back.
    EXPECT_EQ (editLabels (*with.processor).size(), 1u);
}

TEST (TimelineRenames, ARenameLeftOpenIsDroppedWhenAnotherSongComesIn)
{
    TimelineWindow w;
    w.view.beginMarkerRename (2);
    ASSERT_TRUE (w.view.renameEditor().isVisible());
    // The text is changed but not committed, so the editor holds an unsaved name when the song is
    // replaced.
    w.view.renameEditor().setText ("Elsewhere");
    w.processor->songLoaded (velmora::test::timeline_song(), false);
    // The new song has a marker 2 as well, so a rename that kept its id would now write
    // "Elsewhere" into the wrong song.
    w.view.commitRename();
    EXPECT_EQ (markerName (*w.processor, 2), "Verse");
    EXPECT_TRUE (editLabels (*w.processor).empty());
}

} // namespace
