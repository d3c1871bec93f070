#pragma once

// The static holder of the brand drawings singleton: made before main runs, so that the
// first caller, on any thread, finds the lock in place.

#include <juce_core/juce_core.h>

namespace vm_app::brand
{

class Drawings;

/** The lock and the instance pointer (none at first). The first caller makes the drawings
    under the lock and keeps them here; the drawings clear the pointer on deletion, only when
    it still names them. */
struct DrawingsHolder
{
    juce::CriticalSection lock;
    Drawings* instance = nullptr;
};

/** The one holder, made during static initialisation and destroyed when the program ends. */
extern DrawingsHolder drawingsHolder;

} // namespace vm_app::brand
