// The plug-in's editor as a VST3 host shows it: the plug-in draws into a window of the host's,
// so only a capture of the X screen sees it. Runs under xvfb-run.

#include "tests/plugin/vst3_host/hosted_plugin.h"
#include "tests/support/window_fixture.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::WindowFixture;

TEST (HostedEditor, ShowsExportMapOnTheSaveButton)
{
    auto plugin = velmora::test::loadVelmora();
    ASSERT_NE (plugin, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (editor->getWidth(), 1320);
    {
        const WindowFixture fixture (*editor, 1320, 760);
        WindowFixture::pump (1500);
        const auto screen = WindowFixture::captureScreen();
        ASSERT_TRUE (screen.isValid());
        // The right end of the top bar: icons in 0xffaab1bd and, on the plug-in's Save button
        // alone, the caption "Export map" in the main text colour.
        const juce::Rectangle<int> rightEnd (1000, 0, 320, 48);
        EXPECT_GT (velmora::test::countNear (screen, rightEnd, juce::Colour (0xffe3e6ecu), 20), 30)
            << "no Export map caption";
    }
    editor = nullptr;
    plugin = nullptr;
}

} // namespace
