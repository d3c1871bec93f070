#pragma once

// Test support: a processor as either deliverable makes it. JUCE hands the wrapper type to a
// new processor only through setTypeOfNextNewPlugin around its construction.

#include "app/processor/Processor.h"

#include <memory>

namespace velmora::test
{

inline std::unique_ptr<vm_app::Processor> make_processor (juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    std::unique_ptr<juce::AudioProcessor> made (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return std::unique_ptr<vm_app::Processor> (dynamic_cast<vm_app::Processor*> (made.release()));
}

inline std::unique_ptr<vm_app::Processor> make_standalone()
{
    return make_processor (juce::AudioProcessor::wrapperType_Standalone);
}

inline std::unique_ptr<vm_app::Processor> make_plugin()
{
    return make_processor (juce::AudioProcessor::wrapperType_VST3);
}

} // namespace velmora::test
