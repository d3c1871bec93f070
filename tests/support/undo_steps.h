#pragma once

// Test support: how many steps a processor's undo history holds, counted without changing it.

#include "app/processor/Processor.h"

namespace velmora::test
{

/** The number of undo steps back to the song as opened; every one is redone afterwards, so
    the processor's map and history are as before. */
inline int undo_steps (vm_app::Processor& processor)
{
    int steps = 0;
    while (processor.undo())
        ++steps;
    for (int i = 0; i < steps; ++i)
        processor.redo();
    return steps;
}

} // namespace velmora::test
