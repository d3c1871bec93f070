#pragma once

// Test support: runs the JUCE message loop (without a display) until a condition holds.

#include <juce_events/juce_events.h>

#include <functional>

namespace velmora::test
{

/** Pumps the message loop until done reads true or about 20 s passed; gives done's last value. */
inline bool pump_until (const std::function<bool()>& done, int rounds = 2000)
{
    for (int i = 0; i < rounds && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return done();
}

/** Pumps the message loop for about the given milliseconds. */
inline void pump_for (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

} // namespace velmora::test
