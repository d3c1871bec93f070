#include "tests/support/window_driver.h"

#include "tests/support/window_fixture.h"

namespace velmora::test
{

WindowDriver::WindowDriver (juce::Component& component)
    : target (component), time (juce::Time::currentTimeMillis())
{
}

void WindowDriver::post (juce::Point<float> at, juce::ModifierKeys mods)
{
    auto* peer = target.getPeer();
    jassert (peer != nullptr);
    if (peer == nullptr)
        return;
    // The peer's own bookkeeping of held keys and buttons is what the component reads too.
    juce::ModifierKeys::currentModifiers = mods;
    const auto position = peer->globalToLocal (target.localPointToGlobal (at));
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, time);
}

void WindowDriver::drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods)
{
    activate();
    const auto keys = mods.withoutMouseButtons();
    post (from, keys);
    time += 20;
    post (from, keys.withFlags (juce::ModifierKeys::leftButtonModifier));
    for (int i = 1; i <= 8; ++i)
    {
        time += 20;
        post (from + (to - from) * (static_cast<float> (i) / 8.0f), keys.withFlags (juce::ModifierKeys::leftButtonModifier));
        WindowFixture::pump (5);
    }
    time += 20;
    post (to, keys);
    WindowFixture::pump (20);
}

void WindowDriver::activate()
{
    // The test display has no window manager, and on a loaded machine a late focus event can
    // leave the window without the X focus, which also takes the keys from the component that
    // had them. A person's click or key goes to an active window, so the window is made active
    // again first; JUCE then gives the keys back to the component that last had them.
    auto* peer = target.getPeer();
    for (int i = 0; peer != nullptr && i < 100 && ! peer->isFocused(); ++i)
    {
        peer->grabFocus();
        target.repaint();
        WindowFixture::pump (20);
    }
}

void WindowDriver::press (juce::Point<float> at, juce::ModifierKeys mods, bool right)
{
    activate();
    const auto keys = mods.withoutMouseButtons();
    post (at, keys);
    time += 20;
    post (at, keys.withFlags (right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier));
    WindowFixture::pump (20);
}

void WindowDriver::release (juce::Point<float> at, juce::ModifierKeys mods)
{
    time += 20;
    post (at, mods.withoutMouseButtons());
    WindowFixture::pump (20);
}

void WindowDriver::move (juce::Point<float> to)
{
    time += 20;
    post (to, {});
    WindowFixture::pump (20);
}

void WindowDriver::click (juce::Point<float> at, juce::ModifierKeys mods, bool right)
{
    press (at, mods, right);
    release (at, mods);
}

void WindowDriver::doubleClick (juce::Point<float> at, juce::ModifierKeys mods)
{
    click (at, mods);
    time += 60;
    click (at, mods);
}

bool WindowDriver::key (const juce::KeyPress& key)
{
    activate();
    auto* peer = target.getPeer();
    if (peer == nullptr)
        return false;
    juce::ModifierKeys::currentModifiers = key.getModifiers();
    const bool used = peer->handleKeyPress (key);
    juce::ModifierKeys::currentModifiers = {};
    WindowFixture::pump (20);
    return used;
}

bool WindowDriver::type (const juce::KeyPress& key)
{
    activate();
    auto* peer = target.getPeer();
    if (peer == nullptr)
        return false;
    juce::ModifierKeys::currentModifiers = key.getModifiers();
    peer->handleKeyUpOrDown (true);
    const bool used = peer->handleKeyPress (key);
    juce::ModifierKeys::currentModifiers = {};
    peer->handleKeyUpOrDown (false);
    WindowFixture::pump (20);
    return used;
}

} // namespace velmora::test
