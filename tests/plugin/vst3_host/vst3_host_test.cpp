// Loads the built Velmora.vst3 as a VST3 host would and runs it.

#include "tests/plugin/vst3_host/hosted_plugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{

class HostedPlugin : public ::testing::Test
{
protected:
    static juce::File bundle() { return velmora::test::vst3Bundle(); }
    static std::unique_ptr<juce::AudioPluginInstance> load() { return velmora::test::loadVelmora(); }

    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_F (HostedPlugin, CarriesTheHelperAndItsRuntimeInItsResources)
{
    const auto worker = bundle().getChildFile ("Contents/Resources/worker");
    EXPECT_TRUE (worker.getChildFile ("vm-worker").existsAsFile());
    EXPECT_TRUE (worker.getChildFile ("libonnxruntime.so.1").existsAsFile());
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

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (Set::stereo());
    stereo.outputBuses.add (Set::stereo());
    ASSERT_TRUE (plugin->setBusesLayout (stereo));

    plugin->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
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

} // namespace
