/*
 * Finds xdg-open by walking PATH itself, then starts it detached with a single target.
 * openAboutFile first resolves a file name through findResource and passes the path on to
 * openWithSystem, which keeps a missing file and a failed start apart in its result.
 */
#include "app/boxes/SystemOpen.h"

#include "app/build/Resources.h"
#include "core/platform/detached_process.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace vm_app
{

namespace
{

std::filesystem::path findOnPath (std::string_view program)
{
    const char* path = std::getenv ("PATH");
    std::string_view rest = path != nullptr ? path : "";
    while (! rest.empty())
    {
        const auto colon = rest.find (':');
        const auto folder = rest.substr (0, colon);
        rest = colon == std::string_view::npos ? std::string_view {} : rest.substr (colon + 1);
        // An empty entry, as in "/usr/bin::/bin", is skipped; joined with the program name it
        // would give a path relative to the current folder.
        if (folder.empty())
            continue;
        const auto candidate = std::filesystem::path (folder) / program;
        std::error_code error;
        // The execute check alone would also accept a folder, and the error-code form keeps an
        // unreadable entry from throwing.
        if (std::filesystem::is_regular_file (candidate, error) && ::access (candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

} // namespace

bool openWithSystem (const std::string& target)
{
    const auto opener = findOnPath ("xdg-open");
    if (opener.empty() || target.empty())
        return false;
    // Detached: a host may unload the plug-in while xdg-open still runs, so nothing of ours
    // may be left waiting for it.
    std::string error;
    return velmora::start_detached (opener, { target }, error);
}

FileOpening openAboutFile (const std::string& fileName)
{
    const auto file = findResource (fileName);
    if (file.empty())
        return FileOpening::notFound;
    return openWithSystem (file.string()) ? FileOpening::opened : FileOpening::notStarted;
}

} // namespace vm_app
