#pragma once

// The editor window of the processor. So far it only listens: it repaints when the processor
// tells it of a change.

#include "app/processor/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vm_app
{

class EditorComponent : public juce::AudioProcessorEditor,
                        private Processor::Listener
{
public:
    /** Adds itself to the processor's listeners; the destructor removes it again. */
    explicit EditorComponent (Processor& owner);
    ~EditorComponent() override;

    void paint (juce::Graphics& g) override;

private:
    void processorChanged() override;

    Processor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorComponent)
};

} // namespace vm_app
