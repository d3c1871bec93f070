// The automatic markers' colour menu as the editor shows it in a real window at 1320 x 760:
// every colour's name is written out in full beside its swatch.

#include "app/look/ColourHelpers.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"
#include "app/panels/AutoMarkersPanel.h"
#include "tests/app/panels/panels_support.h"

namespace
{

using velmora::test::pixelAt;
using velmora::test::WindowFixture;

/** The columns of the band, from x on, where something other than the menu's background is
    drawn: from the first to one past the last. */
juce::Range<int> drawnColumns (const juce::Image& image, juce::Rectangle<int> band, int x)
{
    int first = -1, last = -1;
    for (; x < band.getRight(); ++x)
        for (int y = band.getY(); y < band.getBottom(); ++y)
            if (! velmora::test::isNear (pixelAt (image, x, y), vm_app::palette::raised, 60))
            {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    return { first, last + 1 };
}

TEST (ColourMenu, WritesEveryColourNameInFullBesideItsSwatch)
{
    velmora::test::EditorInWindow w (velmora::test::sixteenBars());
    w.clickIn (*w.editor, "Automatic");
    auto& panel = w.editor->autoMarkersPanel();
    w.clickIn (panel, "One");
    const int before = juce::Desktop::getInstance().getNumComponents();
    w.clickIn (panel, "swatch");
    WindowFixture::pump (300);
    auto& desktop = juce::Desktop::getInstance();
    ASSERT_GT (desktop.getNumComponents(), before) << "no colour menu";
    const auto* menu = desktop.getComponent (desktop.getNumComponents() - 1);
    ASSERT_EQ (menu->getNumChildComponents(), static_cast<int> (vm_app::markerSwatches.size()));

    const auto screen = WindowFixture::captureScreenWhen ([&] (const juce::Image& shot) {
        return velmora::test::countNear (shot, menu->getScreenBounds(), juce::Colour (0xffe69f00u), 2) > 20;
    });
    ASSERT_TRUE (screen.isValid());
    velmora::test::keepSnapshot (screen, "colour_menu");
    const auto font = vm_app::Look().getPopupMenuFont();
    for (std::size_t i = 0; i < vm_app::markerSwatches.size(); ++i)
    {
        const juce::String name (vm_app::markerSwatches[i].name);
        const auto band = menu->getChildComponent (static_cast<int> (i))->getScreenBounds();
        // The swatch lies 26 to 38 pixels in, the name after a gap: the drawn columns from 40
        // on are the name, as wide as it is written in full.
        const auto written = drawnColumns (screen, band, band.getX() + 40);
        EXPECT_GE (written.getLength(), juce::roundToInt (font.getStringWidthFloat (name)) - 2) << name;
        EXPECT_LT (written.getEnd(), band.getRight()) << name;
    }
    juce::PopupMenu::dismissAllActiveMenus();
    WindowFixture::pump (100);
}

} // namespace
