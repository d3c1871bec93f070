// The main window in this process under a virtual X display without a window manager: its
// caption moves it, its edges resize it and a right press on the caption opens the window
// menu, all through the events its peer receives; the focus the window itself is given goes on to
// the editor.

#include "standalone/MainWindow.h"

#include "app/look/Palette.h"
#include "tests/app/editor/editor_support.h"
#include "tests/support/window_fixture.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::WindowFixture;

class MainWindowTest : public ::testing::Test
{
protected:
    MainWindowTest()
    {
        t.editor->setSize (1320, 760);
        window = std::make_unique<vm_app::MainWindow> (*t.editor, [this] { ++closes; });
        window->setVisible (true);
        WindowFixture::pump (200);
    }
    ~MainWindowTest() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        WindowFixture::pump (50);
        window = nullptr;
    }

    /** A point of the editor's caption where a press moves the window, in window pixels. */
    [[nodiscard]] juce::Point<float> captionPoint() const
    {
        const auto at = t.editor->getPosition();
        for (int x = window->getWidth() / 2; x > 20; --x)
            if (t.editor->hitTestCaption ({ static_cast<float> (x - at.x), 20.0f }) == 1)
                return { static_cast<float> (x), 20.0f + static_cast<float> (at.y) };
        ADD_FAILURE() << "the caption has no free place";
        return {};
    }

    /** Posts a mouse event to the window's peer at a screen point, as the X event loop does;
        the X pointer goes there first, since a window drag follows the pointer itself. */
    void post (juce::Point<float> screen, juce::ModifierKeys mods)
    {
        auto* peer = window->getPeer();
        ASSERT_NE (peer, nullptr);
        juce::Desktop::setMousePosition (screen.roundToInt());
        juce::ModifierKeys::currentModifiers = mods;
        time += 20;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screen), mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        WindowFixture::pump (5);
    }

    /** A left-button drag by offset from a window point; the points stay put on the screen
        while the window moves under them. */
    void drag (juce::Point<float> from, juce::Point<float> offset)
    {
        const auto start = window->localPointToGlobal (from);
        const auto down = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        post (start, {});
        post (start, down);
        for (int i = 1; i <= 8; ++i)
            post (start + offset * (static_cast<float> (i) / 8.0f), down);
        post (start + offset, {});
        WindowFixture::pump (50);
    }

    velmora::test::EditorUnderTest t { juce::AudioProcessor::wrapperType_Standalone };
    std::unique_ptr<vm_app::MainWindow> window;
    int closes = 0;
    juce::int64 time = juce::Time::currentTimeMillis();
};

TEST_F (MainWindowTest, ADragOnTheCaptionMovesTheWindow)
{
    const auto before = window->getScreenBounds();
    drag (captionPoint(), { 100.0f, 60.0f });
    EXPECT_EQ (window->getScreenBounds(), before.translated (100, 60));
}

TEST_F (MainWindowTest, ADragOnTheRightEdgeWidensTheWindow)
{
    const auto before = window->getScreenBounds();
    drag ({ static_cast<float> (window->getWidth() - 2), static_cast<float> (window->getHeight() / 2) }, { 50.0f, 0.0f });
    EXPECT_EQ (window->getScreenBounds(), before.withWidth (before.getWidth() + 50));
    EXPECT_EQ (t.editor->getWidth(), 1370) << "the editor follows the window inside its frame";
}

TEST_F (MainWindowTest, ARightPressOnTheCaptionOpensTheWindowMenuUnderTheCaption)
{
    // The menu opens below the caption's left end, over the editor's top bar and tool row.
    const auto origin = window->getScreenPosition();
    const juce::Rectangle<int> under (origin.x + 8, origin.y + 48, 120, 150);
    const auto menuPixels = [&under] (const juce::Image& shot) {
        return velmora::test::countNear (shot, under, vm_app::palette::raised, 2);
    };
    const auto before = menuPixels (WindowFixture::captureScreen());

    const auto at = window->localPointToGlobal (captionPoint());
    post (at, {});
    post (at, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    post (at, {});
    const auto shot = WindowFixture::captureScreenWhen ([&] (const juce::Image& s) { return menuPixels (s) > before + 3000; });
    ASSERT_TRUE (shot.isValid());
    velmora::test::keepSnapshot (shot, "main_window_menu");
    EXPECT_GT (menuPixels (shot), before + 3000) << "no menu below the caption";
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "no menu was up";
    EXPECT_EQ (window->getScreenPosition(), origin) << "a right press does not move the window";
}

TEST_F (MainWindowTest, TheFocusGivenToTheWindowItselfGoesOnToTheEditor)
{
    // As when the system's focus reaches the window after the editor's first grab missed it.
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    for (int i = 0; i < 100 && ! peer->isFocused(); ++i)
    {
        peer->grabFocus();
        WindowFixture::pump (20);
    }
    ASSERT_TRUE (peer->isFocused());
    peer->handleFocusLoss();
    window->grabKeyboardFocus();
    EXPECT_TRUE (t.editor->hasKeyboardFocus (false)) << "the keys would go to the window, which reads none";
}

} // namespace
