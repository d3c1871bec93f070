#include "core/files/files.h"

#include "core/files/file_support.h"

#include <system_error>

namespace velmora
{

namespace
{

// Linux gives up on a chain of links after 40 steps (ELOOP); so does this.
constexpr int most_link_steps = 40;

} // namespace

std::filesystem::path link_target (const std::filesystem::path& path)
{
    std::filesystem::path at = path;
    for (int step = 0; step <= most_link_steps; ++step)
    {
        std::error_code ec;
        if (! std::filesystem::is_symlink (std::filesystem::symlink_status (at, ec)))
            return at;
        const std::filesystem::path next = std::filesystem::read_symlink (at, ec);
        if (ec)
            throw FileError ("The symbolic link " + file_support::shown (at) + " cannot be read.");
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    throw FileError ("The path is a chain of symbolic links that never ends in a file.");
}

} // namespace velmora
