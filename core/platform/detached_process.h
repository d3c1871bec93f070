#pragma once

// Starting a program that this process never waits for, such as the desktop's opener.

#include <filesystem>
#include <string>
#include <vector>

namespace velmora
{

/** Starts `program` (used as given, no search, never through a shell) with `arguments`, as the
    grandchild of this process: the child in between ends at once and is reaped here, so the
    program is adopted by the system and nothing of ours waits for it or returns into our code
    when it ends. Its standard streams are the null device, it inherits no other descriptor,
    starts in a session of its own with no blocked signal and SIGPIPE at its default.
    Returns once the program runs (or failed to start): true, or false with one of these in
    `error`, each followed by ": " and the error text: "The program could not be prepared",
    "The program <path> could not be started". Throws only for lack of memory. */
[[nodiscard]] bool start_detached (const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                   std::string& error);

} // namespace velmora
