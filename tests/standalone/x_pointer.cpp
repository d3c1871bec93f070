// Test support: the X pointer as a person moves it. "x_pointer click X Y" moves the pointer of
// the display in DISPLAY to the screen point and clicks the left button there, through the XTest
// extension, so that the program under test receives the events a real click gives.
// "x_pointer follow" lets the keyboard focus follow the pointer, as it does on a display whose
// window manager has not given it to a window (or that has none).

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main (int argc, char** argv)
{
    const bool follow = argc == 2 && std::strcmp (argv[1], "follow") == 0;
    if (! follow && (argc != 4 || std::strcmp (argv[1], "click") != 0))
    {
        std::fprintf (stderr, "Usage: x_pointer click X Y | x_pointer follow\n");
        return 2;
    }
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "The X display could not be opened.\n");
        return 1;
    }
    if (follow)
    {
        XSetInputFocus (display, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync (display, False);
        XCloseDisplay (display);
        return 0;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (! XTestQueryExtension (display, &event, &error, &major, &minor))
    {
        std::fprintf (stderr, "The X display has no XTest extension.\n");
        XCloseDisplay (display);
        return 1;
    }
    const int x = std::atoi (argv[2]);
    const int y = std::atoi (argv[3]);
    XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
    XSync (display, False);
    // A short pause between the moves and the button, as a hand makes, so the program sees the
    // pointer arrive before the press.
    XTestFakeButtonEvent (display, 1, True, 100);
    XTestFakeButtonEvent (display, 1, False, 100);
    XSync (display, False);
    XCloseDisplay (display);
    return 0;
}
