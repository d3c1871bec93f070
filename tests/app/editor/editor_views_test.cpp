// The timeline's companions as the editor places them: the track strip and hits header beside
// and over the timeline, the docked marker list under it and the show view over everything,
// driven through the editor's window peer at 1320 x 760.

#include "app/list/MarkerListPanel.h"
#include "app/show/ShowView.h"
#include "app/timeline/HitsHeader.h"
#include "app/timeline/TimelineView.h"
#include "app/timeline/TrackStrip.h"
#include "core/editor/editor_model.h"
#include "core/markerlist/marker_list_model.h"
#include "tests/app/editor/editor_support.h"
#include "tests/app/list/list_song.h"
#include "tests/support/window_driver.h"
#include "tests/support/window_fixture.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::countNear;
using velmora::test::EditorUnderTest;
using velmora::test::hexOf;
using velmora::test::pixelAt;
using velmora::test::WindowDriver;
using velmora::test::WindowFixture;
using Panel = vm_app::MarkerListPanel;
using Wrapper = juce::AudioProcessor::WrapperType;

/** The main window's controls as a recording stand-in: full screen is a flag it keeps. */
struct RecordingControls
{
    bool fullScreen = false;
    int fullScreenCalls = 0;

    vm_app::WindowControls controls()
    {
        vm_app::WindowControls c;
        c.minimise = [] {};
        c.maximiseOrRestore = [] {};
        c.close = [] {};
        c.isMaximised = [] { return false; };
        c.showSystemMenu = [] {};
        c.setFullScreen = [this] (bool on) {
            ++fullScreenCalls;
            fullScreen = on;
        };
        c.isFullScreen = [this] { return fullScreen; };
        return c;
    }
};

/** The standalone editor in a window of 1320 x 760 with the list song open over 0..16 s. */
struct EditorWindow
{
    explicit EditorWindow (bool listShown)
    {
        t.editor->setWindowControls (controls.controls());
        t.processor->songLoaded (velmora::test::list_song(), false);
        t.processor->setListShown (listShown);
        velmora::test::show_first_half (*t.processor);
        fixture = std::make_unique<WindowFixture> (*t.editor, 1320, 760);
        settle();
    }

    void settle()
    {
        t.editor->refresh();
        t.editor->repaint();
        WindowFixture::pump (80);
    }

    [[nodiscard]] juce::Image shot (const juce::String& name) const
    {
        const auto image = fixture->snapshot();
        velmora::test::keepSnapshot (image, name);
        return image;
    }

    vm_app::EditorComponent& editor() { return *t.editor; }

    RecordingControls controls;
    EditorUnderTest t { Wrapper::wrapperType_Standalone };
    std::unique_ptr<WindowFixture> fixture;
};

TEST (EditorViews, TheStripAndHeaderLieBesideAndOverTheTimeline)
{
    EditorWindow w (false);
    auto& e = w.editor();
    const auto& r = e.regions();
    EXPECT_EQ (e.trackStrip().getBounds(), r.trackStrip);
    const auto band = e.timeline().rowLayout().hitsHeader;
    ASSERT_FALSE (band.isEmpty());
    EXPECT_TRUE (e.hitsHeader().isVisible());
    EXPECT_EQ (e.hitsHeader().getBounds(), band + r.timeline.getPosition());
    EXPECT_EQ (r.hitsHeader, e.hitsHeader().getBounds());
    EXPECT_EQ (r.lanesBlock, e.timeline().rowLayout().gap + r.timeline.getPosition());
    EXPECT_TRUE (e.laneDivider().isVisible());
    static_cast<void> (w.shot ("editor views"));
}

} // namespace
