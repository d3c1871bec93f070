#pragma once

// Test support for the hosted plug-in's tests: the built Velmora.vst3 loaded as a VST3 host
// loads it.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::test
{

inline juce::File vst3Bundle()
{
    return juce::File (VELMORA_VST3_BUNDLE).getLinkedTarget();
}

/** The one plug-in of the bundle, made at 48000 Hz in blocks of 256; null, with a test failure,
    when the bundle does not hold exactly one "Velmora". */
inline std::unique_ptr<juce::AudioPluginInstance> loadVelmora()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, vst3Bundle().getFullPathName());
    if (found.size() != 1)
    {
        ADD_FAILURE() << "expected one plug-in in " << vst3Bundle().getFullPathName() << ", found " << found.size();
        return nullptr;
    }
    EXPECT_EQ (found[0]->name, "Velmora");
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 256, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

} // namespace velmora::test
