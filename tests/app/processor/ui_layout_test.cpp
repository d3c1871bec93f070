/*
 * Checks how the layout of the window travels between the settings file and the processor. A
 * standalone processor reads the stored values when it is made, takes each size only inside its
 * range and writes them back through a save job, while a plug-in leaves them unread. Storing a
 * layout and saving it are separate steps: storeLayout() reports and counts a change, and
 * settingsChanged() has to follow before the file is written.
 */
#include "tests/app/processor/settings_fixture.h"

namespace
{

using velmora::test::make_plugin;
using velmora::test::make_standalone;
using vm_app::UiLayout;

using LayoutKeys = velmora::test::SettingsFile;

TEST_F (LayoutKeys, StandaloneReadsEachSizeOnlyInsideItsRange)
{
    struct Case
    {
        const char* name;
        const char* side;
        const char* lane;
        const char* list;
        UiLayout expected;
    };
    // The side width and list height accept 1 to 4000 and the lane height 1 to 1000. A value
    // outside, such as 4001, is not clamped to 4000 but leaves the default.
    const Case cases[] = {
        { "largest", "4000", "1000", "4000", { 4000, false, 1000, 4000, false } },
        { "smallest", "1", "1", "1", { 1, false, 1, 1, false } },
        { "one past", "4001", "1001", "4001", {} },
        { "zero and below", "0", "-3", "-1", {} },
        { "not numbers", "wide", "", "x", {} },
    };
    for (const Case& c : cases)
    {
        store ({ { "layoutSideWidth", c.side }, { "layoutLaneHeight", c.lane }, { "layoutListHeight", c.list } });
        const auto processor = make_standalone();
        ASSERT_TRUE (processor != nullptr);
        EXPECT_EQ (processor->uiLayout(), c.expected) << c.name;
        EXPECT_EQ (processor->layoutForState(), c.expected) << c.name;
    }
}

TEST_F (LayoutKeys, PluginIgnoresThemOnRead)
{
    store ({ { "layoutSideWidth", "321" }, { "layoutSideFolded", "1" }, { "layoutLaneHeight", "40" },
             { "layoutListHeight", "200" }, { "layoutHitsHidden", "1" } });
    const auto plugin = make_plugin();
    ASSERT_TRUE (plugin != nullptr);
    EXPECT_EQ (plugin->uiLayout(), UiLayout());
    EXPECT_EQ (plugin->layoutForState(), UiLayout());
    // The same file read by a standalone processor gives all five values, which proves that the
    // plug-in ignored keys that were really there.
    EXPECT_EQ (make_standalone()->uiLayout(), (UiLayout { 321, true, 40, 200, true }));
}

TEST_F (LayoutKeys, StandaloneWritesThemAndReadsThemBack)
{
    store ({});
    const UiLayout stored { 812, true, 64, 3999, true };
    {
        // The inner scope matters: its end waits for the save, so the next processor and the
        // direct read of the file find the finished values.
        const auto writer = make_standalone();
        ASSERT_TRUE (writer != nullptr);
        ASSERT_TRUE (writer->storeLayout (stored));
        writer->settingsChanged();
    } // the destructor joins the save job
    EXPECT_EQ (make_standalone()->uiLayout(), stored);

    juce::PropertiesFile::Options options;
    const juce::PropertiesFile file (juce::File (juce::String (path.string())), options);
    EXPECT_EQ (file.getIntValue ("layoutSideWidth"), 812);
    EXPECT_TRUE (file.getBoolValue ("layoutHitsHidden"));
}

TEST (StoreLayout, OnlyADifferentFieldCountsAsAChange)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const velmora::test::ScopedEnv env ("VELMORA_SETTINGS", "off");
    const auto processor = make_standalone();
    ASSERT_TRUE (processor != nullptr);

    UiLayout same;
    // This field alone does not make a layout different, so nothing is stored and the generation
    // stays at 0.
    same.present = true;
    EXPECT_FALSE (processor->storeLayout (same));
    EXPECT_EQ (processor->layoutGeneration(), 0u);

    const UiLayout wider { 500, false, 0, 0, false };
    EXPECT_TRUE (processor->storeLayout (wider));
    EXPECT_EQ (processor->layoutGeneration(), 1u);
    EXPECT_EQ (processor->layoutForState(), wider);
    EXPECT_EQ (processor->jobCount(), 0u); // storing saves nothing by itself
}

} // namespace
