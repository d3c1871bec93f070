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
        // The right end of the top bar. With no song open the Save button is disabled, so its
        // caption "Export map" is drawn in the disabled text colour, as the disabled Show mode
        // icon beside it is; the caption is what makes it many pixels.
        const juce::Rectangle<int> rightEnd (1000, 0, 320, 48);
        const int disabled = velmora::test::countNear (screen, rightEnd, juce::Colour (0xff5d6370u), 20);
        EXPECT_GT (disabled, 120) << "no Export map caption";
    }
    editor = nullptr;
    plugin = nullptr;
}

} // namespace
