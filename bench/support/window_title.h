#pragma once

// Whether a program's window names a file, read from the X display the benchmarks share with
// the programs they run: how they know that a program has the song open.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>
#include <string_view>

namespace velmora::bench
{

/** Whether a top-level window's title names the file (its name without the folder). */
inline bool window_names (Display* display, const std::string& name)
{
    Window root_back = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree (display, DefaultRootWindow (display), &root_back, &parent, &children, &count) == 0)
        return false;
    bool named = false;
    for (unsigned i = 0; i < count && ! named; ++i)
    {
        // The title's bytes as they stand: JUCE writes it as UTF-8, which XFetchName does not read.
        XTextProperty title {};
        if (XGetWMName (display, children[i], &title) != 0 && title.value != nullptr)
        {
            const std::string_view text (reinterpret_cast<const char*> (title.value), title.nitems);
            named = text.find (name) != std::string_view::npos;
            XFree (title.value);
        }
    }
    if (children != nullptr)
        XFree (children);
    return named;
}

} // namespace velmora::bench
