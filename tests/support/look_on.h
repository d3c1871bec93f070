#pragma once

// Test support: the product's look on a component for as long as it lives.

#include "app/look/Look.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora::test
{

/** Sets the product's look on component; takes it off again when destroyed, which must happen
    before the component goes. */
struct LookOn
{
    explicit LookOn (juce::Component& component) : target (component) { target.setLookAndFeel (&look); }
    ~LookOn() { target.setLookAndFeel (nullptr); }

    vm_app::Look look;
    juce::Component& target;
};

} // namespace velmora::test
