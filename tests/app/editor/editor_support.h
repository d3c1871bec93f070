#pragma once

// Test support for the editor's tests: an editor over a processor of either deliverable and
// its children found by name.

#include "app/editor/EditorComponent.h"
#include "app/editor/ReadoutBox.h"
#include "tests/support/processor_maker.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmora::test
{

/** A processor over a settings file of its own in a temporary folder, and its editor; the
    editor goes first. */
struct EditorUnderTest
{
    explicit EditorUnderTest (juce::AudioProcessor::WrapperType type)
        : settings ("VELMORA_SETTINGS", (folder.path() / "Velmora.settings").c_str()),
          processor (make_processor (type)),
          editor (std::make_unique<vm_app::EditorComponent> (*processor))
    {
    }
    ~EditorUnderTest() { editor = nullptr; }

    TempFolder folder { "velmora-editor" };
    ScopedEnv settings;
    std::unique_ptr<vm_app::Processor> processor;
    std::unique_ptr<vm_app::EditorComponent> editor;
};

/** The main window's controls as a recording stand-in: full screen is a flag it keeps. */
struct FrameControls
{
    bool fullScreen = false;
    int fullScreenCalls = 0;

    vm_app::WindowControls controls()
    {
        vm_app::WindowControls c;
        c.minimise = [] {};
        c.maximiseOrRestore = [] {};
        c.close = [] {};
        c.isMaximised = [] { return false; };
        c.showSystemMenu = [] {};
        c.setFullScreen = [this] (bool on) {
            ++fullScreenCalls;
            fullScreen = on;
        };
        c.isFullScreen = [this] { return fullScreen; };
        return c;
    }
};

/** A readout inside a bar: clock, bar 12 beat 3, 120.0 BPM, the meter 7/8 with its grouping
    (also the song's widest) and confidence 0.42; no chip and no bars to check. */
inline vm_app::EditorComponent::ReadoutBox::Data barReadout()
{
    vm_app::EditorComponent::ReadoutBox::Data d;
    d.clock = "1:02.50";
    d.bar = "12";
    d.beat = "3";
    d.tempo = "120.0";
    d.meter = "7/8 (2+2+3)";
    d.widestMeter = "7/8 (2+2+3)";
    d.songPresent = true;
    d.confidence = 0.42;
    return d;
}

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
