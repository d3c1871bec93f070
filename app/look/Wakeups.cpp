/*
 * Restarts stopped refreshes through one list of the living targets. Targets join the list when
 * they are made and leave it when they end. Mouse and key listeners, and direct calls of
 * wakeWindows(), walk the list.
 */
#include "app/look/Wakeups.h"

#include <algorithm>
#include <vector>

namespace vm_app
{

namespace
{

std::vector<WakeTarget*>& targets()
{
    static std::vector<WakeTarget*> living;
    return living;
}

} // namespace

WakeTarget::WakeTarget()
{
    JUCE_ASSERT_MESSAGE_THREAD
    targets().push_back (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

WakeTarget::~WakeTarget()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    auto& living = targets();
    living.erase (std::remove (living.begin(), living.end(), this), living.end());
}

void wakeWindows()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // A wake-up may make or end another target, so each is looked up afresh.
    const auto woken = targets();
    // The loop runs over a copy, so changes to the list cannot upset it; a target made meanwhile
    // is not woken in this round.
    for (auto* target : woken)
        if (std::find (targets().begin(), targets().end(), target) != targets().end())
            target->wakeUp();
}

InputWakeups::InputWakeups (juce::Component& watched) : component (&watched)
{
    watched.addMouseListener (this, true);
    watched.addKeyListener (this);
}

InputWakeups::~InputWakeups()
{
    if (component != nullptr)
    {
        component->removeMouseListener (this);
        component->removeKeyListener (this);
    }
}

bool InputWakeups::keyPressed (const juce::KeyPress&, juce::Component*)
{
    wakeWindows();
    // False lets the key travel on, since this listener only watches.
    return false;
}

bool InputWakeups::keyStateChanged (bool, juce::Component*)
{
    wakeWindows();
    return false;
}

} // namespace vm_app
