// The editor over a song of many hit lanes, in its window at 1320 x 760: the 30-a-second refresh
// and what it drives (the band signature, the track strip, the hits header) walk over the lanes
// only when the lanes changed, not while the editor is idle or the playhead moves. The lanes
// walked are counted, so the verdict does not depend on the machine's speed.

#include "app/timeline/HitsHeader.h"
#include "core/editor/editor_model.h"
#include "tests/app/editor/editor_support.h"
#include "tests/app/timeline/timeline_song.h"
#include "tests/support/many_lanes.h"
#include "tests/support/window_fixture.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::childNamed;
using velmora::test::EditorUnderTest;
using velmora::test::WindowFixture;
using Wrapper = juce::AudioProcessor::WrapperType;

constexpr std::size_t lanes = 20000;

struct ManyLanesEditor
{
    ManyLanesEditor()
    {
        auto map = velmora::test::timeline_map();
        map.lanes = std::make_shared<const velmora::Lanes> (velmora::test::many_lanes (lanes));
        t.editor->keyStateQuery = [] (int) { return false; };
        t.processor->songLoaded (velmora::test::song_of (std::move (map)), false);
        velmora::test::show_first_half (*t.processor);
        fixture = std::make_unique<WindowFixture> (*t.editor, 1320, 760);
        settle();
    }

    void settle()
    {
        t.editor->refresh();
        WindowFixture::pump (80);
    }

    /** Refreshes as the timer and playback do: thirty runs, the playhead moving at each, and
        the message loop (with the editor's own timer) in between. */
    void runIdle()
    {
        auto& model = t.processor->editorModel();
        for (int i = 0; i < 30; ++i)
        {
            model.set_playhead (0.5 + 0.1 * i);
            t.editor->refresh();
            WindowFixture::pump (10);
        }
    }

    [[nodiscard]] std::uint64_t walked() const { return t.editor->lanesWalkedByRefresh(); }

    EditorUnderTest t { Wrapper::wrapperType_Standalone };
    std::unique_ptr<WindowFixture> fixture;
};

TEST (EditorLanes, RefreshesWithNothingChangedWalkNoLane)
{
    ManyLanesEditor e;
    const auto& signature = e.t.editor->bandSignature();
    ASSERT_EQ (static_cast<std::size_t> (signature.length()), lanes + 2);
    EXPECT_EQ (signature.substring (0, 3) + signature.getLastCharacters (2), "111EV");

    const auto before = e.walked();
    e.runIdle();
    EXPECT_EQ (e.walked(), before) << "thirty refreshes with the lanes as they were walked over them";
}

TEST (EditorLanes, AChangedLaneIsShownAfterOneWalkOverTheLanes)
{
    ManyLanesEditor e;
    auto& header = childNamed<vm_app::HitsHeader> (*e.t.editor, "hits header");
    auto& strip = childNamed<juce::Component> (*e.t.editor, "track strip");
    const auto summary = header.summaryText();
    const auto stripBefore = e.fixture->snapshot().getClippedImage (strip.getBounds());
    ASSERT_TRUE (summary.startsWith ("Lanes shown: ")) << summary;

    // Hiding the first lane, whose row the strip shows, and a lane far below every row.
    const auto before = e.walked();
    e.t.processor->setLaneShown (0, false);
    e.t.processor->setLaneShown (lanes - 1, false);
    e.settle();
    const auto& signature = e.t.editor->bandSignature();
    EXPECT_EQ (signature.substring (0, 2), "01");
    EXPECT_EQ (signature.getLastCharacters (3), "0EV");
    EXPECT_NE (header.summaryText(), summary) << "the hidden lane with a row no longer counts";
    const auto stripAfter = e.fixture->snapshot().getClippedImage (strip.getBounds());
    EXPECT_GT (velmora::test::countDiffering (stripBefore, stripAfter, stripBefore.getBounds()), 0)
        << "the strip shows the first lane hidden";
    // The band signature and the header's summary, each once or twice, whatever the refreshes.
    EXPECT_LE (e.walked() - before, 4 * lanes);

    const auto changed = e.walked();
    e.runIdle();
    EXPECT_EQ (e.walked(), changed);

    e.t.processor->setSensitivity (0.1);
    e.settle();
    EXPECT_LE (e.walked() - changed, 2 * lanes);
    EXPECT_GT (e.walked(), changed) << "a new sensitivity changes every lane's count";
}

} // namespace
