/*
 * Moves the marker list panel from its docked place in the editor to a window of its own, back
 * again, and then closes it. The same panel object is moved each time, so its parent tells where
 * it is, while the processor keeps the shown and floating flags. The message loop is pumped after
 * floating and after closing the window, before the new state is checked.
 */
#include "app/editor/EditorComponent.h"
#include "app/list/MarkerListPanel.h"
#include "tests/app/editor/editor_support.h"
#include "tests/app/list/list_song.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::WindowFixture;

TEST (ListFloat, TheFloatingWindowOpensAndDocksBack)
{
    velmora::test::EditorUnderTest e (juce::AudioProcessor::wrapperType_Standalone);
    e.processor->songLoaded (velmora::test::list_song(), false);
    e.editor->setSize (1320, 760);
    WindowFixture fixture (*e.editor, 1320, 760);
    auto& editor = *e.editor;
    auto& panel = editor.markerListPanel();

    e.processor->setListShown (true);
    // setListShown changes only the processor's flag; this call brings the editor's layout in line
    // with it.
    editor.syncListWindow();
    EXPECT_EQ (editor.floatingListWindow(), nullptr);
    EXPECT_EQ (panel.getParentComponent(), &editor);
    EXPECT_TRUE (panel.isVisible()) << "docked";

    // Taken before floating, so that the count at the end shows whether the extra window has
    // really gone.
    const int desktopWindows = juce::Desktop::getInstance().getNumComponents();
    panel.onFloat();
    WindowFixture::pump (100);
    auto* window = editor.floatingListWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (e.processor->markerListFloating());
    EXPECT_EQ (window->getName(), "Markers - Velmora");
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (panel.isShowing());
    EXPECT_EQ (panel.getTopLevelComponent(), window);
    // A window without content gives -1, which no panel width equals, so the check fails instead
    // of reading through a null pointer.
    EXPECT_EQ (panel.getWidth(), window->getContentComponent() != nullptr ? window->getContentComponent()->getWidth() : -1);

    window->closeButtonPressed();
    WindowFixture::pump (60);
    EXPECT_EQ (editor.floatingListWindow(), nullptr);
    EXPECT_FALSE (e.processor->markerListFloating());
    EXPECT_EQ (panel.getParentComponent(), &editor);
    EXPECT_TRUE (panel.isVisible()) << "docked again";
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopWindows) << "the closed window is gone";

    panel.onClose();
    EXPECT_FALSE (e.processor->markerListShown());
    EXPECT_FALSE (panel.isVisible());
}

} // namespace
