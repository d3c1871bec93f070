#pragma once

// Test support for the editor's tests: an editor over a processor of either deliverable and
// its children found by name.

#include "app/editor/EditorComponent.h"
#include "tests/support/processor_maker.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmora::test
{

/** A processor and its editor; the editor goes first. */
struct EditorUnderTest
{
    explicit EditorUnderTest (juce::AudioProcessor::WrapperType type)
        : processor (make_processor (type)), editor (std::make_unique<vm_app::EditorComponent> (*processor))
    {
    }
    ~EditorUnderTest() { editor = nullptr; }

    std::unique_ptr<vm_app::Processor> processor;
    std::unique_ptr<vm_app::EditorComponent> editor;
};

/** The editor's direct child of that name and type; fails the test when there is none. */
template <typename Child>
Child& childNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* c : parent.getChildren())
        if (c->getName() == name)
            if (auto* typed = dynamic_cast<Child*> (c))
                return *typed;
    ADD_FAILURE() << "no child named " << name;
    throw std::runtime_error ("no child named " + name.toStdString());
}

} // namespace velmora::test
