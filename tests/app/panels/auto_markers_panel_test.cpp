// The automatic markers panel: what its fields take, what refresh shows for each kind, the
// steps of its layout and its lane chips, and the panel alone in a window over a song.

#include "app/panels/AutoMarkersPanel.h"
#include "tests/app/panels/panels_support.h"
#include "tests/support/window_driver.h"
#include "tests/support/window_fixture.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>

namespace
{

using velmora::test::childNamed;

// Gives each test its own processor with a song loaded and the automatic markers shown. The member
// is built before the constructor's body runs, though it is declared below it.
class AutoMarkers : public ::testing::Test
{
protected:
    AutoMarkers()
    {
        processor->songLoaded (velmora::test::sixteenBars(), false);
        processor->showAutoMarkers (true);
    }

    // A reference into the processor, not a copy: what a test writes here the panel reads, and
    // what commitField changes is seen here.
    velmora::AutoMarkerForm& form() { return processor->autoMarkerForm(); }

    std::unique_ptr<vm_app::Processor> processor = velmora::test::make_standalone();
};

// A refused text must leave the form as it was, so each case lists both values and a refusal shows
// as the untouched 7 and 0.05.
TEST_F (AutoMarkers, commitFieldTakesOneNumberInRangeAndRefusesTheRest)
{
    struct Case
    {
        const char* key;
        std::string text;
        std::int64_t every;
        double nearSeconds;
    };
    // "every" takes 1 to 10000 and drops a fraction, so 2.9 becomes 2. "near" is typed in
    // milliseconds and held in seconds: 12.5 becomes 0.0125, and 0 is allowed while 10001 is not.
    const Case cases[] = {
        { "every", "0", 7, 0.05 },        { "every", "20000", 7, 0.05 },     { "every", "3", 3, 0.05 },
        { "every", "2.9", 2, 0.05 },      { "every", "1.2.3", 7, 0.05 },     { "every", "1234567890123456789012345", 7, 0.05 },
        { "every", "10000", 10000, 0.05 }, { "every", "-3", 7, 0.05 },
        { "near", "12.5", 7, 0.0125 },    { "near", "10001", 7, 0.05 },      { "near", ".", 7, 0.05 },
        { "near", "0", 7, 0.0 },          { "near", "1.2.3", 7, 0.05 },
    };
    vm_app::AutoMarkersPanel panel (*processor);
    for (const auto& c : cases)
    {
        // Both values are put back before each case, or a number taken by the case before would
        // pass for this one's result.
        form().every = 7;
        form().nearSeconds = 0.05;
        panel.commitField (c.key, c.text);
        EXPECT_EQ (form().every, c.every) << c.key << " " << c.text;
        EXPECT_DOUBLE_EQ (form().nearSeconds, c.nearSeconds) << c.key << " " << c.text;
    }

    panel.commitField ("near", "12.5");
    EXPECT_EQ (childNamed<juce::TextEditor> (panel, "near").getText(), "12.5");
    form().every = 7;
    // After a refusal the field shows the form's value again, not the text that was typed.
    panel.commitField ("every", "20000");
    EXPECT_EQ (childNamed<juce::TextEditor> (panel, "every").getText(), "7");
}

TEST_F (AutoMarkers, patternsOfAtMost200CharactersAreTakenAsTyped)
{
    vm_app::AutoMarkersPanel panel (*processor);
    // 2 + 196 + 2 characters make exactly 200, the longest allowed, and the spaces at both ends
    // show that nothing is trimmed.
    const std::string taken = "  " + std::string (196, 'x') + "  ";
    panel.commitField ("pattern", taken);
    EXPECT_EQ (form().pattern, taken);
    panel.commitField ("pattern", std::string (201, 'y'));
    EXPECT_EQ (form().pattern, taken);
}

TEST_F (AutoMarkers, refreshShowsWhatTheFormAndThePreviewHold)
{
    vm_app::AutoMarkersPanel panel (*processor);
    auto visible = [&panel] (const char* name) { return childNamed<juce::Component> (panel, name).isVisible(); };

    // The song has no sections, so the suggestions offer to find them.
    form().kind = 3;
    // The preview is worked out anew before the panel is refreshed, so that refresh finds the
    // state for the new kind.
    processor->refreshAutoMarkerPreview();
    panel.refresh();
    EXPECT_TRUE (visible ("Detect sections"));
    EXPECT_FALSE (visible ("Section starts"));
    EXPECT_FALSE (visible ("Fills into a section"));
    EXPECT_TRUE (visible ("Big hits"));

    // With none of these three sources on, Few has nothing to act on and is disabled; hits alone
    // is enough to bring it back.
    form().fills = form().hits = form().vocals = false;
    panel.refresh();
    EXPECT_FALSE (childNamed<juce::Button> (panel, "Few").isEnabled());
    form().hits = true;
    panel.refresh();
    EXPECT_TRUE (childNamed<juce::Button> (panel, "Few").isEnabled());

    // Bars have no colour of their own: by source shows as none, the form keeps it.
    form().kind = 1;
    form().colouring = 2;
    panel.refresh();
    EXPECT_FALSE (visible ("source"));
    EXPECT_TRUE (childNamed<juce::Button> (panel, "None").getToggleState());
    // refresh only shows another choice and must not write it back, so going back to a kind that
    // has colours of its own finds the 2 still there.
    EXPECT_EQ (form().colouring, 2);
    EXPECT_TRUE (visible ("every"));
    EXPECT_FALSE (visible ("Big hits"));

    form().kind = 0;
    panel.refresh();
    EXPECT_TRUE (visible ("source"));
    EXPECT_FALSE (visible ("every"));
    EXPECT_FALSE (childNamed<juce::Slider> (panel, "sensitivity").isEnabled()) << "a song without hit lanes";
}

TEST_F (AutoMarkers, choosingOneWithoutAColourTakesOrange)
{
    vm_app::AutoMarkersPanel panel (*processor);
    auto& one = childNamed<juce::Button> (panel, "One");
    one.triggerClick();
    // triggerClick only posts a message, so the click takes effect once the message loop has run.
    velmora::test::WindowFixture::pump (20);
    EXPECT_EQ (form().colouring, 1);
    EXPECT_EQ (form().colour, std::optional<std::string> ("#E69F00"));
    EXPECT_TRUE (childNamed<juce::Button> (panel, "swatch").isVisible());
}

TEST_F (AutoMarkers, aTallPanelKeepsStepOneAndAShortOneStepFiveWithoutLaneChips)
{
    // Replaces the fixture's song with one that has hit lanes, before the panel is made, since
    // front() below needs at least one chip.
    processor->songLoaded (velmora::test::sixteenBars ({ "kick", "snare", "hihat" }), false);
    vm_app::AutoMarkersPanel panel (*processor);
    panel.setSize (340, 900);
    EXPECT_EQ (panel.layoutStep(), 1);
    EXPECT_TRUE (panel.laneChips().front()->isVisible());
    // Add ends 4 pixels above the panel's lower edge: 900 - 4 = 896.
    EXPECT_EQ (childNamed<juce::Button> (panel, "Add").getBottom(), 896) << "Add sits at the bottom edge";

    // The same panel is made smaller, so the step must follow the new height and not stay at the
    // one chosen first.
    panel.setSize (340, 200);
    EXPECT_EQ (panel.layoutStep(), 5);
    for (const auto& chip : panel.laneChips())
        EXPECT_FALSE (chip->isVisible());
}

TEST_F (AutoMarkers, laneChipsSplitIntoRowsAsThePanelNarrows)
{
    processor->songLoaded (velmora::test::sixteenBars ({ "Kick drum", "Snare drum", "Hi-hat open", "Bass line", "Toms" }), false);
    vm_app::AutoMarkersPanel panel (*processor);
    std::vector<std::vector<int>> seen;
    // The height stays at 2000, so only the width can change how the chips are laid out.
    for (int width = 700; width >= 120; width -= 2)
    {
        panel.setSize (width, 2000);
        // Chips that share a y make up a row. The map is ordered by y, so the counts come out from
        // the top row down: three chips at one y and two below give { 3, 2 }.
        std::map<int, int> rows;
        for (const auto& chip : panel.laneChips())
            ++rows[chip->getY()];
        std::vector<int> counts;
        for (const auto& [y, count] : rows)
            counts.push_back (count);
        // A split is noted only when it differs from the one before, so many widths with the same
        // rows leave a single entry.
        if (seen.empty() || seen.back() != counts)
            seen.push_back (counts);
    }
    const std::vector<std::vector<int>> expected { { 5 }, { 3, 2 }, { 2, 2, 1 } };
    // Guards begin() + 3 below. Narrower widths may add further splits, which are left unchecked.
    ASSERT_GE (seen.size(), 3u);
    EXPECT_EQ (std::vector<std::vector<int>> (seen.begin(), seen.begin() + 3), expected);
}

TEST_F (AutoMarkers, aloneInAWindowTheSummaryBoxAndAddSitAtTheBottom)
{
    vm_app::AutoMarkersPanel panel (*processor);
    // Locals are destroyed in reverse order, so the window goes first, then the look, and the
    // panel they both refer to last.
    const velmora::test::LookOn look (panel);
    velmora::test::WindowFixture window (panel, 340, 900);
    const auto image = window.snapshot();
    velmora::test::keepSnapshot (image, "auto_markers_alone");
    const auto box = panel.summaryBox();
    // The point lies 4 pixels inside the box's left edge at half height, so it reads the fill and
    // not the summary's text.
    EXPECT_EQ (velmora::test::hexOf (velmora::test::pixelAt (image, box.getX() + 4, box.getCentreY())), "ff242830");
    EXPECT_GT (box.getY(), 600);
}

TEST_F (AutoMarkers, barsThroughTheWindowAddSixteenMarkersAsOneStep)
{
    vm_app::AutoMarkersPanel panel (*processor);
    const velmora::test::LookOn look (panel);
    velmora::test::WindowFixture window (panel, 340, 900);
    velmora::test::WindowDriver driver (panel);
    auto& add = childNamed<juce::TextButton> (panel, "Add");

    // A child's bounds are in its parent's coordinates, which are the ones the driver was given
    // the panel for.
    driver.click (childNamed<juce::Component> (panel, "Bars").getBounds().getCentre().toFloat());
    velmora::test::WindowFixture::pump (30);
    EXPECT_EQ (add.getButtonText(), "Add 16 markers");
    const auto image = window.snapshot();
    velmora::test::keepSnapshot (image, "auto_markers_bars");
    EXPECT_EQ (velmora::test::hexOf (velmora::test::pixelAt (image, add.getX() + 8, add.getBounds().getCentreY())), "ff8c9eff");
    EXPECT_FALSE (processor->editorModel().markerPreview.empty()) << "the proposed markers on the timeline";

    auto& every = childNamed<juce::TextEditor> (panel, "every");
    every.grabKeyboardFocus();
    // Selecting everything lets the typed 4 replace the old number instead of being added to it;
    // Return then commits the field.
    every.selectAll();
    driver.key (juce::KeyPress ('4', 0, '4'));
    driver.key (juce::KeyPress (juce::KeyPress::returnKey));
    velmora::test::WindowFixture::pump (30);
    EXPECT_EQ (form().every, 4);
    // Every fourth of 16 bars gives 16 / 4 = 4 markers, and the button's count has to follow the
    // field.
    EXPECT_EQ (add.getButtonText(), "Add 4 markers");

    const auto before = processor->currentSong().first->map->cues.size();
    driver.click (add.getBounds().getCentre().toFloat());
    velmora::test::WindowFixture::pump (30);
    // The count on the button is a promise: the cues grow by just those 4, and the single undo
    // below has to remove all of them.
    EXPECT_EQ (processor->currentSong().first->map->cues.size(), before + 4);
    EXPECT_TRUE (processor->undo());
    EXPECT_EQ (processor->currentSong().first->map->cues.size(), before) << "one undo step takes them all back";
}

} // namespace

