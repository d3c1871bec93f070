#pragma once

// Handing a file or a web address to the desktop's program for it.

#include <string>

namespace vm_app
{

/** What became of a request to open a document beside the program. */
enum class FileOpening
{
    opened,
    notFound,   ///< the file is not beside the program
    notStarted  ///< the file is there, but no program to open it could be started
};

/** Starts xdg-open (found on PATH) with target as its one argument, never through a shell, so
    a quote or "$(" in a folder name stays part of the name. It is started detached: nothing
    of this process waits for it. Returns whether it started. */
bool openWithSystem (const std::string& target);

/** The about box's open-file action: the named file beside the program (findResource), opened
    with the system's program for it. */
FileOpening openAboutFile (const std::string& fileName);

} // namespace vm_app
