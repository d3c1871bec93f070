#include "app/editor/EditorComponent.h"

namespace vm_app
{

EditorComponent::EditorComponent (Processor& owner)
    : juce::AudioProcessorEditor (owner), processor (owner)
{
    processor.addListener (this);
    setSize (1200, 720);
}

EditorComponent::~EditorComponent()
{
    processor.removeListener (this);
}

void EditorComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void EditorComponent::processorChanged()
{
    repaint();
}

} // namespace vm_app
