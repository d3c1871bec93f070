// The tempo menu: its heading and items as the processor allows them, and which ids it runs.

#include "app/look/TempoMenu.h"

#include "tests/app/processor/test_song.h"
#include "tests/support/processor_maker.h"

#include "core/editing/tempo_menu.h"
#include "core/params/decoder_params.h"

#include <gtest/gtest.h>

namespace
{

// Holds a menu item's compared values as copies, so they can be checked after the iterator and the
// menu are gone.
struct Entry
{
    int id = 0;
    std::string text;
    std::string shortcut;
    bool enabled = false;
};

std::vector<Entry> entries (const juce::PopupMenu& menu)
{
    std::vector<Entry> found;
    // The iterator stays on the top level and does not enter submenus. A separator would count as
    // an item too, so the size check in expectItems also rules those out.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        found.push_back ({ item.itemID, item.text.toStdString(), item.shortcutKeyDescription.toStdString(), item.isEnabled });
    }
    return found;
}

// Returns void because ASSERT_EQ needs that. A failed ASSERT leaves only this helper, and the
// calling test goes on.
void expectItems (const std::vector<Entry>& found, const std::string& heading, bool enabled)
{
    // The entries below are reached by index, so any other count has to stop here.
    ASSERT_EQ (found.size(), 4u);
    EXPECT_EQ (found[0].id, 300);
    EXPECT_EQ (found[0].text, heading);
    EXPECT_FALSE (found[0].enabled) << "the heading can never be chosen";
    const Entry items[] = { { 301, "Double the tempo", "Ctrl+Shift+D", enabled },
                            { 302, "Halve the tempo", "Ctrl+Shift+H", enabled },
                            { 303, "Halve the tempo, shifted one beat", "", enabled } };
    for (std::size_t i = 0; i < 3; ++i)
    {
        // items leaves out the heading, so item i is compared with entry i + 1.
        EXPECT_EQ (found[i + 1].id, items[i].id);
        EXPECT_EQ (found[i + 1].text, items[i].text);
        EXPECT_EQ (found[i + 1].shortcut, items[i].shortcut);
        EXPECT_EQ (found[i + 1].enabled, items[i].enabled) << items[i].text;
    }
}

TEST (TempoMenu, WithoutASongEveryItemIsDisabled)
{
    const auto processor = velmora::test::make_standalone();
    const auto menu = vm_app::tempoMenu (*processor);
    // The heading is expected to be the title of an empty scope, taken from the core function
    // rather than written out here.
    expectItems (entries (*menu), velmora::tempo_scope_title ({}), false);

    // A disabled item that still reaches the processor says why, rather than nothing.
    EXPECT_TRUE (vm_app::runTempoMenuItem (*processor, 301));
    // The true result above means only that 301 is an id the menu handles; the refusal itself
    // shows in the status line.
    EXPECT_EQ (processor->statusLine().toStdString(), "No song is open.");
}

TEST (TempoMenu, AnyOtherIdRunsNothing)
{
    const auto processor = velmora::test::make_standalone();
    processor->songLoaded (velmora::test::make_song (std::vector<velmora::test::BarSpec> (8), 0.5), false);
    // The history's current state is kept to compare with afterwards: an id that made an edit
    // would leave another state there, and one that only reported something would change the
    // status line.
    const auto before = processor->editHistory().current();
    const auto status = processor->statusLine();

    // 300 is the heading, 304 lies one past the last item, and 0 is what JUCE reports for a menu
    // closed without a choice.
    for (const int id : { 42, 300, 304, 0 })
        EXPECT_FALSE (vm_app::runTempoMenuItem (*processor, id)) << id;
    EXPECT_EQ (processor->editHistory().current(), before);
    EXPECT_EQ (processor->statusLine(), status);
}

/** Eight 4/4 bars whose map names the bar decoder and the evidence it was made with, as the
    tempo commands need. */
std::shared_ptr<const velmora::LoadedSong> analysedSong()
{
    // The loaded song's map is copied, because the song goes away at the end of this statement and
    // its map is not meant to be edited in place.
    auto map = *velmora::test::make_song (std::vector<velmora::test::BarSpec> (8), 0.5)->map;
    velmora::Engine engine;
    engine.params = velmora::DecoderParams::builtin_full ("stage-ab-4").to_json();
    map.engine = std::make_shared<const velmora::Engine> (std::move (engine));
    velmora::Evidence evidence;
    evidence.dominantMeter = 4;
    evidence.logitRange = { -8.0, 8.0 };
    evidence.meterSet = { 2, 3, 4, 5, 6, 7 };
    map.evidence = std::make_shared<const velmora::Evidence> (std::move (evidence));
    // The map is moved into the song last, once the engine and the evidence are attached.
    return velmora::test::song_of (std::move (map));
}

TEST (TempoMenu, ItemsActOnTheWholeSongAndHalveIt)
{
    const auto processor = velmora::test::make_standalone();
    processor->songLoaded (analysedSong(), false);
    // Only the count is kept, so the edit cannot change what it is compared with.
    const auto beatsBefore = processor->editHistory().current()->beats->size();

    expectItems (entries (*vm_app::tempoMenu (*processor)), "Tempo of the whole song", true);

    ASSERT_TRUE (vm_app::runTempoMenuItem (*processor, 302));
    // Fewer beats are asked for, not exactly half, and the status line is printed on failure
    // because it may hold the processor's reason.
    EXPECT_LT (processor->editHistory().current()->beats->size(), beatsBefore) << processor->statusLine();
}

} // namespace