namespace
{

TEST_F (AutoMarkers, theSwatchMenuShowsItsEightColours)
{
    form().colouring = 1;
    vm_app::AutoMarkersPanel panel (*processor);
    const velmora::test::LookOn look (panel);
    velmora::test::WindowFixture window (panel, 340, 900);
    panel.pickColour();
    velmora::test::WindowFixture::pump (300);
    const std::initializer_list<std::uint32_t> swatches { 0xffe69f00u, 0xff56b4e9u, 0xff009e73u, 0xfff0e442u,
                                                         0xff0072b2u, 0xffd55e00u, 0xffcc79a7u, 0xffbbbbbbu };
    // The condition wants all the colours in one shot, each with more than 20 pixels, so a menu
    // that is only partly drawn does not satisfy it.
    const auto screen = velmora::test::WindowFixture::captureScreenWhen ([&] (const juce::Image& shot) {
        return std::all_of (swatches.begin(), swatches.end(), [&] (std::uint32_t hex) {
            return velmora::test::countNear (shot, shot.getBounds(), juce::Colour (hex), 2) > 20;
        });
    });
    ASSERT_TRUE (screen.isValid());
    velmora::test::keepSnapshot (screen, "auto_markers_swatches");
    // Checks each colour once more on its own, so that a failure names the missing one in hex.
    for (const auto hex : swatches)
        EXPECT_GT (velmora::test::countNear (screen, screen.getBounds(), juce::Colour (hex), 2), 20) << std::hex << hex;
    // The menu is a window of its own on the desktop and would stay open into the next test; the
    // pump lets it close while the panel still exists.
    juce::PopupMenu::dismissAllActiveMenus();
    velmora::test::WindowFixture::pump (50);
}

} // namespace
