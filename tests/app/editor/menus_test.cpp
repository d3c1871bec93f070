// The editor's popup menus as a person meets them in a real window at 1320 x 760, opened and
// chosen from with JUCE's own mouse events: the timeline's section menu with its "Colour"
// sub-menu and the tool row's colour menu drawn in Velmora's look with their swatches, and
// "Split at the playhead" refused in words where the new section would hold no beat.

#include "app/look/ColourHelpers.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"
#include "app/timeline/TimelineView.h"
#include "core/decoder/map_renumbering.h"
#include "tests/app/panels/panels_support.h"
#include "tests/support/message_pump.h"

namespace
{

using velmora::test::countNear;
using velmora::test::WindowFixture;

/** Sixteen 4/4 bars with beats every half second from 0.5 s, and the sections Intro at the
    first beat and Verse at 8.5 s. */
std::shared_ptr<const velmora::LoadedSong> sectionedSong()
{
    auto map = velmora::test::build_map (std::vector<velmora::test::BarSpec> (16), 0.5, 0.5);
    map.sections = { velmora::test::section (1, 0.5, "Intro"), velmora::test::section (2, 8.5, "Verse") };
    map.nextIds.sections = 3;
    velmora::refresh_positions (map);
    return velmora::test::song_of (std::move (map));
}

struct MenuEditor : velmora::test::EditorInWindow
{
    MenuEditor() : EditorInWindow (sectionedSong()) {}
    ~MenuEditor()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        WindowFixture::pump (100);
    }

    /** The editor's point at time t in the timeline's sections band, with the X pointer moved
        there: a menu opens where the pointer is. */
    juce::Point<float> inSections (double t)
    {
        auto& timeline = editor->timeline();
        const auto band = timeline.rowLayout().sections;
        const auto x = static_cast<float> (processor->editorModel().x_of_time (t));
        const auto at = editor->getLocalPoint (&timeline, juce::Point<float> (x, static_cast<float> (band.getCentreY())));
        juce::Desktop::setMousePosition (editor->localPointToGlobal (at).roundToInt());
        return at;
    }

    /** Waits for a menu window beyond the count of desktop windows given, and answers it. */
    static juce::Component* menuAfter (int windowsBefore)
    {
        auto& desktop = juce::Desktop::getInstance();
        if (! velmora::test::pump_until ([&] { return desktop.getNumComponents() > windowsBefore; }))
            return nullptr;
        WindowFixture::pump (300); // its items laid out and a person's look at it
        return desktop.getComponent (desktop.getNumComponents() - 1);
    }

    /** The pointer over a menu's item, then a press and a release there as a hand clicks. */
    void pointAt (juce::Component& menu, int item, bool click)
    {
        auto* peer = menu.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = menu.getChildComponent (item)->getBounds().getCentre().toFloat();
        // The menu follows the X pointer itself as well as the events, so it goes there too.
        juce::Desktop::setMousePosition (menu.localPointToGlobal (at).roundToInt());
        // The menu's own timer asks X for the buttons, finds none held and may choose the item
        // on the press alone, closing the menu and its window before the release is posted.
        const auto post = [peer, at, this] (juce::ModifierKeys mods) {
            if (! juce::ComponentPeer::isValidPeer (peer))
                return;
            juce::ModifierKeys::currentModifiers = mods;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, time += 20);
        };
        post ({});
        WindowFixture::pump (400);
        if (! click)
            return;
        post (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        WindowFixture::pump (60);
        post ({});
        WindowFixture::pump (100);
    }

    juce::Component& swatchButton()
    {
        for (auto* child : editor->getChildren())
            if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (child))
                if (tip->getTooltip() == "The colour of the selected markers, or of the selected section")
                    return *child;
        throw std::runtime_error ("no colour swatch button");
    }

    juce::int64 time = juce::Time::currentTimeMillis();
};

/** The screen once menu shows on it in Velmora's raised card colour, or the last try. */
juce::Image screenWithMenu (const juce::Component& menu)
{
    const auto area = menu.getScreenBounds().reduced (2);
    return WindowFixture::captureScreenWhen ([area] (const juce::Image& shot) {
        return countNear (shot, area, vm_app::palette::raised, 2) * 2 > area.getWidth() * area.getHeight();
    });
}

/** A menu is in the look: its own look-and-feel, and most of its card in the raised colour
    (JUCE's default look fills it in another grey and writes in another face). */
void expectInTheLook (const juce::Image& screen, const juce::Component& menu, const char* what)
{
    EXPECT_NE (dynamic_cast<const vm_app::Look*> (&menu.getLookAndFeel()), nullptr) << what;
    const auto area = menu.getScreenBounds().reduced (2);
    EXPECT_GT (countNear (screen, area, vm_app::palette::raised, 2) * 10, area.getWidth() * area.getHeight() * 6)
        << what << ": its card is not in the look's raised colour";
}

