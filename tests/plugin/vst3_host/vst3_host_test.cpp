// Loads the built Velmora.vst3 as a VST3 host would and runs it.

#include "tests/plugin/vst3_host/hosted_plugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// Tests the built bundle from the host's side: it looks at the files inside, then makes fresh
// instances through the fixture and drives them with the calls a host makes. The state tests deal
// with two layers, JUCE's XML on the outside and the plug-in's own bytes within; componentBytes
// takes the outer layer off and hostState puts it on. After setting a state they run the message
// loop before they take a save as showing the applied state.
class HostedPlugin : public ::testing::Test
{
protected:
    static juce::File bundle() { return velmora::test::vst3Bundle(); }
    static std::unique_ptr<juce::AudioPluginInstance> load() { return velmora::test::loadVelmora(); }

    // Made before the test body and destroyed after it, so JUCE's message manager outlives the
    // plug-ins, which are locals of each body.
    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_F (HostedPlugin, CarriesTheHelperAndItsRuntimeInItsResources)
{
    const auto worker = bundle().getChildFile ("Contents/Resources/worker");
    // existsAsFile is false for a folder of the same name. Only presence is checked; neither file
    // is run or loaded here.
    EXPECT_TRUE (worker.getChildFile ("vm-worker").existsAsFile());
    EXPECT_TRUE (worker.getChildFile ("libonnxruntime.so.1").existsAsFile());
}

TEST_F (HostedPlugin, TellsTheHostTheProgramsVersion)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle().getFullPathName());
    // Stops here on any other count, as the next line dereferences the first description.
    ASSERT_EQ (found.size(), 1);
    // The version is spelt out, so a new program version has to be entered here too.
    EXPECT_EQ (found[0]->version, "1.3.1");
}

TEST_F (HostedPlugin, AcceptsItsLayoutsAndPassesTheHostsAudioThrough)
{
    const auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "Velmora");

    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* name;
        Set in;
        Set out;
        bool accepted;
    };
    // Every layout has one input and one output bus: "no input" is a disabled bus without
    // channels, not a shorter list.
    const Case cases[] = {
        { "no input, stereo out", Set::disabled(), Set::stereo(), true },
        { "mono in, mono out", Set::mono(), Set::mono(), true },
        { "mono in, stereo out", Set::mono(), Set::stereo(), false },
        { "5.1 in, 5.1 out", Set::create5point1(), Set::create5point1(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted) << c.name;
    }

    // The layout is set before prepareToPlay, and a refusal ends the test, because the two-channel
    // buffer below relies on it.
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (Set::stereo());
    stereo.outputBuses.add (Set::stereo());
    ASSERT_TRUE (plugin->setBusesLayout (stereo));

    plugin->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    // The channels get opposite values so that a swap or a mix shows: summed to mono, 0.25 and
    // -0.25 would give 0. Both are exact in a float, so the check afterwards needs no tolerance.
    for (int i = 0; i < 256; ++i)
    {
        buffer.setSample (0, i, 0.25f);
        buffer.setSample (1, i, -0.25f);
    }
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);
    plugin->releaseResources();

    // Without a transport the plug-in adds no click: the host's audio comes back as it went in.
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), 0.25f) << "sample " << i;
        ASSERT_EQ (buffer.getSample (1, i), -0.25f) << "sample " << i;
    }
}

TEST_F (HostedPlugin, AStateSetIntoASecondInstanceComesBackTheSame)
{
    const auto first = load();
    const auto second = load();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    // JUCE's wrapper keeps the plug-in's chunk whole inside its own: no song, then the UI block
    // with the plug-in's click keys.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (xml, nullptr);
    juce::MemoryBlock component;
    ASSERT_TRUE (component.fromBase64Encoding (xml->getChildElementAllSubText ("IComponent", {})));
    const std::string bytes (static_cast<const char*> (component.getData()), component.getSize());
    // Searching for both tags as one string also proves their order and that no byte lies between
    // them.
    EXPECT_NE (bytes.find ("VLM0VMUI"), std::string::npos) << xml->toString();
    EXPECT_NE (bytes.find ("\"clickMarkerLevel\""), std::string::npos);

    second->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    // Saved again before the message loop has run: a host that stores the state right after
    // setting it must get the same bytes back.
    juce::MemoryBlock pending;
    second->getStateInformation (pending);
    EXPECT_EQ (pending, saved) << "before the state is applied";

    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    juce::MemoryBlock applied;
    second->getStateInformation (applied);
    EXPECT_EQ (applied, saved) << "after the state is applied";
}

/** The plug-in's own chunk inside a state the host stored. */
std::string componentBytes (const juce::MemoryBlock& saved)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    // A state that cannot be read gives an empty string. The caller's substr (0, 23) accepts that
    // without throwing, and its comparison then fails.
    if (xml == nullptr)
        return {};
    juce::MemoryBlock component;
    // Without an IComponent child the text is empty, which fromBase64Encoding refuses, so that
    // case returns empty as well.
    if (! component.fromBase64Encoding (xml->getChildElementAllSubText ("IComponent", {})))
        return {};
    return std::string (static_cast<const char*> (component.getData()), component.getSize());
}

/** A state as the host stores it, around the plug-in's chunk. */
juce::MemoryBlock hostState (const std::string& chunk)
{
    juce::XmlElement state ("VST3PluginState");
    juce::MemoryBlock component (chunk.data(), chunk.size());
    state.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (state, out);
    return out;
}

TEST_F (HostedPlugin, ADamagedStateKeepsItsSizeThroughEverySaveAndReload)
{
    // A container whose first record runs past the end, then a UI block.
    std::string chunk ("VLMR\x01\x00\x00\x00\x03\x00\x00\x00\xff\x00\x00\x00\x00\x00\x00\x00\x01\x02\x03", 23);
    const std::string ui = "{}";
    // The length is written as one byte and three zero bytes, which holds for a ui of up to 255
    // bytes. Here 8 + 1 + 3 + 2 = 14 bytes follow the 23 above.
    chunk += std::string ("VMUI\x01\x00\x00\x00", 8) + std::string (1, static_cast<char> (ui.size())) + std::string (3, '\0') + ui;

    auto state = hostState (chunk);
    std::size_t first = 0;
    // Each round loads a new instance with the save of the round before, so a block added at every
    // save would show as a larger size from the second round on.
    for (int round = 0; round < 4; ++round)
    {
        const auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        // Emptied first, so that a save that writes nothing cannot pass on the old bytes.
        state.reset();
        plugin->getStateInformation (state);
        const auto bytes = componentBytes (state);
        EXPECT_EQ (bytes.substr (0, 23), chunk.substr (0, 23)) << "round " << round;
        // The size to keep is that of the first save, not of the chunk built above, so the plug-in
        // may write its UI block at another length than "{}" has.
        if (round == 0)
            first = bytes.size();
        EXPECT_EQ (bytes.size(), first) << "round " << round;
    }
}

} // namespace
