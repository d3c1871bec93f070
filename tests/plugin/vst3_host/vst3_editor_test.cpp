// The plug-in's editor as a VST3 host shows it: the plug-in draws into a window of the host's,
// so only a capture of the X screen sees it. Runs under xvfb-run.

#include "tests/plugin/vst3_host/hosted_plugin.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <cstdlib>

namespace
{

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::Image captureScreen()
{
    const auto file = juce::File::createTempFile (".png");
    juce::ChildProcess import;
    const juce::StringArray arguments { "/usr/bin/import", "-window", "root", file.getFullPathName() };
    if (! import.start (arguments, 0) || ! import.waitForProcessToFinish (20000) || import.getExitCode() != 0)
    {
        file.deleteFile();
        return {};
    }
    auto image = juce::ImageFileFormat::loadFrom (file);
    file.deleteFile();
    return image;
}

int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    const auto within = area.getIntersection (image.getBounds());
    int count = 0;
    for (int y = within.getY(); y < within.getBottom(); ++y)
        for (int x = within.getX(); x < within.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) <= tolerance && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                ++count;
        }
    return count;
}

TEST (HostedEditor, ShowsExportMapOnTheSaveButton)
{
    auto plugin = velmora::test::loadVelmora();
    ASSERT_NE (plugin, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (editor->getWidth(), 1320);

    auto window = std::make_unique<juce::DocumentWindow> ("host", juce::Colours::black, 0, false);
    // No window manager on the test display: the content starts at the screen's (0, 0).
    window->setUsingNativeTitleBar (true);
    window->setContentNonOwned (editor.get(), true);
    window->setTopLeftPosition (0, 0);
    window->addToDesktop();
    window->setVisible (true);
    for (int i = 0; i < 100 && ! window->isShowing(); ++i)
        pump (20);
    pump (1500);

    const auto screen = captureScreen();
    ASSERT_TRUE (screen.isValid());
    // The right end of the top bar: icons in 0xffaab1bd and, on the plug-in's Save button
    // alone, the caption "Export map" in the main text colour.
    const juce::Rectangle<int> rightEnd (1000, 0, 320, 48);
    EXPECT_GT (countNear (screen, rightEnd, juce::Colour (0xffe3e6ecu), 20), 30) << "no Export map caption";

    window->clearContentComponent();
    window = nullptr;
    editor = nullptr;
    plugin = nullptr;
    pump (50);
}

// The test display has no window manager, so some atoms JUCE sets on a new window do not exist
// there; Xlib's own handler would end the program on the first such error.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (ignoreXError);
    const juce::ScopedJuceInitialiser_GUI gui;
    return RUN_ALL_TESTS();
}