/** Every colour item, the first ones of the menu in the swatches' order, shows its colour as
    a filled 12 x 12 swatch (about 130 pixels of it; a name written in the colour has far fewer). */
void expectSwatches (const juce::Image& screen, const juce::Component& menu, const char* what)
{
    for (std::size_t i = 0; i < vm_app::markerSwatches.size(); ++i)
    {
        const auto colour = vm_app::colourFromHex (vm_app::markerSwatches[i].hex, vm_app::palette::text);
        const auto item = menu.getChildComponent (static_cast<int> (i))->getScreenBounds();
        EXPECT_GT (countNear (screen, item, colour, 2), 100) << what << ": " << vm_app::markerSwatches[i].name;
    }
}

TEST (EditorMenus, theSectionMenuAndItsColourSubMenuAreDrawnInTheLookWithSwatches)
{
    MenuEditor w;
    auto& desktop = juce::Desktop::getInstance();
    const int before = desktop.getNumComponents();
    w.driver->click (w.inSections (2.0), {}, true);
    auto* menu = MenuEditor::menuAfter (before);
    ASSERT_NE (menu, nullptr) << "no section menu";
    auto screen = screenWithMenu (*menu);
    velmora::test::keepSnapshot (screen, "section_menu");
    expectInTheLook (screen, *menu, "the section menu");

    w.pointAt (*menu, 1, false); // "Colour" opens its sub-menu
    ASSERT_GT (desktop.getNumComponents(), before + 1) << "no colour sub-menu";
    auto* colours = desktop.getComponent (desktop.getNumComponents() - 1);
    ASSERT_EQ (colours->getNumChildComponents(), static_cast<int> (vm_app::markerSwatches.size()) + 1);
    screen = screenWithMenu (*colours);
    velmora::test::keepSnapshot (screen, "section_colour_menu");
    expectInTheLook (screen, *colours, "the colour sub-menu");
    expectSwatches (screen, *colours, "the colour sub-menu");
}

TEST (EditorMenus, theToolRowsColourMenuIsDrawnInTheLookWithSwatchesAndNoColourStruckThrough)
{
    MenuEditor w;
    w.driver->click (w.inSections (2.0)); // selects Intro, which the colour menu recolours
    ASSERT_TRUE (w.swatchButton().isEnabled());
    auto& desktop = juce::Desktop::getInstance();
    const int before = desktop.getNumComponents();
    const auto button = w.swatchButton().getBounds();
    w.driver->click (button.getCentre().toFloat());
    auto* menu = MenuEditor::menuAfter (before);
    ASSERT_NE (menu, nullptr) << "no colour menu";
    ASSERT_EQ (menu->getNumChildComponents(), 11) << "eight colours, a separator, No colour, Another colour...";
    const auto screen = screenWithMenu (*menu);
    velmora::test::keepSnapshot (screen, "tool_colour_menu");
    expectInTheLook (screen, *menu, "the tool row's colour menu");
    expectSwatches (screen, *menu, "the tool row's colour menu");
    EXPECT_GT (countNear (screen, menu->getChildComponent (9)->getScreenBounds(), vm_app::palette::sectionDefault, 2), 60)
        << "No colour shows the grey swatch";

    w.pointAt (*menu, 1, true); // Sky blue
    const auto& sections = w.processor->editorModel().sections;
    ASSERT_EQ (sections.size(), 2u);
    EXPECT_EQ (sections[0].colour, "#56B4E9");
}

TEST (EditorMenus, splitAtThePlayheadBeforeTheFirstBeatIsRefusedInWordsAndAddsNoSection)
{
    MenuEditor w;
    ASSERT_EQ (w.processor->editorModel().playhead, 0.0) << "where a song opens";
    auto& desktop = juce::Desktop::getInstance();
    const int before = desktop.getNumComponents();
    w.driver->click (w.inSections (2.0), {}, true);
    auto* menu = MenuEditor::menuAfter (before);
    ASSERT_NE (menu, nullptr) << "no section menu";
    w.pointAt (*menu, 2, true); // "Split at the playhead"
    WindowFixture::pump (100);

    const auto& sections = w.processor->editorModel().sections;
    EXPECT_EQ (sections.size(), 2u);
    EXPECT_EQ (sections.front().start, 0.5);
    const juce::String sentence ("A section cannot start at 0.000 s, before the song's first beat (0.500 s): it would hold "
                                 "no beat. Put the playhead on a beat first.");
    EXPECT_EQ (w.processor->statusLine(), sentence);
    EXPECT_EQ (w.editor->noticeText(), sentence);
    EXPECT_TRUE (w.editor->noticeIsError());
    velmora::test::keepSnapshot (w.window->snapshot(), "split_refused");
}

} // namespace
