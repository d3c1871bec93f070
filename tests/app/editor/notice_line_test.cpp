// The notice line in a real window: a card across the top of the content, its 3-px bar and wash
// in the notice's colour, its text, and the OK button inside it while the notice asks for one.

#include "app/look/Palette.h"
#include "tests/app/editor/editor_support.h"
#include "tests/app/timeline/timeline_song.h"
#include "tests/support/message_pump.h"
#include "tests/support/window_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using velmora::test::childNamed;
using velmora::test::countNear;
using velmora::test::EditorUnderTest;
using velmora::test::hexOf;
using velmora::test::isNear;
using velmora::test::pixelAt;
using velmora::test::WindowFixture;
namespace palette = vm_app::palette;

/** An editor at 1320 x 760 over the timeline's map, opened from its file the way the user opens
    it; the song it names is not there, so it opens without its audio. */
struct MapWithoutAudio
{
    MapWithoutAudio()
    {
        const auto file = t.folder.path() / "song.velmora";
        velmora::save_beat_map (velmora::test::timeline_map(), file, false);
        t.processor->openSong (file);
        opened = velmora::test::pump_until ([this] {
            return ! t.processor->opening() && t.processor->currentSong().first != nullptr;
        });
        WindowFixture::pump (80);
    }

    EditorUnderTest t { juce::AudioProcessor::wrapperType_Standalone };
    WindowFixture fixture { *t.editor, 1320, 760 };
    bool opened = false;
};

struct NoticeKind
{
    const char* name;
    std::function<void (vm_app::Processor&)> raise; ///< makes this kind the first notice
    bool error;
    bool result;
    juce::Colour bar;
    juce::Colour card; ///< the card's colour where no text lies: the panel, washed or not
    bool ok;
};

TEST (NoticeLine, EachKindPaintsItsBarAndWashOnACardAboveThePanes)
{
    MapWithoutAudio w;
    ASSERT_TRUE (w.opened) << w.t.processor->openError();
    auto& e = *w.t.editor;
    ASSERT_FALSE (w.t.processor->currentSong().first->hasAudio);

    // From the weakest to the strongest, so that each one takes the line from the one before.
    const NoticeKind kinds[] = {
        { "the map's missing audio", [] (vm_app::Processor&) {}, false, false, palette::amber,
          palette::panel.overlaidWith (palette::amberSoft), false },
        { "a result",
          [] (vm_app::Processor& p) {
              p.editorModel().set_selection ({ 1 });
              ASSERT_TRUE (p.deleteSelectedMarkers()) << p.statusLine();
          },
          false, true, palette::accent, palette::panel, true },
        { "a refusal", [] (vm_app::Processor& p) { p.setStatus ("That cannot be done here."); }, true, false,
          palette::red, palette::panel.overlaidWith (palette::redSoft), true },
    };
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);
        kind.raise (*w.t.processor);
        e.refresh();
        WindowFixture::pump (80);
        ASSERT_TRUE (e.noticeText().isNotEmpty());
        EXPECT_EQ (e.noticeIsError(), kind.error);
        EXPECT_EQ (e.noticeIsResult(), kind.result);

        const auto& r = e.regions();
        const auto card = r.notice;
        ASSERT_FALSE (card.isEmpty());
        EXPECT_EQ (card, juce::Rectangle<int> (8, 88, 1304, 40));
        EXPECT_GE (r.mainArea.getY(), card.getBottom() + 8);
        EXPECT_GE (r.side.getY(), card.getBottom() + 8);

        const auto shot = w.fixture.snapshot();
        velmora::test::keepSnapshot (shot, juce::String ("notice line, ") + kind.name);
        for (int y = card.getY() + 8; y < card.getBottom() - 8; ++y)
            for (int x = card.getX(); x < card.getX() + 3; ++x)
                ASSERT_EQ (hexOf (pixelAt (shot, x, y)), hexOf (kind.bar)) << "bar at " << x << ", " << y;
        EXPECT_TRUE (isNear (pixelAt (shot, card.getX() + 4, card.getCentreY()), kind.card, 2)) << "the bar is 3 px wide";
        EXPECT_EQ (hexOf (pixelAt (shot, card.getX() - 1, card.getCentreY())), hexOf (palette::window));
        // The card's top row holds no text: all of it, inside the corners, is the card's colour.
        const juce::Rectangle<int> topRow (card.getX() + 12, card.getY() + 1, card.getWidth() - 24, 1);
        EXPECT_GE (countNear (shot, topRow, kind.card, 2), topRow.getWidth() - 2)
            << hexOf (pixelAt (shot, card.getCentreX(), card.getY() + 1)) << " against " << hexOf (kind.card);
        const juce::Rectangle<int> textArea (card.getX() + 16, card.getY() + 2, 400, card.getHeight() - 4);
        EXPECT_GT (countNear (shot, textArea, palette::text, 40), 20) << "no notice text";

        const auto& ok = childNamed<juce::TextButton> (e, "OK");
        EXPECT_EQ (ok.isVisible(), kind.ok);
        EXPECT_EQ (ok.getBounds(), r.noticeOk);
        EXPECT_TRUE (card.contains (ok.getBounds()));
        EXPECT_GE (ok.getX(), card.getRight() - 64) << "OK sits in the room the text leaves it";
    }

    childNamed<juce::TextButton> (e, "OK").triggerClick();
    WindowFixture::pump();
    e.refresh();
    EXPECT_FALSE (e.noticeIsError()) << "OK dismissed the refusal and the result";
    EXPECT_FALSE (e.noticeIsResult());
}

TEST (NoticeLine, WithoutANoticeThePanesTakeItsPlace)
{
    EditorUnderTest t (juce::AudioProcessor::wrapperType_Standalone);
    auto& e = *t.editor;
    e.setSize (1320, 760);
    t.processor->songLoaded (velmora::test::timeline_song(), false);
    e.refresh();
    ASSERT_TRUE (e.noticeText().isEmpty());
    EXPECT_TRUE (e.regions().notice.isEmpty());
    EXPECT_EQ (e.regions().side.getY(), 88);

    t.processor->setStatus ("That cannot be done here.");
    e.refresh();
    EXPECT_EQ (e.regions().side.getY(), 88 + 48);
    t.processor->dismissStatus();
    e.refresh();
    EXPECT_EQ (e.regions().side.getY(), 88) << "the line goes with its notice";
}

} // namespace
