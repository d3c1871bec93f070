#pragma once

// Handing a file or a web address to the desktop's program for it.

#include <string>

namespace vm_app
{

/** Starts xdg-open (found on PATH) with target as its one argument, never through a shell, so
    a quote or "$(" in a folder name stays part of the name. It is started detached: nothing
    of this process waits for it. Returns whether it started. */
bool openWithSystem (const std::string& target);

/** The about box's open-file action: the named file beside the program (findResource), opened
    with the system's program for it; false when it is not there or did not start. */
bool openAboutFile (const std::string& fileName);

} // namespace vm_app
