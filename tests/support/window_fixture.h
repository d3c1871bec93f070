#pragma once

// Test support for the user-interface tests: a real window on the X display (the tests run
// under xvfb-run), the message loop pumped while it shows, snapshots of its content, captures
// of the whole X screen (popup menus are windows of their own) and pixel probes.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace velmora::test
{

/** A juce::DocumentWindow at the screen's top-left corner (0, 0), holding content (not owned)
    at the given size, shown and painted once the constructor returns. Without a window manager
    on the test display the content's top-left pixel is the screen's (0, 0). */
class WindowFixture
{
public:
    WindowFixture (juce::Component& content, int width, int height);
    ~WindowFixture();

    /** Runs the message loop for the given time, so that timers, asynchronous calls and
        repaints happen, and the X events already waiting in Xlib's queue are read. */
    static void pump (int milliseconds = 50);

    /** The content as it paints now (createComponentSnapshot), at scale 1. */
    [[nodiscard]] juce::Image snapshot() const;

    /** The whole X screen, menus included, taken with /usr/bin/import -window root; an invalid
        image when the capture fails. */
    [[nodiscard]] static juce::Image captureScreen();
    /** Captures the screen until ready accepts it (a menu window can take a while to reach a
        busy display), at most attempts times 200 ms; the last capture either way. */
    [[nodiscard]] static juce::Image captureScreenWhen (const std::function<bool (const juce::Image&)>& ready,
                                                        int attempts = 15);

    /** Moves the X pointer to a point of the screen, as a hand moves it: the windows it leaves
        and enters hear of it. A window that appears under the pointer hears of it too, so a
        test that counts what the mouse wakes first parks the pointer where no window is. */
    static void movePointerTo (juce::Point<int> screenPoint);

    /** Gives the X keyboard focus to the screen's root window, as a click in another program's
        window takes it: the window that had it hears that it lost it. */
    static void giveFocusAway();

    [[nodiscard]] juce::DocumentWindow& window() noexcept { return *frame; }

private:
    juce::Component& content;
    std::unique_ptr<juce::DocumentWindow> frame;
};

/** The pixel at (x, y) of image, opaque black outside it. */
[[nodiscard]] juce::Colour pixelAt (const juce::Image& image, int x, int y);

/** Whether every channel of a and b, alpha included, differs by at most tolerance. */
[[nodiscard]] bool isNear (juce::Colour a, juce::Colour b, int tolerance = 0);

/** How many pixels of area (cut to the image) are near colour. */
[[nodiscard]] int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                             int tolerance = 0);

/** How many pixels of area differ between a and b, alpha included. The area is not cut: a pixel
    outside either image reads as transparent black there, so a missing part counts. */
[[nodiscard]] int countDiffering (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);

/** Writes image as name.png into the folder named by VELMORA_TEST_SNAPSHOTS, when that is set,
    so that a person can look at what a test saw; does nothing otherwise. */
void keepSnapshot (const juce::Image& image, const juce::String& name);

/** "ffrrggbb" of a colour, for failure messages. */
[[nodiscard]] std::string hexOf (juce::Colour colour);

} // namespace velmora::test
