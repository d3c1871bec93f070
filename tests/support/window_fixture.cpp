#include "tests/support/window_fixture.h"
#include "tests/support/message_pump.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

namespace velmora::test
{

namespace
{

/** Stands in for the program's main window, which hands the keys to its content when the
    window itself is given the focus. */
class Frame final : public juce::DocumentWindow
{
public:
    Frame() : juce::DocumentWindow ("Velmora test", juce::Colours::black, 0, false) {}

    void focusGained (FocusChangeType) override
    {
        if (auto* content = getContentComponent(); content != nullptr && content->isShowing())
            content->grabKeyboardFocus();
    }
};

/** JUCE reads its X connection only when the server sends something, so an event that a check
    made outside its loop has already read into Xlib's queue waits there until then: a late focus
    event, say, that takes the keys from the component that has them in the middle of a test. A
    property change on one of JUCE's windows, made through a connection of our own, is such a
    something. */
void bringOnQueuedEvents()
{
    static Display* const display = XOpenDisplay (nullptr);
    if (display == nullptr || juce::ComponentPeer::getNumPeers() == 0)
        return;
    static const Atom nudge = XInternAtom (display, "VELMORA_TEST_NUDGE", False);
    const auto window = static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (juce::ComponentPeer::getPeer (0)->getNativeHandle()));
    long value = 0;
    XChangeProperty (display, window, nudge, XA_INTEGER, 32, PropModeReplace, reinterpret_cast<unsigned char*> (&value), 1);
    XFlush (display);
}

} // namespace

WindowFixture::WindowFixture (juce::Component& contentToShow, int width, int height)
    : content (contentToShow),
      frame (std::make_unique<Frame>())
{
    // The native title bar leaves the frame to the window manager, and the test display has
    // none: the content starts at the screen's (0, 0) with no border of JUCE's own.
    frame->setUsingNativeTitleBar (true);
    frame->setResizable (false, false);
    content.setSize (width, height);
    frame->setContentNonOwned (&content, true);
    frame->setTopLeftPosition (0, 0);
    frame->addToDesktop();
    frame->setVisible (true);
    frame->toFront (true);
    for (int i = 0; i < 100 && ! frame->isShowing(); ++i)
        pump (20);
    // Without a window manager nobody gives the new window the X input focus.
    if (auto* peer = frame->getPeer())
        for (int i = 0; i < 100 && ! (i >= 10 && peer->isFocused() && frame->hasKeyboardFocus (true)); ++i)
        {
            peer->grabFocus();
            frame->repaint();
            pump (20);
        }
    pump (200);
}

WindowFixture::~WindowFixture()
{
    frame->clearContentComponent();
    frame = nullptr;
    pump (20);
}

void WindowFixture::pump (int milliseconds)
{
    bringOnQueuedEvents();
    pump_for (milliseconds);
}

void WindowFixture::movePointerTo (juce::Point<int> screenPoint)
{
    static Display* const display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, screenPoint.x, screenPoint.y);
    XFlush (display);
    pump (50);
}

void WindowFixture::giveFocusAway()
{
    static Display* const display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    XSetInputFocus (display, DefaultRootWindow (display), RevertToPointerRoot, CurrentTime);
    XFlush (display);
    pump (50);
}

juce::Image WindowFixture::snapshot() const
{
    return content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f);
}

juce::Image WindowFixture::captureScreenWhen (const std::function<bool (const juce::Image&)>& ready, int attempts)
{
    juce::Image screen;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        screen = captureScreen();
        if (screen.isValid() && ready (screen))
            break;
        pump (200);
    }
    return screen;
}

juce::Image WindowFixture::captureScreen()
{
    const auto file = juce::File::createTempFile (".png");
    juce::ChildProcess import;
    const juce::StringArray arguments { "/usr/bin/import", "-window", "root", file.getFullPathName() };
    if (! import.start (arguments, 0) || ! import.waitForProcessToFinish (20000) || import.getExitCode() != 0)
    {
        file.deleteFile();
        return {};
    }
    auto image = juce::ImageFileFormat::loadFrom (file);
    file.deleteFile();
    return image;
}

juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    if (! image.isValid() || ! image.getBounds().contains (x, y))
        return juce::Colours::black;
    return image.getPixelAt (x, y);
}

bool isNear (juce::Colour a, juce::Colour b, int tolerance)
{
    const auto close = [tolerance] (juce::uint8 p, juce::uint8 q) { return std::abs ((int) p - (int) q) <= tolerance; };
    return close (a.getAlpha(), b.getAlpha()) && close (a.getRed(), b.getRed())
        && close (a.getGreen(), b.getGreen()) && close (a.getBlue(), b.getBlue());
}

int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    const auto within = area.getIntersection (image.getBounds());
    int count = 0;
    for (int y = within.getY(); y < within.getBottom(); ++y)
        for (int x = within.getX(); x < within.getRight(); ++x)
            if (isNear (image.getPixelAt (x, y), colour, tolerance))
                ++count;
    return count;
}

int countDiffering (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++count;
    return count;
}

void keepSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("VELMORA_TEST_SNAPSHOTS", {});
    if (folder.isEmpty() || ! image.isValid())
        return;
    const auto file = juce::File (folder).getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

std::string hexOf (juce::Colour colour)
{
    return colour.toString().toStdString();
}

} // namespace velmora::test
