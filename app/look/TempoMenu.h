#pragma once

// The tempo menu that the readout box and the timeline's lower bands open: a heading naming
// what the tempo commands act on, and doubling and halving the tempo.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vm_app
{

class Processor;

/** Appends the disabled heading (id 300) and the items 301 to 303, enabled only while the
    tempo commands can run. */
void fillTempoMenu (juce::PopupMenu& menu, const Processor& processor);

/** A new menu filled by fillTempoMenu. */
[[nodiscard]] std::unique_ptr<juce::PopupMenu> tempoMenu (const Processor& processor);

/** Runs the tempo item itemId (301 doubles, 302 halves, 303 halves shifted one beat) and
    answers true; any other id runs nothing and answers false, so callers go on with theirs. */
bool runTempoMenuItem (Processor& processor, int itemId);

} // namespace vm_app
