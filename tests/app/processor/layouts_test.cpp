/*
 * Checks how a processor is set up before it handles audio: which bus layouts it accepts, its
 * starting buses, how the standalone program and the plugin differ, its VST3 extensions and its
 * list of listeners. Each test builds its own processor with make_standalone or make_plugin and
 * questions it directly, without preparing it or sending it a block. The listener tests call
 * tellListeners by hand and count what arrives.
 */
#include "tests/support/processor_maker.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::make_plugin;
using velmora::test::make_standalone;

class ProcessorSetup : public ::testing::Test
{
protected:
    // A fixture member outlives the locals of the test body, so processors and editors are
    // destroyed while JUCE is still initialised.
    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_F (ProcessorSetup, AcceptsOnlyMatchingOrInputlessMonoAndStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* name;
        Set in;
        Set out;
        // Tells a layout without an input bus from one whose input bus is there but disabled. When
        // it is false, `in` is not used.
        bool hasInputBus;
        bool accepted;
    };
    const Case cases[] = {
        { "no input bus, stereo out", Set::disabled(), Set::stereo(), false, true },
        { "no input bus, mono out", Set::disabled(), Set::mono(), false, true },
        { "disabled input, stereo out", Set::disabled(), Set::stereo(), true, true },
        { "stereo in, stereo out", Set::stereo(), Set::stereo(), true, true },
        { "mono in, mono out", Set::mono(), Set::mono(), true, true },
        { "mono in, stereo out", Set::mono(), Set::stereo(), true, false },
        { "stereo in, mono out", Set::stereo(), Set::mono(), true, false },
        { "no input, 5.1 out", Set::disabled(), Set::create5point1(), false, false },
        { "5.1 in, 5.1 out", Set::create5point1(), Set::create5point1(), true, false },
        { "no output", Set::disabled(), Set::disabled(), false, false },
    };
    const auto processor = make_standalone();
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        if (c.hasInputBus)
            layout.inputBuses.add (c.in);
        // A disabled output adds no bus, so the "no output" case asks about a layout with both bus
        // lists empty.
        if (c.out != Set::disabled())
            layout.outputBuses.add (c.out);
        EXPECT_EQ (processor->isBusesLayoutSupported (layout), c.accepted) << c.name;
    }
}

TEST_F (ProcessorSetup, StartsWithStereoBusesNamedInputAndOutput)
{
    const auto processor = make_plugin();
    ASSERT_EQ (processor->getBusCount (true), 1);
    ASSERT_EQ (processor->getBusCount (false), 1);
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor->getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor->getName(), "Velmora");
}

TEST_F (ProcessorSetup, BeatClickStartsOffOnlyInThePlugin)
{
    const auto standalone = make_standalone();
    const auto plugin = make_plugin();
    EXPECT_TRUE (standalone->playback().click_beats.load());
    EXPECT_FALSE (plugin->playback().click_beats.load());
    EXPECT_TRUE (standalone->isStandalone());
    EXPECT_FALSE (plugin->isStandalone());
}

TEST_F (ProcessorSetup, BothDeliverablesOfferTheSameBridgeAsTheirExtensions)
{
    for (const auto& processor : { make_standalone(), make_plugin() })
    {
        auto* const extensions = processor->getVST3ClientExtensions();
        ASSERT_NE (extensions, nullptr);
        EXPECT_EQ (extensions, processor->getVST3ClientExtensions());
        // The wrapper finds the extensions on the processor itself, as JUCE 7.0.5 does.
        EXPECT_NE (dynamic_cast<juce::VST3ClientExtensions*> (static_cast<juce::AudioProcessor*> (processor.get())), nullptr);
    }
}

struct CountingListener : vm_app::Processor::Listener
{
    vm_app::Processor* processor = nullptr;
    bool removeSelf = false;
    int calls = 0;

    void processorChanged() override
    {
        // Counted before the removal, so the call in which a listener leaves is included.
        ++calls;
        if (removeSelf)
            processor->removeListener (this);
    }
};

TEST_F (ProcessorSetup, AListenerThatRemovesItselfDoesNotDisturbTheOthers)
{
    const auto processor = make_standalone();
    CountingListener first, leaving, last;
    leaving.processor = processor.get();
    leaving.removeSelf = true;
    // The leaving listener stands between the other two: a loop that lost its place on the removal
    // would skip `last` or call it twice.
    for (auto* listener : { &first, &leaving, &last })
        processor->addListener (listener);

    processor->tellListeners();
    processor->tellListeners();

    EXPECT_EQ (first.calls, 2);
    // It hears the first round, leaves during it and misses the second.
    EXPECT_EQ (leaving.calls, 1);
    EXPECT_EQ (last.calls, 2);
    // The listeners are destroyed before the processor, as they were declared after it, so the two
    // still registered are taken off first.
    processor->removeListener (&first);
    processor->removeListener (&last);
}

TEST_F (ProcessorSetup, TheEditorListensUntilItGoes)
{
    const auto processor = make_plugin();
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        ASSERT_NE (editor, nullptr);
        processor->tellListeners();
        // Called while the editor is still alive; the unique_ptr deletes it at the closing brace.
        processor->editorBeingDeleted (editor.get());
    }
    // A listener left behind would be called through a dangling pointer here.
    processor->tellListeners();
}

} // namespace
