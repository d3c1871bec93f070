#pragma once

// Test support: a settings file of the test's own, which the processors made meanwhile read.

#include "tests/support/processor_maker.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace velmora::test
{

class SettingsFile : public ::testing::Test
{
protected:
    /** Writes only the keys, as JUCE stores them at the settings path. */
    void store (const std::map<std::string, juce::String>& keys) const
    {
        std::filesystem::remove (path);
        juce::PropertiesFile::Options options;
        options.millisecondsBeforeSaving = -1;
        juce::PropertiesFile file (juce::File (juce::String (path.string())), options);
        for (const auto& [key, value] : keys)
            file.setValue (juce::String (key), value);
        ASSERT_TRUE (file.save());
    }

    juce::ScopedJuceInitialiser_GUI juce;
    TempFolder folder;
    std::filesystem::path path = folder.path() / "Velmora.settings";
    ScopedEnv env { "VELMORA_SETTINGS", path.c_str() };
};

} // namespace velmora::test
